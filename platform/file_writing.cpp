#include "platform/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxSymlinkHops = 40;

// Whether the system would follow the link `link` (of status `status`) for
// this user: not when it lies in a sticky folder anyone may write and
// belongs neither to the user nor to the folder's owner.
bool linkMayBeFollowed(const std::string& link, const struct stat& status) {
  struct stat folder {};
  if (stat(folderOf(link).c_str(), &folder) != 0) return true;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || status.st_uid == geteuid() || status.st_uid == folder.st_uid;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool UniqueFd::close() {
  if (fd_ < 0) return true;
  return ::close(release()) == 0;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<std::string> replacementTarget(std::string path, std::string& refusal) {
  for (int hop = 0; hop < kMaxSymlinkHops; ++hop) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    if (!linkMayBeFollowed(path, status)) {
      refusal = "the link " + path + " belongs to another user in a folder anyone may write, so it is not followed";
      return std::nullopt;
    }
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length < 0) return path;
    if (static_cast<std::size_t>(length) == sizeof target) break;
    const std::string link(target, static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : folderOf(path) + "/" + link;
  }
  refusal = std::strerror(ELOOP);
  return std::nullopt;
}

bool mayReplace(const std::string& path, mode_t mode) { return (mode & 0222) != 0 && access(path.c_str(), W_OK) == 0; }

bool renameIntoPlace(int fd, const std::string& temporary, const std::string& target) {
  if (fsync(fd) != 0 || std::rename(temporary.c_str(), target.c_str()) != 0) return false;
  // A folder that cannot be synced (some file systems refuse) still holds
  // the renamed file; only its survival of a crash is less certain.
  const UniqueFd folder(open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) fsync(folder.get());
  return true;
}
