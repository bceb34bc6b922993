// Picks the host from the command line and runs it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "app/command_line.h"
#include "platform/offscreen/headless.h"
#include "platform/offscreen/recording.h"
#include "platform/qt/text_renderer.h"
#include "saver/saver.h"

namespace {

// The headless modes draw text through Qt on its off-screen platform, so
// they need no display.
int runOffscreen(int argc, char** argv, const Invocation& invocation) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  installQtTextRenderer();
  if (invocation.mode == Mode::Gallery) return writeGallery(invocation.galleryFolder);
  if (invocation.mode == Mode::Record) {
    return recordGif(invocation.recordPath, invocation.recordSeconds, invocation.render, ScreenSaverProc);
  }
  return runHeadless(invocation.render, ScreenSaverProc);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const Invocation invocation = parseCommandLine(arguments, std::getenv("XSCREENSAVER_WINDOW"));
  setRunOverrides(invocation.overrides);
  switch (invocation.mode) {
    case Mode::Error:
      std::fprintf(stderr, "tazuneko: %s\n", invocation.error.c_str());
      return 255;
    case Mode::Help:
      std::fputs(usageText(), stdout);
      return 0;
    case Mode::Version:
      std::printf("tazuneko %s\n", TAZUNEKO_VERSION);
      return 0;
    case Mode::Render:
    case Mode::Gallery:
    case Mode::Record:
      return runOffscreen(argc, argv, invocation);
    case Mode::Password:
      return 0;
    default:
      std::fprintf(stderr, "tazuneko: this mode is not available in this build\n");
      return invocation.mode == Mode::Configure ? 2 : 1;
  }
}
