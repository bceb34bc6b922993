#include "hosts/headless/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "hosts/end_signals/end_signals.h"

namespace {

// The temporary names now in use, for the signal handler to remove. A run
// writes one file at a time; a few places leave room for more.
constexpr int kTemporarySlots = 4;
char temporaryNames[kTemporarySlots][PATH_MAX];
std::atomic<bool> slotInUse[kTemporarySlots];

// Blocks every signal while a temporary file is made and listed, so that
// none can end the program between the two.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

std::string systemError(int number) { return std::strerror(number); }

}  // namespace

void removePendingOutputs() {
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    if (slotInUse[slot].load()) unlink(temporaryNames[slot]);
  }
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path) {
  addEndCleanup(removePendingOutputs);
  // The chain of links is checked first, so that another user's link cannot
  // aim the write at a device or FIFO either.
  std::string refusal;
  const std::optional<std::string> target = replacementTarget(path, refusal);
  if (!target) return fail(refusal);
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    // A device, FIFO or terminal takes the bytes as they come; there is
    // nothing to rename into its place.
    fd_.reset(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd_.valid()) return fail(systemError(errno));
    return true;
  }
  target_ = *target;
  const std::string folder = folderOf(target_);
  // An existing file keeps its mode; a new one gets the usual mode of a new file.
  mode_t mode = 0;
  if (stat(target_.c_str(), &status) == 0) {
    mode = status.st_mode & 07777;
    if (!mayReplace(target_, mode)) return fail("the file " + target_ + " may not be written: " + systemError(EACCES));
  } else {
    mode = umask(0);
    umask(mode);
    mode = 0666 & ~mode;
  }
  std::string name = target_ + ".XXXXXX";
  if (name.size() >= PATH_MAX) return fail(systemError(ENAMETOOLONG));
  SignalsBlocked blocked;
  int slot = 0;
  while (slot < kTemporarySlots && slotInUse[slot].load()) ++slot;
  if (slot == kTemporarySlots) return fail("too many files are being written at once");
  fd_.reset(mkostemp(name.data(), O_CLOEXEC));
  if (!fd_.valid()) return fail("the folder " + folder + " cannot be written: " + systemError(errno));
  std::memcpy(temporaryNames[slot], name.c_str(), name.size() + 1);
  slotInUse[slot].store(true);
  slot_ = slot;
  temporary_ = name;
  if (fchmod(fd_.get(), mode) != 0) return fail(systemError(errno));
  return true;
}

bool OutputFile::finish() {
  if (!temporary_.empty() && !renameIntoPlace(fd_.get(), temporary_, target_)) return fail(systemError(errno));
  if (slot_ >= 0) slotInUse[slot_].store(false);
  slot_ = -1;
  temporary_.clear();
  if (!fd_.close()) return fail(systemError(errno));
  return true;
}

bool OutputFile::fail(const std::string& reason) {
  error_ = reason;
  discard();
  return false;
}

void OutputFile::discard() {
  fd_.reset();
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
  if (!writeAll(file.descriptor(), bytes)) {
    error = systemError(errno);
    return false;
  }
  if (!file.finish()) {
    error = file.error();
    return false;
  }
  return true;
}
