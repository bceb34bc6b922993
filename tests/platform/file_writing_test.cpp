/*
 * Checks which path a write should go to when the path it is given may be a symbolic link.
 * replacementTarget either returns the path at the end of the links, or returns nothing and puts
 * the reason in its second argument. One test gives folders and links different owners and modes,
 * which takes root, and is skipped for other users. The other covers a chain, a missing file and a
 * loop without special rights.
 */
#include "platform/file_writing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/scratch_folder.h"

namespace {

// chown takes bare numbers, so no account has to exist for these. Two are needed so that a link
// can belong to someone who is neither the user nor the folder's owner.
constexpr uid_t kOtherUser = 65534;
constexpr uid_t kThirdUser = 65533;

struct LinkCase {
  const char* what;
  mode_t folderMode;
  bool folderOfAnother;  // the folder belongs to kOtherUser instead of the user
  uid_t linkOwner;       // 0 stands for the user running the test
  bool followed;
};

// A link is followed as the system follows links: anywhere outside a shared
// sticky folder, and inside one only when it is the user's or the folder
// owner's.
const LinkCase kLinkCases[] = {
    {"another user's link in a shared sticky folder", 01777, true, kThirdUser, false},
    {"another user's link in the user's own shared sticky folder", 01777, false, kOtherUser, false},
    {"the user's own link in a shared sticky folder", 01777, true, 0, true},
    {"the folder owner's link in a shared sticky folder", 01777, true, kOtherUser, true},
    {"another user's link in a sticky folder only its owner writes", 01755, true, kThirdUser, true},
    {"another user's link in a shared folder that is not sticky", 0777, true, kThirdUser, true},
};

TEST(ReplacementTargetTest, FollowsALinkOnlyWhereTheSystemWould) {
  if (geteuid() != 0) GTEST_SKIP() << "links of other users can be made only by root";
  for (const LinkCase& entry : kLinkCases) {
    ScratchFolder scratch;
    const std::string shared = scratch.file("shared");
    const std::string victim = scratch.file("notes.txt");
    const std::string link = shared + "/x.gif";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    std::filesystem::create_symlink(victim, link);
    // lchown changes the link itself; chown would follow it to victim, which is never created, and
    // fail.
    ASSERT_EQ(lchown(link.c_str(), entry.linkOwner == 0 ? geteuid() : entry.linkOwner, 0), 0);
    ASSERT_EQ(chown(shared.c_str(), entry.folderOfAnother ? kOtherUser : geteuid(), 0), 0);
    // The umask can strip bits from the mode given to mkdir, so the exact mode, sticky bit
    // included, is set here.
    ASSERT_EQ(chmod(shared.c_str(), entry.folderMode), 0);

    std::string refusal;
    const std::optional<std::string> target = replacementTarget(link, refusal);
    if (entry.followed) {
      EXPECT_EQ(target, victim) << entry.what;
    } else {
      EXPECT_FALSE(target) << entry.what;
      EXPECT_EQ(refusal,
                "the link " + link + " belongs to another user in a folder anyone may write, so it is not followed")
          << entry.what;
    }
  }
}

TEST(ReplacementTargetTest, AChainOfLinksEndsAtItsFileOrIsRefusedWhenItLoops) {
  ScratchFolder scratch;
  // A relative target counts from the folder the link is in, so this leads to the second link
  // beside it, which holds an absolute path.
  std::filesystem::create_symlink("second", scratch.file("first"));
  std::filesystem::create_symlink(scratch.file("file"), scratch.file("second"));
  std::filesystem::create_symlink("loop", scratch.file("loop"));
  std::string refusal;
  EXPECT_EQ(replacementTarget(scratch.file("first"), refusal), scratch.file("file"));
  // A path that is not a link comes back as it was given, even when nothing exists there.
  EXPECT_EQ(replacementTarget(scratch.file("missing"), refusal), scratch.file("missing"));
  EXPECT_FALSE(replacementTarget(scratch.file("loop"), refusal));
  EXPECT_EQ(refusal, "Too many levels of symbolic links");
}

}  // namespace
