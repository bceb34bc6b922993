// Tells when the system is about to sleep, from systemd-logind's
// PrepareForSleep signal on the system bus. Without a system bus or logind
// it stays silent.
#pragma once

#include <functional>

#include <QObject>

class SleepWatch : public QObject {
  Q_OBJECT

 public:
  explicit SleepWatch(std::function<void()> goingToSleep);

 private slots:
  void prepareForSleep(bool starting);

 private:
  std::function<void()> goingToSleep_;
};
