// Runs work in a child process whose files cannot grow past a limit, so that
// a write fails partway through whoever runs the test (root included).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

// True when the child ran `work` and exited with 0 (work may end the child
// with _exit to report a failed check). SIGXFSZ is ignored in the child, so
// the write that crosses the limit fails instead of killing it.
inline bool runWithFileSizeLimit(rlim_t bytes, const std::function<void()>& work) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
