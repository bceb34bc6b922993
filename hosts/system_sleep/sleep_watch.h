// Tells when the system is about to sleep, from systemd-logind's
// PrepareForSleep signal on the system bus. Without a system bus or logind
// it stays silent.
//
// The watch never makes the saver wait for the bus: a thread of its own
// connects, authenticates and greets the bus within a short time limit,
// asks it for logind's signal and then reads what the bus sends, each wait
// also ending at once when the watch is dropped. A bus that hangs (a socket
// that accepts and never answers) so costs the saver nothing but the watch.
// The thread only writes to a pipe; the saver's own loop reads that pipe
// and calls `takeNotice`, so that the notice is handled on its thread.
#pragma once

#include <functional>
#include <thread>

#include "platform/file_writing.h"

class SleepWatch {
 public:
  explicit SleepWatch(std::function<void()> goingToSleep);
  ~SleepWatch();
  SleepWatch(const SleepWatch&) = delete;
  SleepWatch& operator=(const SleepWatch&) = delete;

  // The read end of the pipe the watch writes to when the system is about
  // to sleep; -1 when no watch could be made.
  int noticeFd() const { return noticeRead_.get(); }
  // Drains the pipe and calls `goingToSleep` once if a notice came.
  void takeNotice();

 private:
  std::function<void()> goingToSleep_;
  // Written to when the watch is dropped, which ends every wait of the
  // thread at once.
  UniqueFd stopRead_;
  UniqueFd stopWrite_;
  UniqueFd noticeRead_;
  UniqueFd noticeWrite_;
  std::thread watcher_;
};
