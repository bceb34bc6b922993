#include "hosts/headless/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/profile.h"

namespace {

// The temporary names now in use, for the signal handler to remove. A run
// writes one file at a time; a few places leave room for more.
constexpr int kTemporarySlots = 4;
char temporaryNames[kTemporarySlots][PATH_MAX];
std::atomic<bool> slotInUse[kTemporarySlots];

// Removes every temporary file still in use, then ends the program by the
// signal's own default action, so that its parent sees how it ended.
void removeTemporariesAndEnd(int number) {
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    if (slotInUse[slot].load()) unlink(temporaryNames[slot]);
  }
  signal(number, SIG_DFL);
  raise(number);
}

// The signals that end a run, and the set of them.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t endSignalSet() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int number : kEndSignals) sigaddset(&ending, number);
  return ending;
}

void installSignalCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndEnd;
  action.sa_mask = endSignalSet();
  for (int number : kEndSignals) sigaction(number, &action, nullptr);
}

// Blocks the ending signals while a temporary file is made and listed, so
// that none can end the program between the two.
class EndSignalsBlocked {
 public:
  EndSignalsBlocked() {
    const sigset_t ending = endSignalSet();
    sigprocmask(SIG_BLOCK, &ending, &saved_);
  }
  ~EndSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  EndSignalsBlocked(const EndSignalsBlocked&) = delete;
  EndSignalsBlocked& operator=(const EndSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

std::string systemError(int number) { return std::strerror(number); }

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path) {
  installSignalCleanup();
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    // A device, FIFO or terminal takes the bytes as they come; there is
    // nothing to rename into its place.
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return fail(systemError(errno));
    return true;
  }
  const std::optional<std::string> target = replacementTarget(path);
  if (!target) return fail("its symbolic links do not end in a file");
  target_ = *target;
  const std::string folder = folderOf(target_);
  // An existing file keeps its mode; a new one gets the usual mode of a new file.
  mode_t mode = 0;
  if (stat(target_.c_str(), &status) == 0) {
    mode = status.st_mode & 07777;
  } else {
    mode = umask(0);
    umask(mode);
    mode = 0666 & ~mode;
  }
  std::string name = target_ + ".XXXXXX";
  if (name.size() >= PATH_MAX) return fail(systemError(ENAMETOOLONG));
  EndSignalsBlocked blocked;
  int slot = 0;
  while (slot < kTemporarySlots && slotInUse[slot].load()) ++slot;
  if (slot == kTemporarySlots) return fail("too many files are being written at once");
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return fail("the folder " + folder + " cannot be written: " + systemError(errno));
  std::memcpy(temporaryNames[slot], name.c_str(), name.size() + 1);
  slotInUse[slot].store(true);
  slot_ = slot;
  temporary_ = name;
  if (fchmod(fd_, mode) != 0) return fail(systemError(errno));
  return true;
}

void OutputFile::descriptorClosed(bool succeeded) {
  fd_ = -1;
  closeFailed_ = !succeeded;
}

bool OutputFile::finish() {
  if (fd_ >= 0) {
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0) return fail(systemError(errno));
  }
  if (closeFailed_) return fail("the last bytes could not be written");
  if (temporary_.empty()) return true;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(systemError(errno));
  slotInUse[slot_].store(false);
  slot_ = -1;
  temporary_.clear();
  return true;
}

bool OutputFile::fail(const std::string& reason) {
  error_ = reason;
  discard();
  return false;
}

void OutputFile::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  if (slot_ >= 0) slotInUse[slot_].store(false);
  slot_ = -1;
  temporary_.clear();
}

bool writeOutputFile(const std::string& path, std::string_view bytes, std::string& error) {
  OutputFile file;
  if (!file.open(path)) {
    error = file.error();
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t written = write(file.descriptor(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = systemError(written < 0 ? errno : ENOSPC);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (!file.finish()) {
    error = file.error();
    return false;
  }
  return true;
}
