#include "hosts/system_sleep/sleep_watch.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "hosts/system_sleep/bus_message.h"
#include "hosts/system_sleep/bus_probe.h"

namespace {

// A working bus answers within milliseconds; one that has not answered in
// this time is taken for one that never will.
constexpr std::chrono::milliseconds kBusAnswerLimit{2000};

// The bus sends this connection logind's signal, and only from the
// connection that owns logind's name.
constexpr std::string_view kSleepRule =
    "type='signal',sender='org.freedesktop.login1',interface='org.freedesktop.login1.Manager',"
    "member='PrepareForSleep',path='/org/freedesktop/login1'";

// Joins the system bus, asks for logind's signal and writes a byte to
// `noticeFd` for each notice that the system is about to sleep, until
// `stopFd` becomes readable or the stream ends, fails or cannot be read on.
void watchForSleep(int stopFd, int noticeFd) {
  BusConnection bus = joinBus(systemBusAddress(), kBusAnswerLimit, stopFd);
  if (!bus.fd.valid() || !sendAll(bus.fd.get(), busMethodCall(2, "AddMatch", kSleepRule),
                                  std::chrono::steady_clock::now() + kBusAnswerLimit, stopFd)) {
    return;
  }
  std::string& received = bus.received;
  while (true) {
    const BusStreamRead read = readSleepNotice(received);
    if (read.state == BusStreamState::Broken) return;
    if (read.state == BusStreamState::Message) {
      // A full pipe already holds a notice the loop has yet to take.
      if (read.goingToSleep) {
        [[maybe_unused]] const ssize_t written = write(noticeFd, "s", 1);
      }
      received.erase(0, read.length);
      continue;
    }
    if (!waitToRead(bus.fd.get(), stopFd)) return;
    char chunk[4096];
    const ssize_t got = recv(bus.fd.get(), chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return;
    received.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace

SleepWatch::SleepWatch(std::function<void()> goingToSleep) : goingToSleep_(std::move(goingToSleep)) {
  int stop[2];
  int notice[2];
  if (pipe2(stop, O_CLOEXEC) != 0) return;
  stopRead_.reset(stop[0]);
  stopWrite_.reset(stop[1]);
  if (pipe2(notice, O_CLOEXEC | O_NONBLOCK) != 0) return;
  UniqueFd noticeRead(notice[0]);
  noticeWrite_.reset(notice[1]);
  // The watch takes no signal: the saver's own threads deal with those.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  try {
    watcher_ = std::thread(watchForSleep, stopRead_.get(), noticeWrite_.get());
    noticeRead_ = std::move(noticeRead);
  } catch (const std::system_error&) {
    // Without a thread there is no watch; the saver runs on without it.
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

SleepWatch::~SleepWatch() {
  if (!watcher_.joinable()) return;
  const char stop = 0;
  [[maybe_unused]] const ssize_t written = write(stopWrite_.get(), &stop, 1);
  watcher_.join();
}

void SleepWatch::takeNotice() {
  if (!noticeRead_.valid()) return;
  bool noticed = false;
  char drained[64];
  while (true) {
    const ssize_t got = read(noticeRead_.get(), drained, sizeof drained);
    if (got > 0) {
      noticed = true;
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (noticed) goingToSleep_();
}
