/*
 * Runs the settings-file code against small INI texts and real files, from reading numbers to
 * replacing a file on disk. Reads and pure text edits are driven by tables of cases: a text goes
 * in and a number or a new text is compared. The write tests work in a scratch folder and compare
 * the whole file byte by byte, often with the folder's list of names as well, so a stray temporary
 * file fails a test just as a wrong value does. Refused writes are judged by the untouched file
 * and, in the later tests, by the reason returned.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <csignal>
#include <optional>
#include <set>

#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

namespace {

// Collects the names directly inside the folder, without descending. The iterator gives no fixed
// order, so a set lets tests compare the whole content at once, and any file left behind makes the
// comparison fail.
std::set<std::string> folderEntries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The text is a std::string, not a C string, so that a case can hold NUL bytes by giving its
// length.
struct ReadCase {
  const char* what;
  std::string text;
  const char* key;
  // -99 means the key was not found and the default came back, while 0 means it was found but its
  // value starts with no number. "DSP=abc" therefore expects 0, and the same key under
  // "[Tazuneko2]" expects -99.
  std::int32_t expected;
};

// Every read below asks for `key` of section "Tazuneko" with the default -99.
const ReadCase kReadCases[] = {
    {"plain", "[Tazuneko]\nDSP=5\n", "DSP", 5},
    {"names in any case", "[tAZUNEKO]\ndsp=5\n", "DSP", 5},
    {"blanks around names and values", " \t[ Tazuneko ]  \n  DSP \t=  5 \t\n", "DSP", 5},
    {"header followed by a remark", "[Tazuneko] remark\nDSP=5\n", "DSP", 5},
    {"comment line", "[Tazuneko]\n;DSP=9\n", "DSP", -99},
    {"indented comment line", "[Tazuneko]\n  ; DSP=9\nDSP=4\n", "DSP", 4},
    {"byte-order mark", "\xEF\xBB\xBF[Tazuneko]\nDSP=3\n", "DSP", 3},
    {"CRLF line ends", "[Other]\r\nDSP=1\r\n[Tazuneko]\r\nDSP=6\r\nCOMM=1\r\n", "DSP", 6},
    {"CR line ends", "[Other]\rDSP=1\r[Tazuneko]\rDSP=6\rCOMM=1\r", "COMM", 1},
    {"no line end at the end", "[Tazuneko]\nDSP=6", "DSP", 6},
    {"first of two equal keys", "[Tazuneko]\nDSP=1\ndsp=2\n", "DSP", 1},
    {"section twice, key in second part", "[Tazuneko]\nRGBR=1\n[Other]\nDSP=9\n[Tazuneko]\nDSP=7\n", "DSP", 7},
    {"section twice, first key counts", "[Tazuneko]\nRGBR=1\n[Other]\n[Tazuneko]\nRGBR=2\n", "RGBR", 1},
    {"key of another section", "[Other]\nDSP=5\n[Tazuneko]\nCOMM=1\n", "DSP", -99},
    {"key before any section", "DSP=5\n[Tazuneko]\n", "DSP", -99},
    {"longer key name", "[Tazuneko]\nDSPX=5\n", "DSP", -99},
    {"longer section name", "[Tazuneko2]\nDSP=5\n", "DSP", -99},
    {"header without closing bracket", "[Tazuneko\nDSP=5\n", "DSP", -99},
    {"empty file", "", "DSP", -99},
    {"binary junk", std::string("\x01\xFF\xFE[\x80\n=\x7F\n", 10), "DSP", -99},
    {"NUL byte", std::string("[Tazuneko]\nDSP=5\n\0\n", 19), "DSP", -99},
    {"digits then letters", "[Tazuneko]\nDSP=12abc\n", "DSP", 12},
    {"letters", "[Tazuneko]\nDSP=abc\n", "DSP", 0},
    {"empty value", "[Tazuneko]\nDSP=\n", "DSP", 0},
    {"minus sign", "[Tazuneko]\nDSP=-5\n", "DSP", -5},
    {"plus sign", "[Tazuneko]\nDSP=+7\n", "DSP", 7},
    {"blank after the sign", "[Tazuneko]\nDSP=- 5\n", "DSP", 0},
    {"hexadecimal prefix", "[Tazuneko]\nDSP=0x10\n", "DSP", 0},
    {"two numbers", "[Tazuneko]\nDSP=1 2\n", "DSP", 1},
    {"leading zeros", "[Tazuneko]\nDSP=000128\n", "DSP", 128},
    {"largest value", "[Tazuneko]\nDSP=2147483647\n", "DSP", INT32_MAX},
    {"smallest value", "[Tazuneko]\nDSP=-2147483648\n", "DSP", INT32_MIN},
    {"too large saturates", "[Tazuneko]\nDSP=2147483648\n", "DSP", INT32_MAX},
    {"too small saturates", "[Tazuneko]\nDSP=-99999999999999999999999\n", "DSP", INT32_MIN},
    {"equals sign in the value", "[Tazuneko]\nDSP=3=4\n", "DSP", 3},
};

// All cases go through one path, rewritten each time, so a reader that held on to earlier content
// would fail here. The checks are EXPECT, which lets the remaining cases run after a failure.
TEST(ProfileReadTest, HandEditedFiles) {
  ScratchFolder folder;
  const std::string path = folder.file("Tazuneko.ini");
  for (const ReadCase& c : kReadCases) {
    writeWholeFile(path, c.text);
    EXPECT_EQ(getPrivateProfileInt("Tazuneko", c.key, -99, path.c_str()), c.expected) << c.what;
  }
}

TEST(ProfileReadTest, BatchReadKeepsDefaultsOfMissingKeys) {
  ScratchFolder folder;
  const std::string path = folder.file("Tazuneko.ini");
  writeWholeFile(path, "[Tazuneko]\nRGBG=128\nDSP=0\n");
  std::int32_t pattern = 1, green = 0, comments = 7;
  // Each target variable is both default and result: it is overwritten only when its key is found.
  // DSP goes from 1 to 0, which shows that a stored zero counts as found, and COMM, absent from
  // the file, stays 7.
  const ProfileIntKey keys[] = {{"DSP", &pattern}, {"RGBG", &green}, {"COMM", &comments}};
  getPrivateProfileInts("Tazuneko", keys, std::size(keys), path.c_str());
  EXPECT_EQ(pattern, 0);
  EXPECT_EQ(green, 128);
  EXPECT_EQ(comments, 7);
}

// The default 4 differs from the 5 stored in the large files, so the result tells whether a file
// was really read.
TEST(ProfileReadTest, UnreadableFilesGiveTheDefault) {
  ScratchFolder folder;
  EXPECT_EQ(getPrivateProfileInt("Tazuneko", "DSP", 4, folder.file("missing.ini").c_str()), 4);

  // A folder can be opened for reading on POSIX systems and fails only at the read, so a
  // successful open is not enough to go on.
  const std::string directory = folder.file("directory.ini");
  std::filesystem::create_directory(directory);
  EXPECT_EQ(getPrivateProfileInt("Tazuneko", "DSP", 4, directory.c_str()), 4);

  // A FIFO nobody writes to would block an ordinary open.
  const std::string fifo = folder.file("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(getPrivateProfileInt("Tazuneko", "DSP", 4, fifo.c_str()), 4);

  const std::string large = folder.file("large.ini");
  // This text is 17 bytes, and line ends fill the rest: limit - 17 of them make a file of exactly
  // the limit, one more makes it a byte too long. Blank lines leave the value unchanged, so size
  // alone decides the outcome.
  std::string text = "[Tazuneko]\nDSP=5\n";
  writeWholeFile(large, text + std::string(kProfileSizeLimit - text.size(), '\n'));
  EXPECT_EQ(getPrivateProfileInt("Tazuneko", "DSP", 4, large.c_str()), 5) << "a file at the limit is read";
  writeWholeFile(large, text + std::string(kProfileSizeLimit - text.size() + 1, '\n'));
  EXPECT_EQ(getPrivateProfileInt("Tazuneko", "DSP", 4, large.c_str()), 4) << "a file past the limit is not";
}

TEST(ProfilePathTest, SettingsFolder) {
  EnvironmentGuard configHome("XDG_CONFIG_HOME");
  EnvironmentGuard home("HOME");
  // getpwuid returns storage that a later lookup may overwrite, so the home folder is copied into
  // a string before profilePath is called.
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  const std::string passwordHome = std::string(entry->pw_dir) + "/.config/Tazuneko.ini";

  struct Case {
    const char* configHome;  // nullptr: unset
    const char* home;
    std::string expected;
  };
  // The cases step down the order of choice: an absolute XDG_CONFIG_HOME is used as it stands,
  // otherwise HOME with "/.config" added, otherwise the password entry's home with the same
  // addition. A relative or empty XDG_CONFIG_HOME counts as unset, and so does an empty HOME.
  const Case cases[] = {
      {"/x/config", "/x/home", "/x/config/Tazuneko.ini"},
      {"relative/config", "/x/home", "/x/home/.config/Tazuneko.ini"},
      {"", "/x/home", "/x/home/.config/Tazuneko.ini"},
      {nullptr, "/x/home", "/x/home/.config/Tazuneko.ini"},
      {nullptr, nullptr, passwordHome},
      {nullptr, "", passwordHome},
  };
  for (const Case& c : cases) {
    // Unset and empty are different states, and setenv takes no null value, hence the two
    // branches. Both variables are put in place on every turn, so nothing carries over from the
    // case before.
    if (c.configHome)
      setenv("XDG_CONFIG_HOME", c.configHome, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    if (c.home)
      setenv("HOME", c.home, 1);
    else
      unsetenv("HOME");
    EXPECT_EQ(profilePath("Tazuneko.ini"), c.expected)
        << (c.configHome ? c.configHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
  }
  // A name that contains a slash is already a path and comes back unchanged, even a relative one;
  // the settings folder is joined only to bare file names.
  EXPECT_EQ(profilePath("/some/where.ini"), "/some/where.ini");
  EXPECT_EQ(profilePath("some/where.ini"), "some/where.ini");
}

// The edit works from text to text without touching a file, and each case sets its key to "1".
TEST(ProfileEditTest, ReplacesValuesAndAddsWhatIsMissing) {
  struct Case {
    const char* what;
    std::string before;
    const char* key;
    std::string after;
  };
  // A replaced value runs from its first to its last nonblank character, so in "  DSP =  7  ; x"
  // the "7  ; x" goes, remark included, and the blanks before it stay. A missing key goes after
  // the last key line of the section's first part, or right under the header if there is none,
  // ahead of blank lines and comments. Added lines take the file's own line ending, and a last
  // line without one is completed first.
  const Case cases[] = {
      {"value replaced, blanks kept", "[Tazuneko]\n  DSP =  7  ; x\nCOMM=0\n", "DSP",
       "[Tazuneko]\n  DSP =  1\nCOMM=0\n"},
      {"empty value filled", "[Tazuneko]\nDSP=   \n", "DSP", "[Tazuneko]\nDSP=   1\n"},
      {"first of two equal keys replaced", "[Tazuneko]\nDSP=5\nDSP=6\n", "DSP", "[Tazuneko]\nDSP=1\nDSP=6\n"},
      {"key in the second part of the section", "[Tazuneko]\nA=1\n[B]\n[tazuneko]\ndsp=5\n", "DSP",
       "[Tazuneko]\nA=1\n[B]\n[tazuneko]\ndsp=1\n"},
      {"missing key after the last key line", "[Tazuneko]\nA=1\n\n; about B\n[B]\nX=2\n", "DSP",
       "[Tazuneko]\nA=1\nDSP=1\n\n; about B\n[B]\nX=2\n"},
      {"missing key in the first part", "[Tazuneko]\nA=1\n[B]\n[Tazuneko]\nC=3\n", "DSP",
       "[Tazuneko]\nA=1\nDSP=1\n[B]\n[Tazuneko]\nC=3\n"},
      {"missing key in an empty section", "[Tazuneko]\n\n[B]\n", "DSP", "[Tazuneko]\nDSP=1\n\n[B]\n"},
      {"missing key, last line without line end", "[Tazuneko]\nA=1", "DSP", "[Tazuneko]\nA=1\nDSP=1\n"},
      {"missing key, CRLF file", "[Tazuneko]\r\nA=1\r\n\r\n", "DSP", "[Tazuneko]\r\nA=1\r\nDSP=1\r\n\r\n"},
      {"commented key does not count", "[Tazuneko]\n;DSP=5\n", "DSP", "[Tazuneko]\nDSP=1\n;DSP=5\n"},
      {"missing section at the end", "[B]\nX=2\n", "DSP", "[B]\nX=2\n[Tazuneko]\nDSP=1\n"},
      {"missing section, no final line end", "[B]\r\nX=2", "DSP", "[B]\r\nX=2\r\n[Tazuneko]\r\nDSP=1\r\n"},
      {"key replaced, CR file", "[Tazuneko]\rDSP=0\rCOMM=1\r", "DSP", "[Tazuneko]\rDSP=1\rCOMM=1\r"},
      {"missing key, CR file", "[Tazuneko]\rA=1\r\r[B]\r", "DSP", "[Tazuneko]\rA=1\rDSP=1\r\r[B]\r"},
      {"missing section, CR file", "[B]\rX=2", "DSP", "[B]\rX=2\r[Tazuneko]\rDSP=1\r"},
      {"empty file", "", "DSP", "[Tazuneko]\nDSP=1\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[Tazuneko]\nDSP=0\n", "DSP", "\xEF\xBB\xBF[Tazuneko]\nDSP=1\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setProfileKey(c.before, "Tazuneko", c.key, "1"), c.after) << c.what;
  }
}

class ProfileWriteTest : public ::testing::Test {
 protected:
  // Drops the returned failure, so tests that call this judge by the files alone; those that need
  // the reason call writePrivateProfileStrings themselves.
  void write(const std::string& path, std::initializer_list<ProfileKeyValue> pairs) {
    writePrivateProfileStrings("Tazuneko", pairs.begin(), pairs.size(), path.c_str());
  }
  // Must stay declared before the path, whose initializer calls it: members are initialized in
  // order of declaration. Each test gets a new fixture object and with it a folder of its own.
  ScratchFolder folder;
  std::string path = folder.file("Tazuneko.ini");
};

TEST_F(ProfileWriteTest, KeepsEveryOtherByte) {
  const std::string before =
      "\xEF\xBB\xBF; settings kept by hand\r\n"
      "\r\n"
      "[Other]\r\n"
      "DSP = 9\r\n"
      "  [ tazuneko ]   ; ours\r\n"
      "\tdsp\t=\t0\t\r\n"
      "; RGBR=5\r\n"
      "odd line without equals\r\n"
      "RGBG=128\r\n"
      "\r\n"
      "[Last]\r\n"
      "Z=1";
  writeWholeFile(path, before);
  // DSP and RGBG are replaced where they stand, tabs included. RGBR occurs only in a comment, so
  // it is added, and it lands below RGBG although it is given before it: the last key line decides
  // the place, not the order of the pairs.
  write(path, {{"DSP", "1"}, {"RGBR", "255"}, {"RGBG", "0"}});
  EXPECT_EQ(readWholeFile(path),
            "\xEF\xBB\xBF; settings kept by hand\r\n"
            "\r\n"
            "[Other]\r\n"
            "DSP = 9\r\n"
            "  [ tazuneko ]   ; ours\r\n"
            "\tdsp\t=\t1\t\r\n"
            "; RGBR=5\r\n"
            "odd line without equals\r\n"
            "RGBG=0\r\n"
            "RGBR=255\r\n"
            "\r\n"
            "[Last]\r\n"
            "Z=1");
}

TEST_F(ProfileWriteTest, CreatesFileAndFoldersPrivately) {
  const std::string nested = folder.file("a/b/Tazuneko.ini");
  write(nested, {{"DSP", "0"}, {"COMM", "1"}});
  EXPECT_EQ(readWholeFile(nested), "[Tazuneko]\nDSP=0\nCOMM=1\n");
  struct stat status {};
  ASSERT_EQ(stat(nested.c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the permission and
  // special bits.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  // The same struct is filled again, so a failed stat would leave the previous mode to be
  // compared; ASSERT stops the test before that.
  ASSERT_EQ(stat(folder.file("a").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  ASSERT_EQ(stat(folder.file("a/b").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(ProfileWriteTest, KeepsTheFileMode) {
  writeWholeFile(path, "[Tazuneko]\nDSP=0\n");
  // Set explicitly because the umask could alter the mode at creation. 0644 also differs from the
  // 0600 a newly created settings file gets, so finding it afterwards shows that the old mode was
  // carried over.
  chmod(path.c_str(), 0644);
  write(path, {{"DSP", "1"}});
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  EXPECT_EQ(folderEntries(folder.path()), std::set<std::string>{"Tazuneko.ini"});
}

TEST_F(ProfileWriteTest, WritesThroughSymbolicLinks) {
  std::filesystem::create_directory(folder.file("real"));
  const std::string target = folder.file("real/settings.ini");
  writeWholeFile(target, "[Tazuneko]\nDSP=0\n");
  // The link's text is relative and is resolved from the folder that holds the link, not from the
  // working directory. Moving a new file onto the link's own path would turn it into a plain file,
  // which the is_symlink check would catch.
  std::filesystem::create_symlink("real/settings.ini", path);
  write(path, {{"DSP", "1"}});
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(readWholeFile(target), "[Tazuneko]\nDSP=1\n");

  // A link to a file that does not exist yet creates that file.
  const std::string dangling = folder.file("dangling.ini");
  std::filesystem::create_symlink("real/new.ini", dangling);
  write(dangling, {{"DSP", "1"}});
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_EQ(readWholeFile(folder.file("real/new.ini")), "[Tazuneko]\nDSP=1\n");

  // A link to itself never resolves to a file, so the write has to give up and leave the link in
  // place.
  const std::string loop = folder.file("loop.ini");
  std::filesystem::create_symlink("loop.ini", loop);
  write(loop, {{"DSP", "1"}});
  EXPECT_TRUE(std::filesystem::is_symlink(loop));
}

TEST_F(ProfileWriteTest, TargetThatIsAFolderIsLeftAlone) {
  std::filesystem::create_directory(path);
  write(path, {{"DSP", "1"}});
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // A temporary file could be left inside the target folder or beside it, so both places are
  // checked.
  EXPECT_TRUE(std::filesystem::is_empty(path));
  EXPECT_EQ(folderEntries(folder.path()), std::set<std::string>{"Tazuneko.ini"});
}

TEST_F(ProfileWriteTest, WriteThatFailsHalfwayLeavesTheOldFile) {
  const std::string before = "; a comment long enough to pass the file size limit\n[Tazuneko]\nDSP=0\n";
  writeWholeFile(path, before);
  // A file size limit below the new file's size makes the write fail after
  // part of the new file is written, whoever runs the test.
  ASSERT_TRUE(runWithFileSizeLimit(16, [&] { write(path, {{"DSP", "1"}, {"COMM", "1"}}); }));
  // The 16 bytes end inside the first comment line. A writer that worked in the old file directly
  // would have left just that beginning, so finding the full text shows the old file is not
  // touched before the new one is complete.
  EXPECT_EQ(readWholeFile(path), before);
  EXPECT_EQ(folderEntries(folder.path()), std::set<std::string>{"Tazuneko.ini"});
}

TEST_F(ProfileWriteTest, ReadOnlyFolderLeavesTheOldFile) {
  if (!permissionsApply()) GTEST_SKIP() << "permission bits do not stop this user";
  writeWholeFile(path, "[Tazuneko]\nDSP=0\n");
  // 0500 still allows listing and entering the folder but not creating entries in it. The file
  // itself stays writable, so the refusal comes from the folder.
  chmod(folder.path().c_str(), 0500);
  const ProfileKeyValue pair{"DSP", "1"};
  const auto failure = writePrivateProfileStrings("Tazuneko", &pair, 1, path.c_str());
  // Restored before any ASSERT can leave the test, since the scratch folder's content could not be
  // deleted while the folder is read-only.
  chmod(folder.path().c_str(), 0700);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->reason, "the folder " + folder.path() + " cannot be written: Permission denied");
  EXPECT_EQ(readWholeFile(path), "[Tazuneko]\nDSP=0\n");
  EXPECT_EQ(folderEntries(folder.path()), std::set<std::string>{"Tazuneko.ini"});
}

TEST_F(ProfileWriteTest, LeavesFilesItCannotReadUntouched) {
  // The length is given because a string built from the bare literal would end at the NUL: 17
  // bytes of settings, the NUL and "junk" make 22.
  const std::string withNul("[Tazuneko]\nDSP=0\n\0junk", 22);
  const std::string large = std::string(kProfileSizeLimit + 1, ';');
  for (const std::string& before : {withNul, large}) {
    writeWholeFile(path, before);
    write(path, {{"DSP", "1"}});
    // Compared inside EXPECT_TRUE, so that a failure does not print more than kProfileSizeLimit
    // bytes of text.
    EXPECT_TRUE(readWholeFile(path) == before);
  }
}

TEST_F(ProfileWriteTest, RefusesTextsThatWouldBreakTheFile) {
  writeWholeFile(path, "[Tazuneko]\nDSP=0\n");
  // Written out as given, this value would end its line and open a section named Evil. The later
  // calls would likewise change how the file reads back: "=" would split the key early, "[" would
  // start a header and ";" a comment. All calls share one file, so the single check at the end
  // fails if any of them wrote.
  write(path, {{"DSP", "1\n[Evil]"}});
  write(path, {{"DSP", "1\r"}});
  write(path, {{"D=SP", "1"}});
  write(path, {{"", "1"}});
  write(path, {{"[DSP", "1"}});
  write(path, {{";DSP", "1"}});
  writePrivateProfileStrings("Tazu]neko", nullptr, 0, path.c_str());
  const ProfileKeyValue pair{"DSP", "1"};
  writePrivateProfileStrings("Tazu\nneko", &pair, 1, path.c_str());
  EXPECT_EQ(readWholeFile(path), "[Tazuneko]\nDSP=0\n");
}

// Holds an exclusive lock on `path` in a child process, as a living writer
// in any process or PID namespace would, until the child is stopped.
pid_t holdLockInChild(const std::string& path) {
  // The pipe carries a single byte, sent once the child has the lock. The parent's read blocks
  // until then, so the caller's next write cannot run before the lock is held.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(path.c_str(), O_RDONLY);
    flock(fd, LOCK_EX);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(ready[1], &byte, 1);
    // Keeps the process, and with it the open descriptor and the lock, alive until a signal ends
    // it.
    pause();
    _exit(0);
  }
  char byte = 0;
  [[maybe_unused]] const ssize_t got = read(ready[0], &byte, 1);
  close(ready[0]);
  close(ready[1]);
  return child;
}

// A leftover is recognised by six letters or digits after ".tmp.": "AbC123" fits and is removed,
// "bak" is too short, and "copy-1" has six characters but one is a hyphen. "XyZ789" fits as well
// and is spared only while its lock is held.
TEST_F(ProfileWriteTest, RemovesOnlyTheTemporaryFilesNoWriterHoldsLocked) {
  const std::string dead = "Tazuneko.ini.tmp.AbC123";
  const std::string living = "Tazuneko.ini.tmp.XyZ789";
  const std::string unrelated = "Tazuneko.ini.tmp.bak";
  const std::string userCopy = "Tazuneko.ini.tmp.copy-1";
  for (const std::string& name : {dead, living, unrelated, userCopy}) writeWholeFile(folder.file(name), "x");
  const pid_t writer = holdLockInChild(folder.file(living));
  ASSERT_GT(writer, 0);
  write(path, {{"DSP", "1"}});
  EXPECT_EQ(folderEntries(folder.path()), (std::set<std::string>{"Tazuneko.ini", living, unrelated, userCopy}));

  // Once its writer is gone, its file goes with the next write.
  kill(writer, SIGKILL);
  // kill only sends the signal. Waiting makes sure the child has ended, and its lock with it,
  // before the next write looks for leftovers.
  waitpid(writer, nullptr, 0);
  write(path, {{"DSP", "0"}});
  EXPECT_EQ(folderEntries(folder.path()), (std::set<std::string>{"Tazuneko.ini", unrelated, userCopy}));
}

struct FailureCase {
  const char* what;
  std::string before;  // the file's content, when it is a file
  // Null when the content alone causes the refusal. As a plain function pointer it accepts only
  // lambdas that capture nothing, so the path is passed in.
  void (*prepare)(const std::string& path);
  std::string reason;
};

// Every way a settings file can refuse a write leaves it as it was and says
// why; the path of a failure is the file's own.
TEST_F(ProfileWriteTest, SaysWhyAFileWasLeftAsItWas) {
  // This is 12 + (limit - 20) + 1 bytes, 7 below the limit. "DSP=1" with its line end adds 6 and
  // still fits; "COMM=1" adds 7 more and ends 6 bytes past the limit, so the case needs both
  // pairs.
  const std::string nearlyFull = "[Tazuneko]\n;" + std::string(kProfileSizeLimit - 20, 'x') + "\n";
  const std::string limit = std::to_string(kProfileSizeLimit);
  // The read-only file lies in a writable folder, where renaming another file over it would
  // succeed, so the writer has to heed the file's own permission too.
  const FailureCase cases[] = {
      {"read-only file", "[Tazuneko]\nDSP=0\n", [](const std::string& file) { chmod(file.c_str(), 0444); },
       "Permission denied"},
      {"FIFO", "", [](const std::string& file) { mkfifo(file.c_str(), 0600); }, "it is not a regular file"},
      {"larger than the limit", std::string(kProfileSizeLimit + 1, ';'), nullptr,
       "it is larger than the " + limit + " bytes a settings file may hold"},
      {"would grow past the limit", nearlyFull, nullptr,
       "it would grow past the " + limit + " bytes a settings file may hold"},
      {"NUL bytes", std::string("[Tazuneko]\n\0", 12), nullptr, "it holds NUL bytes, so it is no text file"},
  };
  for (const FailureCase& c : cases) {
    // Clears what the previous case left, which may be a FIFO that would block an ordinary open;
    // mkfifo also needs the name to be free. Removing a path that does not exist is no error.
    std::filesystem::remove(path);
    if (!c.before.empty()) writeWholeFile(path, c.before);
    if (c.prepare != nullptr) c.prepare(path);
    const std::optional<ProfileWriteFailure> failure = writePrivateProfileStrings(
        "Tazuneko", std::initializer_list<ProfileKeyValue>{{"DSP", "1"}, {"COMM", "1"}}.begin(), 2, path.c_str());
    ASSERT_TRUE(failure.has_value()) << c.what;
    EXPECT_EQ(failure->path, path) << c.what;
    EXPECT_EQ(failure->reason, c.reason) << c.what;
    // An empty text marks the FIFO case, which has no content to compare and whose reading could
    // block.
    if (!c.before.empty()) {
      EXPECT_TRUE(readWholeFile(path) == c.before) << c.what;
    }
    EXPECT_EQ(folderEntries(folder.path()), std::set<std::string>{"Tazuneko.ini"}) << c.what;
    chmod(path.c_str(), 0600);
  }
}

TEST_F(ProfileWriteTest, SaysWhichFolderCannotBeWritten) {
  const std::string notAFolder = folder.file("plain-file");
  writeWholeFile(notAFolder, "x");
  const ProfileKeyValue pair{"DSP", "1"};
  const auto failure = writePrivateProfileStrings("Tazuneko", &pair, 1, (notAFolder + "/Tazuneko.ini").c_str());
  ASSERT_TRUE(failure.has_value());
  // The failure's path is the settings file that was asked for, while the reason names the folder
  // that stood in the way.
  EXPECT_EQ(failure->path, notAFolder + "/Tazuneko.ini");
  EXPECT_EQ(failure->reason, "the folder " + notAFolder + " cannot be written: Not a directory");
  // A successful write returns an empty optional.
  EXPECT_FALSE(writePrivateProfileStrings("Tazuneko", &pair, 1, path.c_str()).has_value());
}

}  // namespace
