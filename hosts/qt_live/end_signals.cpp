/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call of `onEnd` in Qt's event loop: the handler writes a
 * byte to a pipe whose read end a socket notifier watches. The first signal also starts a 700 ms
 * timer that ends the process with status 0 if it is still running. installEndSignals has to
 * succeed before watchEndSignals, which uses its pipe.
 */
#include "hosts/qt_live/end_signals.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

int signalPipe[2] = {-1, -1};
constexpr long kEndDeadlineMicroseconds = 700'000;
volatile sig_atomic_t watchdogStarted = 0;

void onEndSignal(int number) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
  // Later signals do not restart the timer, so repeating them cannot put off the deadline.
  if (!watchdogStarted) {
    watchdogStarted = 1;
    itimerval deadline{};
    deadline.it_value.tv_usec = kEndDeadlineMicroseconds;
    setitimer(ITIMER_REAL, &deadline, nullptr);
  }
  errno = saved;
}

// The saver was asked to end, which is no failure, whatever held it up.
void onEndDeadline(int) { _exit(0); }

}  // namespace

bool installEndSignals() {
  // A repeated call keeps the existing pipe. Non-blocking, it neither stalls the handler when full
  // nor the draining loop when empty.
  if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction deadline {};
  deadline.sa_handler = onEndDeadline;
  sigemptyset(&deadline.sa_mask);
  sigaction(SIGALRM, &deadline, nullptr);
  struct sigaction action {};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigset_t endSignals;
  sigemptyset(&endSignals);
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    sigaction(number, &action, nullptr);
    sigaddset(&endSignals, number);
  }
  // A parent may have started the saver with them blocked.
  sigprocmask(SIG_UNBLOCK, &endSignals, nullptr);
  return true;
}

std::unique_ptr<QSocketNotifier> watchEndSignals(std::function<void()> onEnd) {
  auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, [onEnd = std::move(onEnd)] {
    char numbers[16];
    while (read(signalPipe[0], numbers, sizeof numbers) > 0) {
    }
    onEnd();
  });
  return notifier;
}
