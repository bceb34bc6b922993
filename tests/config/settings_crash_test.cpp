// A writer killed at any moment must leave the settings file either as it was
// or as the finished new file, and must not let temporary files pile up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "config/settings.h"
#include "support/scratch_folder.h"

namespace {

TEST(SettingsCrashTest, KilledWriterLeavesTheOldOrTheNewFile) {
  EnvironmentGuard configHome("XDG_CONFIG_HOME");
  ScratchFolder folder;
  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  const std::string path = folder.file("Tazuneko.ini");
  writeWholeFile(path, "; kept by hand\n[Other]\nA = 1\n\n[Tazuneko]\nDSP=5\n\n[Tail]\nB=2\n");

  const Settings first{0, {255, 0, 0}, 1};
  const Settings second{1, {0, 128, 0}, 0};
  writeSettings(first);
  const std::string firstFile = readWholeFile(path);
  writeSettings(second);
  const std::string secondFile = readWholeFile(path);
  ASSERT_NE(firstFile, secondFile);

  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> delayMicroseconds(0, 5000);
  int roundsWithLeftover = 0;
  int changes = 0;
  std::string previous = secondFile;
  for (int round = 0; round < 500; ++round) {
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // Writers start alternately with either record, so that a writer
      // killed after its first complete write changes the file.
      for (;;) {
        writeSettings(round % 2 == 0 ? first : second);
        writeSettings(round % 2 == 0 ? second : first);
      }
    }
    usleep(static_cast<useconds_t>(delayMicroseconds(random)));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);

    const std::string now = readWholeFile(path);
    ASSERT_TRUE(now == firstFile || now == secondFile) << "round " << round << ": " << now.size() << " bytes";
    changes += now != previous;
    previous = now;
    // Each writer first removes what dead writers left, so at most the one
    // just killed can have left a temporary file.
    int leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename();
      if (name == "Tazuneko.ini") continue;
      EXPECT_TRUE(name.starts_with("Tazuneko.ini.tmp.")) << name;
      ++leftovers;
    }
    ASSERT_LE(leftovers, 1) << "round " << round;
    roundsWithLeftover += leftovers;
  }
  // Both kinds of kill must have happened for the rounds to prove anything.
  EXPECT_GT(changes, 0) << "no writer finished a write before it was killed";
  EXPECT_GT(roundsWithLeftover, 0) << "no writer was killed while writing";
  RecordProperty("FileChanges", changes);
  RecordProperty("KillsWhileWriting", roundsWithLeftover);

  writeSettings(first);
  EXPECT_EQ(readWholeFile(path), firstFile);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
