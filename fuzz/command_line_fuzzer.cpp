// Parses arbitrary command lines. The input is split at NUL bytes: the first
// piece is $XSCREENSAVER_WINDOW (absent when the input starts with a NUL),
// the others are the arguments. Whatever the parse gives, under the Linux
// and the Windows reading of switches, must be usable by the hosts without
// further checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "saver/scene_limits.h"

namespace {

// Aborting is what makes the fuzzer report the input as a failure.
void require(bool condition) {
  if (!condition) std::abort();
}

// Holds a parse result to the ranges its mode needs; the scale and any background override are
// checked in every mode, Error included.
void checkInvocation(const Invocation& invocation) {
  require(invocation.scale >= 0 && invocation.scale <= 4);
  const SimulatedScreen& screen = invocation.render.screen;
  switch (invocation.mode) {
    case Mode::Error:
      require(!invocation.error.empty());
      break;
    case Mode::Preview:
    case Mode::WindowId:
      require(invocation.targetWindow != 0 && invocation.targetWindow <= 0xFFFFFFFFul);
      break;
    case Mode::Root:
      // Unlike the two modes above, Root may carry 0, but the number must still fit in 32 bits.
      require(invocation.targetWindow <= 0xFFFFFFFFul);
      break;
    case Mode::Render:
    case Mode::Record:
      require(invocation.render.frames >= 0);
      require(screen.width > 0 && screen.width <= kMaxSceneSide);
      require(screen.height > 0 && screen.height <= kMaxSceneSide);
      // One factor is widened first, so the product is taken in 64 bits.
      require(static_cast<std::int64_t>(screen.width) * screen.height <= kMaxScenePixels);
      require(screen.framesPerSecond >= 1 && screen.framesPerSecond <= 1000);
      require(invocation.render.every >= 1);
      require(invocation.recordSeconds >= 1 && invocation.recordSeconds <= 3600);
      if (screen.clockGiven) {
        // The whole seconds the clock will advance: 250 frames at 100 a second give 2. The rate
        // was found to be at least 1 above, so the division is sound.
        const std::int64_t span = invocation.mode == Mode::Record ? invocation.recordSeconds
                                                                  : invocation.render.frames / screen.framesPerSecond;
        // Subtracting the span from the limit avoids the overflow that adding it to the clock
        // could cause.
        require(screen.clock >= 0 && screen.clock <= std::numeric_limits<std::time_t>::max() - span);
      }
      break;
    case Mode::Gallery:
      require(!invocation.galleryFolder.empty());
      break;
    default:
      break;
  }
  if (invocation.overrides.background) {
    const Colour& colour = *invocation.overrides.background;
    require(colour.red >= 0 && colour.red <= 255 && colour.green >= 0 && colour.green <= 255 && colour.blue >= 0 &&
            colour.blue <= 255);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Starting with one empty piece keeps front() and begin() + 1 valid even for empty input.
  std::vector<std::string> pieces(1);
  for (std::size_t index = 0; index < size; ++index) {
    if (data[index] == '\0') {
      pieces.emplace_back();
    } else {
      pieces.back() += static_cast<char>(data[index]);
    }
  }
  // The bytes "a", NUL, "b" give the window "a" and the argument "b"; without the "a" the window
  // is null. A closing NUL adds an empty argument.
  const bool windowGiven = size > 0 && data[0] != '\0';
  const std::string screensaverWindow = pieces.front();
  const std::vector<std::string> arguments(pieces.begin() + 1, pieces.end());
  for (const SwitchRule rule : {SwitchRule::Linux, SwitchRule::Windows}) {
    checkInvocation(parseCommandLine(arguments, windowGiven ? screensaverWindow.c_str() : nullptr, rule));
  }
  return 0;
}
