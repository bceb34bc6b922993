// A library the Wine test preloads into the saver's process: the wall clock
// stands still at TAZUNEKO_FIXED_CLOCK seconds, while the monotonic clock,
// which the timers follow, runs on. The scene seeds its generator from the
// wall clock, so that with it standing still the saver's frames are those of
// a render whose simulated clock stands still too.
#include <dlfcn.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>

namespace {

std::time_t fixedSeconds() {
  const char* text = std::getenv("TAZUNEKO_FIXED_CLOCK");
  return text == nullptr ? 0 : static_cast<std::time_t>(std::strtoll(text, nullptr, 10));
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* now) noexcept {
  using ClockCall = int (*)(clockid_t, timespec*);
  static const auto real = reinterpret_cast<ClockCall>(dlsym(RTLD_NEXT, "clock_gettime"));
  if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
    *now = {fixedSeconds(), 0};
    return 0;
  }
  return real(clock, now);
}

extern "C" int gettimeofday(timeval* now, void*) noexcept {
  *now = {fixedSeconds(), 0};
  return 0;
}

extern "C" std::time_t time(std::time_t* now) noexcept {
  if (now != nullptr) *now = fixedSeconds();
  return fixedSeconds();
}
