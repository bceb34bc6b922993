/*
 * Checks reading and writing of the settings in a real ini file. The fixture points
 * XDG_CONFIG_HOME at a scratch folder, and readSettings and writeSettings find Tazuneko.ini
 * through the environment; tests prepare the file, call them and compare the result, often byte
 * for byte. Together they hold three rules: missing values fall back to defaults, writing touches
 * only the five keys, and a write that cannot finish leaves the old file in place.
 */
#include "config/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() { setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1); }

  EnvironmentGuard configHome{"XDG_CONFIG_HOME"};
  EnvironmentGuard home{"HOME"};
  ScratchFolder folder;
  // Fixed when the fixture is built; a test that later changes XDG_CONFIG_HOME has to name its own
  // file.
  std::string path = folder.file("Tazuneko.ini");
};

// Differs from the defaults in all but green, so a write that did nothing cannot pass for one that
// worked.
const Settings kPurpleInTurnWithComments{0, {255, 0, 255}, 1};

// The bytes this process has read so far through read calls of any kind, from
// the kernel's count in /proc/self/io; -1 when it cannot be read.
std::int64_t bytesReadByThisProcess() {
  std::ifstream io("/proc/self/io");
  std::string field;
  std::int64_t value = 0;
  // Each line is a name and a number; the loop ends at the first that does not fit, or at the end
  // of the file.
  while (io >> field >> value) {
    if (field == "rchar:") return value;
  }
  return -1;
}

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndCreatesNothing) {
  const Settings settings = readSettings();
  EXPECT_EQ(settings.pattern, 1);
  EXPECT_EQ(settings.background, (Colour{0, 0, 0}));
  EXPECT_EQ(settings.showComments, 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SettingsTest, ReadsTheFiveKeysOfItsSection) {
  // Section and key names match in any letter case, spaces and CRLF are accepted, and a second
  // section of the same name is read too. The first value of a key wins, so rgbr = 10 beats the
  // later RGBR=99.
  writeWholeFile(path,
                 "[Other]\nDSP=7\n"
                 "[TAZUNEKO]\r\n rgbr = 10\r\nRGBG=20\r\n"
                 "[Tazuneko]\nRGBB=30\nDSP=2\nCOMM=2\nRGBR=99\n");
  EXPECT_EQ(readSettings(), (Settings{2, {10, 20, 30}, 2}));
}

TEST_F(SettingsTest, MissingKeysKeepTheirDefaults) {
  writeWholeFile(path, "[Tazuneko]\nRGBR=128\n");
  EXPECT_EQ(readSettings(), (Settings{1, {128, 0, 0}, 0}));
}

TEST_F(SettingsTest, WriteCreatesTheFileAndItsFolder) {
  const std::string nested = folder.file("config/deeper");
  setenv("XDG_CONFIG_HOME", nested.c_str(), 1);
  writeSettings(kPurpleInTurnWithComments);
  EXPECT_EQ(readWholeFile(nested + "/Tazuneko.ini"), "[Tazuneko]\nDSP=0\nRGBR=255\nRGBG=0\nRGBB=255\nCOMM=1\n");
  EXPECT_EQ(readSettings(), kPurpleInTurnWithComments);
  struct stat status {};
  ASSERT_EQ(stat(nested.c_str(), &status), 0);
  // The mask drops the file type bits; the new folder must be open to its owner alone.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(SettingsTest, WriteUsesHomeConfigWithoutConfigHome) {
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", folder.path().c_str(), 1);
  writeSettings(kPurpleInTurnWithComments);
  EXPECT_EQ(readWholeFile(folder.file(".config/Tazuneko.ini")),
            "[Tazuneko]\nDSP=0\nRGBR=255\nRGBG=0\nRGBB=255\nCOMM=1\n");
}

TEST_F(SettingsTest, WriteKeepsTheRestOfTheFileByteForByte) {
  // Sets traps for the writer: DSP under another section, a padded section name, and a
  // commented-out COMM that must not count as the key. Existing values change in place with their
  // spacing. Missing keys go after the section's last line that is not blank, with the file's own
  // CRLF.
  writeWholeFile(path,
                 "; Tazuneko settings\r\n"
                 "[Display]\r\n"
                 "DSP=5\r\n"
                 "\r\n"
                 "[ tazuneko ]\r\n"
                 "  dsp  =  2   \r\n"
                 ";COMM=1\r\n"
                 "RGBG\t=\t128\r\n"
                 "Extra=keep me\r\n"
                 "\r\n"
                 "\r\n"
                 "[Tail]\r\n"
                 "X = y");
  writeSettings(kPurpleInTurnWithComments);
  EXPECT_EQ(readWholeFile(path),
            "; Tazuneko settings\r\n"
            "[Display]\r\n"
            "DSP=5\r\n"
            "\r\n"
            "[ tazuneko ]\r\n"
            "  dsp  =  0   \r\n"
            ";COMM=1\r\n"
            "RGBG\t=\t0\r\n"
            "Extra=keep me\r\n"
            "RGBR=255\r\n"
            "RGBB=255\r\n"
            "COMM=1\r\n"
            "\r\n"
            "\r\n"
            "[Tail]\r\n"
            "X = y");
  EXPECT_EQ(readSettings(), kPurpleInTurnWithComments);
}

TEST_F(SettingsTest, WriteAddsAMissingSectionAtTheEnd) {
  // The last line has no line break, so the writer must add one or the section header would join
  // A=1.
  writeWholeFile(path, "[Other]\nA=1");
  writeSettings(Settings{});
  EXPECT_EQ(readWholeFile(path), "[Other]\nA=1\n[Tazuneko]\nDSP=1\nRGBR=0\nRGBG=0\nRGBB=0\nCOMM=0\n");
}

TEST_F(SettingsTest, WritesWhatItIsGivenAsDecimalText) {
  // Neither the negative pattern nor the largest 32-bit int is clamped.
  writeSettings(Settings{-5, {128, 128, 128}, 2147483647});
  EXPECT_EQ(readWholeFile(path), "[Tazuneko]\nDSP=-5\nRGBR=128\nRGBG=128\nRGBB=128\nCOMM=2147483647\n");
}

TEST_F(SettingsTest, FailedWriteLeavesTheOldFile) {
  const std::string before = "; settings\n[Tazuneko]\nDSP=1\nRGBR=0\nRGBG=0\nRGBB=0\nCOMM=0\n";
  writeWholeFile(path, before);
  // The file size limit stops the write partway through the new file.
  ASSERT_TRUE(runWithFileSizeLimit(before.size() - 10, [] { writeSettings(kPurpleInTurnWithComments); }));
  EXPECT_EQ(readWholeFile(path), before);
  // A single entry means that the partly written new file is gone as well.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// A file just under the size limit that the new keys would push past it is
// left as it is, so that the saver still reads the blue background in it.
TEST_F(SettingsTest, WriteNeverMakesAFileTheReaderRefuses) {
  const std::string head = "[Tazuneko]\nRGBB=255\n;";
  // Head, filler and final line break add up to exactly kProfileSizeLimit, which the reader still
  // accepts, so any added key would exceed it.
  const std::string before = head + std::string(kProfileSizeLimit - head.size() - 1, 'x') + "\n";
  writeWholeFile(path, before);
  ASSERT_EQ(readSettings().background, (Colour{0, 0, 255}));
  // A returned value reports that the write failed.
  EXPECT_TRUE(writeSettings(kPurpleInTurnWithComments).has_value());
  // Compared inside EXPECT_TRUE, so a failure does not print both long texts.
  EXPECT_TRUE(readWholeFile(path) == before);
  EXPECT_EQ(readSettings().background, (Colour{0, 0, 255}));
}

TEST_F(SettingsTest, ConfigHomeThatIsAFile) {
  const std::string notAFolder = folder.file("plain-file");
  // DSP=0 differs from the default of 1, so reading this file by mistake would show in the
  // settings.
  writeWholeFile(notAFolder, "[Tazuneko]\nDSP=0\n");
  setenv("XDG_CONFIG_HOME", notAFolder.c_str(), 1);
  EXPECT_EQ(readSettings(), Settings{});
  writeSettings(kPurpleInTurnWithComments);
  EXPECT_EQ(readWholeFile(notAFolder), "[Tazuneko]\nDSP=0\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(SettingsTest, HugeFileIsNeitherReadNorReplaced) {
  // Both values differ from the defaults, so reading just the start of the file would be noticed.
  const std::string head = "[Tazuneko]\nDSP=0\nCOMM=1\n";
  {
    // The enclosing block closes the stream, so every byte has reached the file before its size is
    // taken.
    std::ofstream out(path, std::ios::binary);
    out << head;
    const std::string filler(1024 * 1024, '\n');
    for (int megabyte = 0; megabyte < 100; ++megabyte) out << filler;
  }
  const auto size = std::filesystem::file_size(path);
  const std::int64_t readBefore = bytesReadByThisProcess();
  ASSERT_GE(readBefore, 0) << "/proc/self/io cannot be read";
  const Settings settings = readSettings();
  writeSettings(kPurpleInTurnWithComments);
  // Neither call reads as much as one of the file's 100 megabytes.
  EXPECT_LT(bytesReadByThisProcess() - readBefore, 1024 * 1024);
  EXPECT_EQ(settings, Settings{});
  EXPECT_EQ(std::filesystem::file_size(path), size);
  std::ifstream in(path, std::ios::binary);
  std::string fileStart(head.size(), '\0');
  // Reads back only the head; with the unchanged size this shows that the file was not replaced.
  in.read(fileStart.data(), static_cast<std::streamsize>(fileStart.size()));
  EXPECT_EQ(fileStart, head);
}

}  // namespace
