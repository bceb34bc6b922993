// What the program was asked to do, read from its command line: the screen
// saver switches (/s, /c[:N], /p N, /l N, /a N, none), the conventions of the
// Linux screen-saver daemons (--root, --window-id, --window), and the
// headless modes (--render, --gallery, --record).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/run_overrides.h"
#include "hosts/offscreen/simulated_screen.h"

enum class Mode {
  Configure,   // the configuration dialog; ownerWindow 0 means no owner
  FullScreen,  // /s
  Preview,     // /p N or /l N: inside window N
  Password,    // /a N: nothing to do here
  Root,        // --root: $XSCREENSAVER_WINDOW or the root window
  WindowId,    // --window-id N
  Window,      // --window: an ordinary window for trying it out
  Render,      // --render N: frames headless
  Gallery,     // --gallery DIR: every picture as an image
  Record,      // --record FILE.gif: an animated recording
  Idle,        // --idle SECONDS: run /s after that long without input
  Help,
  Version,
  Error,  // `error` says what is wrong
};

// The window system a live mode or the dialog was told to use; Automatic
// leaves the choice to the host.
enum class DisplaySystem { Automatic, X11, Wayland };

// How a word that starts with one dash or a slash is read. Linux: the long
// options with one dash, the switches as a letter optionally followed by
// ":" and an id, and any other such word refused. Windows: a command line
// that does not start with "--" is one switch, chosen by its first letter
// after "-" or "/", whatever follows it, as the Windows screen saver
// settings pass it.
enum class SwitchRule { Linux, Windows };

// What a run without a display computes: the simulated screen, how many
// frames, and where the frames and their trace go.
struct RenderOptions {
  SimulatedScreen screen;
  long frames = 0;
  std::string tracePath;
  std::string framesFolder;
  int every = 1;
};

struct Invocation {
  Mode mode = Mode::Configure;
  // Configure: the owner (0 none); with `ownerFromActive` the active window.
  unsigned long ownerWindow = 0;
  bool ownerFromActive = false;
  // Preview, WindowId, Root: the target window (Root: 0 means the root window).
  unsigned long targetWindow = 0;
  std::string targetWindowText;  // the target window as it was written, for messages
  RenderOptions render;
  std::string galleryFolder;
  // Record: the GIF file, its length in seconds; the size is render's.
  std::string recordPath;
  int recordSeconds = 10;
  // --order, --background, --comments / --no-comments, for this run only.
  SettingsOverrides overrides;
  // --scale: device pixels to a scene pixel, 1 to 4, or 0 for what the
  // screen suggests; 0 unless given for the live modes and the dialog, 1 for
  // the headless modes.
  int scale = 0;
  // --x11 or --wayland.
  DisplaySystem displaySystem = DisplaySystem::Automatic;
  // Idle: seconds without input before the saver starts; --lock locks the
  // session after the saver through logind, --lock-command by running that
  // command (its words, run without a shell).
  int idleSeconds = 0;
  bool lockAfterSaver = false;
  std::vector<std::string> lockCommand;
  std::string error;
};

// Reads the arguments after the program name. `screensaverWindow` is the
// value of $XSCREENSAVER_WINDOW, or nullptr when it is unset.
Invocation parseCommandLine(const std::vector<std::string>& arguments, const char* screensaverWindow,
                            SwitchRule rule = SwitchRule::Linux);

// The usage text printed by --help.
const char* usageText();
