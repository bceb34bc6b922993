// Tells when the system is about to sleep, from systemd-logind's
// PrepareForSleep signal on the system bus. Without a system bus or logind
// it stays silent.
//
// Making the watch never waits for the bus: a thread of its own first asks
// the bus to authenticate and greet, with a short time limit, and only a
// bus that answered in time is then joined on the event loop's thread. A
// bus that hangs (a socket that accepts and never answers) so costs the
// saver nothing but the watch.
#pragma once

#include <functional>
#include <thread>

#include <QObject>

#include "platform/file_writing.h"

class SleepWatch : public QObject {
  Q_OBJECT

 public:
  explicit SleepWatch(std::function<void()> goingToSleep);
  ~SleepWatch() override;

 private slots:
  void prepareForSleep(bool starting);

 private:
  void subscribe();

  std::function<void()> goingToSleep_;
  // Written to when the watch is dropped, which ends the probe at once.
  UniqueFd stopRead_;
  UniqueFd stopWrite_;
  std::thread probe_;
};
