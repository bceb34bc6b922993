#include "hosts/headless/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

namespace {

std::set<std::string> entriesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

mode_t modeOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// An existing file is replaced with its mode kept, through its link when it
// has one; nothing but the files themselves stays in the folder.
TEST(OutputFileTest, ReplacesTheFileALinkNamesAndKeepsItsMode) {
  ScratchFolder folder;
  const std::string target = folder.file("picture.png");
  writeWholeFile(target, "old");
  chmod(target.c_str(), 0640);
  std::filesystem::create_symlink("picture.png", folder.file("link.png"));
  std::string error;
  ASSERT_TRUE(writeOutputFile(folder.file("link.png"), "new bytes", error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.png")));
  EXPECT_EQ(readWholeFile(target), "new bytes");
  EXPECT_EQ(modeOf(target), 0640u);
  EXPECT_EQ(entriesOf(folder.path()), (std::set<std::string>{"picture.png", "link.png"}));
}

// A write that fails partway leaves the old file whole and no temporary
// file, and says why.
TEST(OutputFileTest, WriteThatFailsPartwayLeavesTheOldFile) {
  ScratchFolder folder;
  const std::string path = folder.file("picture.png");
  writeWholeFile(path, "old");
  ASSERT_TRUE(runWithFileSizeLimit(8, [&] {
    std::string error;
    const bool written = writeOutputFile(path, std::string(64, 'x'), error);
    _exit(!written && error == "File too large" ? 0 : 1);
  }));
  EXPECT_EQ(readWholeFile(path), "old");
  EXPECT_EQ(entriesOf(folder.path()), std::set<std::string>{"picture.png"});
}

// A file made read-only is refused, named, and left as it was, whether it is
// named itself or through a link, even for root, whom the folder alone would
// let replace it.
TEST(OutputFileTest, RefusesAFileTheUserMayNotWrite) {
  ScratchFolder folder;
  const std::string target = folder.file("out.gif");
  writeWholeFile(target, "mine");
  chmod(target.c_str(), 0444);
  std::filesystem::create_symlink("out.gif", folder.file("link.gif"));
  for (const std::string& named : {target, folder.file("link.gif")}) {
    std::string error;
    EXPECT_FALSE(writeOutputFile(named, "new bytes", error)) << named;
    EXPECT_EQ(error, "the file " + target + " may not be written: Permission denied") << named;
  }
  EXPECT_EQ(readWholeFile(target), "mine");
  EXPECT_EQ(modeOf(target), 0444u);
  EXPECT_EQ(entriesOf(folder.path()), (std::set<std::string>{"out.gif", "link.gif"}));
}

}  // namespace
