#include "hosts/web/page_host.h"

#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "hosts/offscreen/simulated_screen.h"
#include "hosts/web/page_canvas.h"
#include "hosts/web/page_live.h"
#include "hosts/web/page_settings.h"
#include "hosts/web/page_text.h"
#include "platform/raster.h"
#include "platform/resources.h"
#include "saver/saver.h"

namespace {

// The off-screen window of a reproducible frame: the headless host's
// simulated screen and clock, its pixels in memory.
class PageRenderHost final : public SimulatedScreenHost {
 public:
  PageRenderHost(const SimulatedScreen& screen, std::int64_t startClock)
      : SimulatedScreenHost(screen, startClock), screen_(createBitmap(screen.width, screen.height)) {
    if (screen_ != nullptr) showOn(screen_.get());
  }
  bool usable() const { return screen_ != nullptr; }
  const ResourceModule* moduleInstance() override { return programResources(); }

 private:
  BitmapHandle screen_;
};

// A frame this far into a run is more than a page should compute before it
// answers.
constexpr long kLatestRenderedFrame = 100000;

std::string renderError;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pageRenderFrame(const char* frame, const char* clock, const char* size) {
  pageStopScene();
  // The request is read as the command line reads --render, --clock and
  // --size, so that a link means what the same words mean to the program.
  std::vector<std::string> arguments = {"--render", frame};
  if (clock[0] != '\0') arguments.insert(arguments.end(), {"--clock", clock});
  if (size[0] != '\0') arguments.insert(arguments.end(), {"--size", size});
  Invocation invocation = parseCommandLine(arguments, nullptr);
  if (invocation.mode == Mode::Error) {
    renderError = "The address's frame, clock or size cannot be drawn: " + invocation.error;
    return renderError.c_str();
  }
  if (invocation.render.frames > kLatestRenderedFrame) {
    renderError = "frame " + std::string(frame) + " is too far: a page draws frames up to " +
                  std::to_string(kLatestRenderedFrame);
    return renderError.c_str();
  }
  // Frame N is the last of a run of N + 1 frames, numbered from 0.
  const SimulatedScreen& screen = invocation.render.screen;
  const long frames = invocation.render.frames + 1;
  loadStoredSettings();
  PageRenderHost host(screen, startClockOf(screen));
  if (!host.usable()) {
    renderError = "there is not enough memory for a frame of " + std::string(size);
    return renderError.c_str();
  }
  runSimulatedScreen(host, frames, ScreenSaverProc, [&](long number, Window&) {
    // Only the last frame's texts are the ones on the canvas.
    if (number + 1 < frames) forgetTextBoxes();
    return true;
  });
  const Bitmap& shown = *host.pixels();
  showOnCanvas(shown, {PixelRect{0, 0, shown.width, shown.height}});
  renderError.clear();
  return renderError.c_str();
}
}
