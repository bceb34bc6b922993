#include "hosts/idle_watch/idle_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "hosts/idle_watch/idle_signals.h"
#include "hosts/idle_watch/session_bus.h"

namespace {

// How long a saver told to end may take before it is killed.
constexpr int kSaverEndMs = 3000;

constexpr const char* kXScreenSaverRuns = "tazuneko: XScreenSaver is running: add Tazuneko to its programs instead\n";

sigset_t endSignalSet() {
  sigset_t endSignals;
  sigemptyset(&endSignals);
  for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&endSignals, number);
  return endSignals;
}

// The session's name among the files of the user's runtime folder: the
// display the watcher serves, with anything but letters, digits, '.', '-'
// and '_' made '_'.
std::string sessionLockPath() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  std::string display = wayland != nullptr && *wayland != '\0' ? wayland : x11 != nullptr ? x11 : "";
  for (char& ch : display) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
                       ch == '-' || ch == '_';
    if (!plain) ch = '_';
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/') return std::string(runtime) + "/tazuneko-idle-" + display + ".lock";
  return "/tmp/tazuneko-idle-" + std::to_string(getuid()) + "-" + display + ".lock";
}

// Holds the session's lock file for as long as the watcher runs; -1, with
// `error` set, when another watcher holds it.
int takeSessionLock(std::string& error) {
  const std::string path = sessionLockPath();
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char holder[32] = {};
    const ssize_t got = pread(fd, holder, sizeof holder - 1, 0);
    const std::string pid = got > 0 ? std::string(holder, static_cast<std::size_t>(got)) : std::string();
    error = "an idle watcher already runs in this session" + (pid.empty() ? std::string() : " (PID " + pid + ")");
    close(fd);
    return -1;
  }
  const std::string pid = std::to_string(getpid());
  if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // The lock holds without the PID in it.
  }
  return fd;
}

std::string ownProgram() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("/proc/self/exe") : path.string();
}

struct Child {
  pid_t pid = -1;
  int pidfd = -1;
  std::unique_ptr<QSocketNotifier> ended;
};

// Starts `words` as a child. A child that `endsWithWatcher` gets SIGTERM
// when the watcher dies, however it dies; the lock command does not, and
// lives in a session of its own, so that neither the watcher's end nor a
// terminal's Ctrl-C unlocks the screen.
bool startChild(Child& child, const std::string& program, const std::vector<std::string>& words, bool endsWithWatcher,
                bool searchPath) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // Made before the fork: between fork and exec, only plain system calls.
  const std::string failure = "tazuneko: cannot run " + words.front() + "\n";
  const pid_t watcher = getpid();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (endsWithWatcher) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != watcher) _exit(0);
    } else {
      setsid();
    }
    if (searchPath) {
      execvp(program.c_str(), argv.data());
    } else {
      execv(program.c_str(), argv.data());
    }
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, failure.data(), failure.size());
    _exit(127);
  }
  child.pid = pid;
  child.pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return true;
}

// The exit status of an ended child, reaped.
int reap(Child& child) {
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (child.ended) {
    child.ended->setEnabled(false);
    child.ended.release()->deleteLater();
  }
  if (child.pidfd >= 0) close(child.pidfd);
  child = Child{};
  return status;
}

class Watcher {
 public:
  explicit Watcher(const IdleWatchOptions& options) : options_(options) {}

  bool start();
  void quit(int code);

 private:
  void handle(IdleEvent event);
  void startSaver();
  void stopSaver();
  void saverEnded();
  void lockSession();
  void runLocker();
  void lockerEnded();
  void watchChild(Child& child, void (Watcher::*ended)());

  const IdleWatchOptions& options_;
  // The program itself, whatever name it was started by: the saver is this
  // very program, and carries its name in the process list.
  std::string program_ = ownProgram();
  IdleWatchState state_;
  std::unique_ptr<SessionWatch> session_;
  std::unique_ptr<IdleSignal> idle_;
  Child saver_;
  Child locker_;
  bool quitting_ = false;
};

bool Watcher::start() {
  session_ = std::make_unique<SessionWatch>(SessionCallbacks{
      [this](bool locked) { handle(locked ? IdleEvent::LockBegan : IdleEvent::LockEnded); },
      [this] { handle(IdleEvent::LockRequested); },
      [this](bool inhibited) { handle(inhibited ? IdleEvent::InhibitBegan : IdleEvent::InhibitEnded); },
  });
  const IdleSignalCallbacks callbacks{
      [this](bool idle) { handle(idle ? IdleEvent::IdleBegan : IdleEvent::IdleEnded); },
      [this](const std::string& what) {
        if (quitting_) return;
        std::fprintf(stderr, "tazuneko: %s; the idle watcher ends\n", what.c_str());
        quit(0);
      },
  };
  // The desktop's own signal first; the X server's on X11 alone, as on a
  // GNOME session Xwayland's clock sees only the input of X programs.
  idle_ = openWaylandIdle(options_.seconds, callbacks);
  if (!idle_) idle_ = openMutterIdle(options_.seconds, callbacks);
  if (!idle_) idle_ = openX11Idle(options_.seconds, callbacks);
  if (!idle_) {
    std::fputs(
        "tazuneko: no idle signal here: the Wayland compositor offers neither ext_idle_notifier_v1 nor "
        "org_kde_kwin_idle, GNOME's org.gnome.Mutter.IdleMonitor does not answer on the session bus, and "
        "DISPLAY names no X server with the MIT-SCREEN-SAVER extension\n",
        stderr);
    return false;
  }
  std::fprintf(stderr, "tazuneko: starting the saver after %d s without input, told by %s\n", options_.seconds,
               idle_->name());
  return true;
}

void Watcher::handle(IdleEvent event) {
  if (quitting_) return;
  const IdleActions actions = stepIdleWatch(state_, event, options_.lockAfter);
  if (actions.stopSaver) stopSaver();
  if (actions.startSaver) startSaver();
  if (actions.lockSession) lockSession();
  if (actions.runLocker) runLocker();
}

void Watcher::watchChild(Child& child, void (Watcher::*ended)()) {
  if (child.pidfd < 0) return;
  child.ended = std::make_unique<QSocketNotifier>(child.pidfd, QSocketNotifier::Read);
  QObject::connect(child.ended.get(), &QSocketNotifier::activated, [this, ended] { (this->*ended)(); });
}

void Watcher::startSaver() {
  // An XScreenSaver daemon started after the watcher runs savers of its own:
  // the two would show one over the other, so the watcher leaves it the
  // screen.
  if (xscreensaverRunning()) {
    std::fputs(kXScreenSaverRuns, stderr);
    quit(1);
    return;
  }
  std::vector<std::string> words{"tazuneko"};
  words.insert(words.end(), options_.saverArguments.begin(), options_.saverArguments.end());
  if (!startChild(saver_, program_, words, true, false) || saver_.pidfd < 0) {
    std::fprintf(stderr, "tazuneko: cannot start the saver: %s\n", std::strerror(errno));
    if (saver_.pid > 0) {
      kill(saver_.pid, SIGTERM);
      reap(saver_);
    }
    handle(IdleEvent::SaverEnded);
    return;
  }
  watchChild(saver_, &Watcher::saverEnded);
  session_->setSaverActive(true);
}

void Watcher::stopSaver() {
  if (saver_.pid > 0) kill(saver_.pid, SIGTERM);
}

void Watcher::saverEnded() {
  const bool told = state_.saverStopping;
  const int status = reap(saver_);
  if (!told && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "tazuneko: the saver ended with exit code %d\n", WEXITSTATUS(status));
  } else if (!told && WIFSIGNALED(status)) {
    std::fprintf(stderr, "tazuneko: the saver was ended by signal %d\n", WTERMSIG(status));
  }
  session_->setSaverActive(false);
  handle(IdleEvent::SaverEnded);
}

void Watcher::lockSession() {
  QString error;
  if (!session_->lockSession(error)) {
    std::fprintf(stderr, "tazuneko: cannot lock the session: %s\n", error.toLocal8Bit().constData());
  }
}

void Watcher::runLocker() {
  if (!startChild(locker_, options_.lockCommand.front(), options_.lockCommand, false, true)) {
    std::fprintf(stderr, "tazuneko: cannot start the lock command: %s\n", std::strerror(errno));
    handle(IdleEvent::LockerEnded);
    return;
  }
  if (locker_.pidfd < 0) {
    // Without a way to hear of its end, the locker is taken for ended: a
    // saver may then start over it, which only costs processor time.
    locker_ = Child{};
    handle(IdleEvent::LockerEnded);
    return;
  }
  watchChild(locker_, &Watcher::lockerEnded);
}

void Watcher::lockerEnded() {
  const int status = reap(locker_);
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "tazuneko: the lock command ended with exit code %d\n", WEXITSTATUS(status));
  }
  handle(IdleEvent::LockerEnded);
}

// Ends the saver, waiting a moment for it and killing it if it does not
// end, and then the event loop. A running lock command stays.
void Watcher::quit(int code) {
  if (quitting_) return;
  quitting_ = true;
  if (saver_.pid > 0) {
    kill(saver_.pid, SIGTERM);
    pollfd ended{saver_.pidfd, POLLIN, 0};
    if (saver_.pidfd < 0 || poll(&ended, 1, kSaverEndMs) <= 0) kill(saver_.pid, SIGKILL);
    reap(saver_);
  }
  QCoreApplication::exit(code);
}

}  // namespace

int runIdleWatch(int argc, char** argv, const IdleWatchOptions& options) {
  // The end signals reach the watcher only through its signal descriptor,
  // in every thread, Qt's included.
  const sigset_t endSignals = endSignalSet();
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
  QCoreApplication application(argc, argv);

  std::string error;
  const int sessionLock = takeSessionLock(error);
  if (sessionLock < 0) {
    std::fprintf(stderr, "tazuneko: %s\n", error.c_str());
    return 1;
  }
  if (xscreensaverRunning()) {
    std::fputs(kXScreenSaverRuns, stderr);
    return 1;
  }

  Watcher watcher(options);
  const int signalDescriptor = signalfd(-1, &endSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalDescriptor < 0) {
    std::fprintf(stderr, "tazuneko: cannot watch the ending signals: %s\n", std::strerror(errno));
    return 1;
  }
  QSocketNotifier signalNotifier(signalDescriptor, QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&watcher, signalDescriptor] {
    signalfd_siginfo information;
    while (read(signalDescriptor, &information, sizeof information) > 0) {
    }
    watcher.quit(0);
  });
  if (!watcher.start()) return 1;
  const int code = QCoreApplication::exec();
  close(signalDescriptor);
  close(sessionLock);
  return code;
}
