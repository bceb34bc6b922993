// Writing files that are never seen half written, on POSIX systems: an owned
// descriptor, a write that goes on until every byte is out, the search for
// the file a replacement must replace, and the sync and rename that put a
// finished replacement in its place.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

// Owns one file descriptor and closes it when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release();
  // Closes the descriptor held, if any, and takes `fd` instead.
  void reset(int fd = -1);
  // Closes the descriptor and tells whether the close succeeded (errno says
  // why not): on some file systems the close is where a failed write shows.
  bool close();

 private:
  int fd_ = -1;
};

// Writes all of `bytes`, going on after short writes and interruptions.
// False, with errno saying why, when they could not all be written; a write
// that takes no byte counts as a full disk.
bool writeAll(int fd, std::string_view bytes);

// The folder that holds `path`: "." for a bare name, "/" for a name at the
// root.
std::string folderOf(const std::string& path);

// The file a replacement of `path` must replace: the end of its chain of
// symbolic links, so that a linked file keeps its link. A link is followed
// only where the system itself would follow it: in a folder that anyone may
// write and that has the sticky bit (as /tmp), only a link of the user's own
// or of the folder's owner, so that another user's link cannot aim the write
// at a file of ours. None, with `refusal` saying why and naming the link,
// for a link that is not followed or a chain that does not end.
std::optional<std::string> replacementTarget(std::string path, std::string& refusal);

// Whether the user may replace the existing file `path` of mode `mode`: a
// file its owner made read-only stays as it is, whoever runs the program,
// although the folder's permissions alone would let it be replaced.
bool mayReplace(const std::string& path, mode_t mode);

// Puts a finished replacement in place: syncs the temporary file open on
// `fd`, renames `temporary` over `target`, and syncs their folder, so that
// after a crash the target holds either its old or its whole new content.
// False, with errno saying why, when the sync or the rename fails; the
// temporary file is then left for the caller to remove.
bool renameIntoPlace(int fd, const std::string& temporary, const std::string& target);
