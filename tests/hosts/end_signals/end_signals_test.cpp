#include "hosts/end_signals/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace {

// Where the child says what happened: 'c' from the clean-up, 'p' when the
// end signal reached the event loop's pipe, 's' when it survived the signal.
int reportFd = -1;

void reportCleanup() {
  const char byte = 'c';
  [[maybe_unused]] const ssize_t written = write(reportFd, &byte, 1);
}

void report(char byte) { [[maybe_unused]] const ssize_t written = write(reportFd, &byte, 1); }

struct Ending {
  const char* name;
  SignalEnding ending;
  int number;
  bool startedIgnored;
  // What the child reports, and the signal that ends it (0 for exit 0).
  std::string reported;
  int endedBy;
};

// Runs one case in a child of its own, as the handlers are the process's.
void runInChild(const Ending& ending) {
  if (ending.startedIgnored) signal(ending.number, SIG_IGN);
  if (!installEndSignals(ending.ending) || !addEndCleanup(reportCleanup)) _exit(100);
  raise(ending.number);
  const int pipe = endSignalPipe();
  char number = 0;
  if (pipe >= 0 && read(pipe, &number, 1) == 1 && number == ending.number) report('p');
  if (ending.ending == SignalEnding::ThroughEventLoop && ending.number == SIGTERM) {
    // An event loop held up by a display server: only the watchdog ends it.
    for (;;) pause();
  }
  report('s');
  _exit(0);
}

TEST(EndSignals, EndEachModeAsAsked) {
  const Ending endings[] = {
      {"a headless run ends by the signal after the clean-up", SignalEnding::AtOnce, SIGTERM, false, "c", SIGTERM},
      {"an ignored SIGINT still ends a headless run", SignalEnding::AtOnce, SIGINT, true, "c", SIGINT},
      {"SIGHUP ends a headless run", SignalEnding::AtOnce, SIGHUP, false, "c", SIGHUP},
      {"an ignored SIGPIPE stays ignored", SignalEnding::AtOnce, SIGPIPE, true, "s", 0},
      {"a write past the size limit is an error, not an ending", SignalEnding::AtOnce, SIGXFSZ, false, "s", 0},
      {"a live saver held up ends by the watchdog, exit 0", SignalEnding::ThroughEventLoop, SIGTERM, false, "pc", 0},
      {"another ending signal ends a live saver after the clean-up", SignalEnding::ThroughEventLoop, SIGUSR1, false,
       "c", SIGUSR1},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    int reports[2];
    ASSERT_EQ(pipe2(reports, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(reports[0]);
      reportFd = reports[1];
      runInChild(ending);
    }
    close(reports[1]);
    std::string reported;
    char byte = 0;
    while (read(reports[0], &byte, 1) == 1) reported += byte;
    close(reports[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(reported, ending.reported);
    if (ending.endedBy != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
      EXPECT_EQ(WTERMSIG(status), ending.endedBy);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
}

}  // namespace
