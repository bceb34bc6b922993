#include "hosts/caption_ink/caption_ink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "captions/captions.h"
#include "platform/file_writing.h"

namespace {

// A record is the text's length and bytes, then its ink's place and size
// (a width of -1: the text has no ink of its own) and one byte for each of
// its pixels; this length ends the table.
constexpr std::uint32_t kClosingMark = 0xFFFFFFFFu;
// Bounds no caption comes near: a larger record is a broken table.
constexpr std::uint32_t kLongestText = 4096;
constexpr std::int32_t kLargestSide = 4096;
// The child measures a few dozen texts after starting Qt, which takes well
// under a second; this only bounds the wait for one that hangs.
constexpr std::chrono::seconds kMeasureLimit{10};

void appendWord(std::string& bytes, std::uint32_t word) { bytes.append(reinterpret_cast<const char*>(&word), 4); }

using InkTable = std::unordered_map<std::string, std::unique_ptr<InkMask>>;

// Reads records from `bytes` into `table`; true when the closing mark ends
// them.
bool parseTable(std::string_view bytes, InkTable& table) {
  const auto take = [&bytes](void* into, std::size_t size) {
    if (bytes.size() < size) return false;
    std::memcpy(into, bytes.data(), size);
    bytes.remove_prefix(size);
    return true;
  };
  while (true) {
    std::uint32_t length = 0;
    if (!take(&length, 4)) return false;
    if (length == kClosingMark) return bytes.empty();
    if (length > kLongestText || bytes.size() < length) return false;
    std::string text(bytes.substr(0, length));
    bytes.remove_prefix(length);
    std::int32_t place[4];
    if (!take(place, sizeof place)) return false;
    std::unique_ptr<InkMask> ink;
    if (place[2] >= 0) {
      if (place[2] > kLargestSide || place[3] < 0 || place[3] > kLargestSide) return false;
      ink = std::make_unique<InkMask>();
      ink->left = place[0];
      ink->top = place[1];
      ink->width = place[2];
      ink->height = place[3];
      ink->covered.resize(static_cast<std::size_t>(ink->width) * static_cast<std::size_t>(ink->height));
      if (!take(ink->covered.data(), ink->covered.size())) return false;
    }
    table[std::move(text)] = std::move(ink);
  }
}

// The ink the child is measuring, read once it is first needed. A program
// that ends before it needed any reaps the child itself rather than leave
// that to whoever inherits it.
struct ChildInk {
  UniqueFd fd;
  pid_t child = -1;
  bool read = false;
  InkTable table;

  ChildInk() = default;
  ChildInk(const ChildInk&) = delete;
  ChildInk& operator=(const ChildInk&) = delete;
  ~ChildInk() { endChild(); }
  void endChild() {
    if (child <= 0) return;
    if (waitpid(child, nullptr, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    child = -1;
  }
};

ChildInk& childInk() {
  static ChildInk ink;
  return ink;
}

// Reads the child's table to its end, waiting at most until `deadline`;
// false, with `error` saying why, when it does not come whole.
bool readTable(int fd, std::chrono::steady_clock::time_point deadline, InkTable& table, std::string& error) {
  std::string bytes;
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd watched{fd, POLLIN, 0};
    const int ready = left > 0 ? poll(&watched, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      error = "the text measurer gave no answer in time";
      return false;
    }
    char chunk[16384];
    const ssize_t got = ready < 0 ? -1 : read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  if (!parseTable(bytes, table)) {
    table.clear();
    error = "the text measurer ended before it had measured every caption";
    return false;
  }
  return true;
}

void drawNothing(Surface*, int, int, const char*, int) {}

const InkMask* inkFromChild(const char* text, int length) {
  ChildInk& ink = childInk();
  if (!ink.read) {
    ink.read = true;
    std::string error;
    if (!readTable(ink.fd.get(), std::chrono::steady_clock::now() + kMeasureLimit, ink.table, error)) {
      std::fprintf(stderr, "tazuneko: cannot draw the captions: %s\n", error.c_str());
    }
    ink.fd.reset();
    // The child has written all it will: it is ended if it lingers, and
    // reaped either way.
    ink.endChild();
  }
  const auto found = ink.table.find(std::string(text, static_cast<std::size_t>(length)));
  return found != ink.table.end() ? found->second.get() : nullptr;
}

// The child's start: a name of its own, so that nobody takes it for a
// saver; every signal back to its default action and none blocked, as the
// program's own handlers are for the program; and an end with the program,
// should the program end first.
void prepareChild(pid_t parent) {
  prctl(PR_SET_NAME, "tazuneko-ink");
  for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
}

}  // namespace

bool writeCaptionInk(int fd, TextInkRenderer ink, std::string& error) {
  std::string bytes;
  for (const std::string_view text : captionTexts()) {
    if (text.empty()) continue;
    appendWord(bytes, static_cast<std::uint32_t>(text.size()));
    bytes += text;
    const InkMask* mask = ink(text.data(), static_cast<int>(text.size()));
    const std::int32_t place[4] = {mask != nullptr ? mask->left : 0, mask != nullptr ? mask->top : 0,
                                   mask != nullptr ? mask->width : -1, mask != nullptr ? mask->height : 0};
    bytes.append(reinterpret_cast<const char*>(place), sizeof place);
    if (mask != nullptr) bytes.append(reinterpret_cast<const char*>(mask->covered.data()), mask->covered.size());
  }
  appendWord(bytes, kClosingMark);
  if (writeAll(fd, bytes)) return true;
  error = std::strerror(errno);
  return false;
}

bool startCaptionInk(int (*measure)(int fd), std::string& error) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (child == 0) {
    prepareChild(parent);
    readEnd.reset();
    _exit(measure(writeEnd.get()));
  }
  ChildInk& ink = childInk();
  ink.endChild();
  ink.fd = std::move(readEnd);
  ink.child = child;
  ink.read = false;
  ink.table.clear();
  setTextRenderer(drawNothing, inkFromChild);
  return true;
}
