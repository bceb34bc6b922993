#include "hosts/system_sleep/sleep_watch.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QMetaObject>

#include "hosts/system_sleep/bus_probe.h"

namespace {

// A working bus answers within milliseconds; one that has not answered in
// this time is taken for one that never will.
constexpr std::chrono::milliseconds kBusAnswerLimit{2000};

}  // namespace

SleepWatch::SleepWatch(std::function<void()> goingToSleep) : goingToSleep_(std::move(goingToSleep)) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  stopRead_.reset(ends[0]);
  stopWrite_.reset(ends[1]);
  // The probe takes no signal: the saver's own threads deal with those.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  probe_ = std::thread([this, address = systemBusAddress()] {
    if (busAnswers(address, kBusAnswerLimit, stopRead_.get())) {
      QMetaObject::invokeMethod(
          this, [this] { subscribe(); }, Qt::QueuedConnection);
    }
  });
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

SleepWatch::~SleepWatch() {
  if (!probe_.joinable()) return;
  const char stop = 0;
  [[maybe_unused]] const ssize_t written = write(stopWrite_.get(), &stop, 1);
  probe_.join();
}

void SleepWatch::subscribe() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return;
  bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
              this, SLOT(prepareForSleep(bool)));
}

void SleepWatch::prepareForSleep(bool starting) {
  // The same signal with false says the system has woken up again.
  if (starting) goingToSleep_();
}
