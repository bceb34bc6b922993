#include "hosts/end_signals/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdio>

namespace {

// The signals whose default action ends the program and that a handler may
// catch, besides the real-time ones. SIGALRM is among them, but while the
// watchdog runs it is the watchdog's deadline.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

constexpr int kCleanupSlots = 8;
std::atomic<void (*)()> cleanups[kCleanupSlots];

constexpr long kEndDeadlineMicroseconds = 700'000;
volatile sig_atomic_t endsThroughLoop = 0;
volatile sig_atomic_t watchdogStarted = 0;
int signalPipe[2] = {-1, -1};
bool installed = false;

void runCleanups() {
  for (auto& cleanup : cleanups) {
    if (void (*run)() = cleanup.load()) run();
  }
}

bool asksToEnd(int number) { return number == SIGINT || number == SIGTERM || number == SIGHUP; }

void startWatchdog() {
  if (watchdogStarted) return;
  watchdogStarted = 1;
  itimerval deadline{};
  deadline.it_value.tv_usec = kEndDeadlineMicroseconds;
  setitimer(ITIMER_REAL, &deadline, nullptr);
}

void onSignal(int number) {
  if (number == SIGALRM && watchdogStarted) {
    // The saver was asked to end, which is no failure, whatever held it up.
    runCleanups();
    _exit(0);
  }
  if (endsThroughLoop && asksToEnd(number)) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    startWatchdog();
    errno = saved;
    return;
  }
  runCleanups();
  signal(number, SIG_DFL);
  raise(number);
}

void catchSignal(int number, bool evenIfIgnored) {
  struct sigaction current {};
  if (sigaction(number, nullptr, &current) != 0) return;
  if (current.sa_handler != SIG_DFL && !evenIfIgnored) return;
  struct sigaction action {};
  action.sa_handler = onSignal;
  // Every signal waits while one is handled, so that the clean-ups never
  // run twice at once.
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

void installHandlers() {
  if (installed) return;
  installed = true;
  for (int number : kEndingSignals) catchSignal(number, asksToEnd(number));
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) catchSignal(number, false);
  signal(SIGXFSZ, SIG_IGN);
  // A parent may have started the program with the end signals blocked.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&endSignals, number);
  sigprocmask(SIG_UNBLOCK, &endSignals, nullptr);
}

}  // namespace

bool installEndSignals(SignalEnding ending) {
  if (ending == SignalEnding::ThroughEventLoop && signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return false;
  }
  endsThroughLoop = ending == SignalEnding::ThroughEventLoop ? 1 : 0;
  installHandlers();
  // The watchdog needs its deadline even where SIGALRM came in ignored.
  if (endsThroughLoop) catchSignal(SIGALRM, true);
  return true;
}

int endSignalPipe() { return endsThroughLoop ? signalPipe[0] : -1; }

bool addEndCleanup(void (*cleanup)()) {
  installHandlers();
  for (auto& slot : cleanups) {
    void (*empty)() = nullptr;
    if (slot.load() == cleanup || slot.compare_exchange_strong(empty, cleanup)) return true;
  }
  return false;
}

bool installEndSignalsOrSayWhy(SignalEnding ending) {
  if (installEndSignals(ending)) return true;
  std::fprintf(stderr, "tazuneko: cannot set up signal handling: %s\n", std::strerror(errno));
  return false;
}
