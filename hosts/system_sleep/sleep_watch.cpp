#include "hosts/system_sleep/sleep_watch.h"

#include <QDBusConnection>

SleepWatch::SleepWatch(std::function<void()> goingToSleep) : goingToSleep_(std::move(goingToSleep)) {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return;
  bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
              "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
}

void SleepWatch::prepareForSleep(bool starting) {
  // The same signal with false says the system has woken up again.
  if (starting) goingToSleep_();
}
