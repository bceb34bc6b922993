// The entries of the off-screen module (app/modules.h): the headless modes,
// which draw text through Qt on its off-screen platform and so need no
// display, and the measuring of the captions' ink for a live saver's child.
// The module carries its own copy of the layers it uses and exports these
// functions alone.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/modules.h"
#include "app/qt_messages.h"
#include "hosts/caption_ink/caption_ink.h"
#include "hosts/end_signals/end_signals.h"
#include "hosts/headless/headless.h"
#include "hosts/headless/recording.h"
#include "hosts/qt_text/text_renderer.h"
#include "platform/frame_scale.h"
#include "saver/saver.h"

namespace {

int runOffscreenMode(int argc, char** argv, const Invocation& invocation) {
  dropQtRuntimeFolderWarning();
  const OffscreenQt qt(argc, argv);
  // Without a monitor to measure, --scale auto goes by the screen's height.
  const RenderOptions& render = invocation.render;
  SimulatedScreen screen = render.screen;
  screen.scale = invocation.scale != 0 ? invocation.scale : automaticScale(MonitorDensity{screen.width, screen.height});
  if (invocation.mode == Mode::Gallery) return writeGallery(invocation.galleryFolder, screen.scale);
  if (invocation.mode == Mode::Record) {
    return recordGif(invocation.recordPath, invocation.recordSeconds, screen, ScreenSaverProc);
  }
  return runHeadless(screen, render.frames, render.tracePath, render.framesFolder, render.every, ScreenSaverProc);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tazunekoRunOffscreen(int argc, char** argv) {
  // The module's own copy of the signal handlers is the one whose clean-ups
  // remove the files it writes, so it is installed here, before anything.
  if (!installEndSignalsOrSayWhy(SignalEnding::AtOnce)) return 1;
  const Invocation invocation = parseCommandLine({argv + 1, argv + argc}, std::getenv("XSCREENSAVER_WINDOW"));
  setRunOverrides(invocation.overrides);
  return runOffscreenMode(argc, argv, invocation);
}

extern "C" __attribute__((visibility("default"))) int tazunekoWriteCaptionInk(int fd) {
  dropQtRuntimeFolderWarning();
  int argc = 1;
  char program[] = "tazuneko";
  char* argv[] = {program, nullptr};
  const OffscreenQt qt(argc, argv);
  std::string error;
  if (writeCaptionInk(fd, qtTextInk, error)) return 0;
  std::fprintf(stderr, "tazuneko: cannot hand over the captions' ink: %s\n", error.c_str());
  return 1;
}

// The program calls the entries through these types; a change on either
// side stops the build here.
[[maybe_unused]] constexpr ModeModuleEntry* kOffscreenEntryAsCalled = &tazunekoRunOffscreen;
[[maybe_unused]] constexpr CaptionInkModuleEntry* kCaptionInkEntryAsCalled = &tazunekoWriteCaptionInk;
