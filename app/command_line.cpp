#include "app/command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

// A recording is 640x480 unless --size says otherwise.
constexpr int kRecordWidth = 640;
constexpr int kRecordHeight = 480;

Invocation failure(std::string message) {
  Invocation invocation;
  invocation.mode = Mode::Error;
  invocation.error = std::move(message);
  return invocation;
}

// A whole decimal number, or hexadecimal with 0x, that fits `maximum`.
bool readNumber(const std::string& text, unsigned long long maximum, unsigned long long& value, bool allowHex) {
  if (text.empty()) return false;
  int base = 10;
  std::size_t start = 0;
  if (allowHex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  }
  for (std::size_t index = start; index < text.size(); ++index) {
    const unsigned char ch = static_cast<unsigned char>(text[index]);
    if (base == 10 ? !std::isdigit(ch) : !std::isxdigit(ch)) return false;
  }
  errno = 0;
  const unsigned long long parsed = std::strtoull(text.c_str() + start, nullptr, base);
  if (errno == ERANGE || parsed > maximum) return false;
  value = parsed;
  return true;
}

bool readWindowId(const std::string& text, unsigned long& window) {
  unsigned long long value = 0;
  if (!readNumber(text, 0xFFFFFFFFull, value, true) || value == 0) return false;
  window = static_cast<unsigned long>(value);
  return true;
}

bool readCount(const std::string& text, long maximum, long& count) {
  unsigned long long value = 0;
  if (!readNumber(text, static_cast<unsigned long long>(maximum), value, false)) return false;
  count = static_cast<long>(value);
  return true;
}

bool readSize(const std::string& text, int& width, int& height) {
  const std::size_t cross = text.find('x');
  if (cross == std::string::npos) return false;
  long w = 0;
  long h = 0;
  constexpr long kLargest = 16384;
  if (!readCount(text.substr(0, cross), kLargest, w) || !readCount(text.substr(cross + 1), kLargest, h)) return false;
  if (w == 0 || h == 0) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// The screen saver switch in the whole command tail: after any spaces, "-"
// or "/", then a letter of any case, then what that mode takes.
Invocation parseSaverSwitch(const std::string& tail) {
  Invocation invocation;
  std::size_t at = tail.find_first_not_of(' ');
  if (at == std::string::npos) return invocation;  // no switch: the dialog without owner
  if (tail[at] != '-' && tail[at] != '/') return failure("unrecognised argument: " + tail.substr(at));
  ++at;
  const char letter = at < tail.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(tail[at]))) : '\0';
  std::string rest = at < tail.size() ? tail.substr(at + 1) : std::string();
  auto trimmed = [](std::string text) {
    const std::size_t first = text.find_first_not_of(" :");
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  };
  switch (letter) {
    case 'c': {
      invocation.mode = Mode::Configure;
      const std::string owner = trimmed(rest);
      if (owner.empty()) {
        invocation.ownerFromActive = true;
      } else if (!readWindowId(owner, invocation.ownerWindow)) {
        invocation.ownerFromActive = true;
      }
      return invocation;
    }
    case 's':
      invocation.mode = Mode::FullScreen;
      return invocation;
    case 'p':
    case 'l': {
      invocation.mode = Mode::Preview;
      const std::string window = trimmed(rest);
      if (!readWindowId(window, invocation.targetWindow)) {
        return failure("preview needs the decimal id of an existing window, got \"" + window + "\"");
      }
      return invocation;
    }
    case 'a':
      invocation.mode = Mode::Password;
      return invocation;
    default:
      return failure("unrecognised switch: " + tail.substr(at - 1));
  }
}

const char* const kLongOptions[] = {"root", "window-id", "window", "help", "version", "render", "size",
                                    "clock", "fps", "trace", "frames", "every", "gallery", "record", "seconds",
                                    "order", "background", "comments", "no-comments"};

// The background choices of the settings dialog, by name.
struct NamedBackground {
  const char* name;
  Colour colour;
};
constexpr NamedBackground kBackgrounds[] = {
    {"black", {0, 0, 0}},     {"red", {255, 0, 0}},  {"green", {0, 128, 0}},
    {"purple", {255, 0, 255}}, {"blue", {0, 0, 255}}, {"random", {128, 128, 128}},
};

// "--name" or "-name" for one of the long options, else an empty string.
std::string longOptionName(const std::string& argument) {
  std::string name;
  if (argument.rfind("--", 0) == 0) {
    name = argument.substr(2);
  } else if (argument.rfind("-", 0) == 0) {
    name = argument.substr(1);
  } else {
    return {};
  }
  for (const char* known : kLongOptions) {
    if (name == known) return name;
  }
  return argument.rfind("--", 0) == 0 ? name : std::string();
}

}  // namespace

Invocation parseCommandLine(const std::vector<std::string>& arguments, const char* screensaverWindow) {
  if (arguments.empty() || longOptionName(arguments[0]).empty()) {
    std::string tail;
    for (const std::string& argument : arguments) tail += (tail.empty() ? "" : " ") + argument;
    return parseSaverSwitch(tail);
  }

  Invocation invocation;
  bool root = false;
  bool windowId = false;
  bool window = false;
  bool render = false;
  bool gallery = false;
  bool renderOption = false;
  bool record = false;
  bool recordOption = false;
  bool sizeGiven = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string name = longOptionName(arguments[index]);
    auto value = [&](std::string& out) {
      if (index + 1 >= arguments.size()) return false;
      out = arguments[++index];
      return true;
    };
    std::string text;
    if (name == "help" || name == "version") {
      invocation.mode = name == "help" ? Mode::Help : Mode::Version;
      return invocation;
    }
    if (name == "root") {
      root = true;
    } else if (name == "window") {
      window = true;
    } else if (name == "window-id") {
      if (!value(text) || !readWindowId(text, invocation.targetWindow)) {
        return failure("--window-id needs a window id (decimal or 0x hex), got \"" + text + "\"");
      }
      windowId = true;
    } else if (name == "render") {
      if (!value(text) || !readCount(text, std::numeric_limits<long>::max(), invocation.render.frames)) {
        return failure("--render needs a frame count of 0 or more, got \"" + text + "\"");
      }
      render = true;
    } else if (name == "size") {
      if (!value(text) || !readSize(text, invocation.render.width, invocation.render.height)) {
        return failure("--size needs WIDTHxHEIGHT with both above 0, got \"" + text + "\"");
      }
      renderOption = true;
      sizeGiven = true;
    } else if (name == "clock") {
      long clock = 0;
      if (!value(text) || !readCount(text, std::numeric_limits<long>::max(), clock)) {
        return failure("--clock needs a time in whole seconds, got \"" + text + "\"");
      }
      invocation.render.clock = clock;
      invocation.render.clockGiven = true;
      renderOption = true;
    } else if (name == "fps") {
      long fps = 0;
      if (!value(text) || !readCount(text, 1000, fps) || fps == 0) {
        return failure("--fps needs a whole number of frames per second from 1 to 1000, got \"" + text + "\"");
      }
      invocation.render.framesPerSecond = static_cast<int>(fps);
      renderOption = true;
    } else if (name == "every") {
      long every = 0;
      if (!value(text) || !readCount(text, std::numeric_limits<int>::max(), every) || every == 0) {
        return failure("--every needs a whole number above 0, got \"" + text + "\"");
      }
      invocation.render.every = static_cast<int>(every);
      renderOption = true;
    } else if (name == "trace") {
      if (!value(invocation.render.tracePath) || invocation.render.tracePath.empty()) {
        return failure("--trace needs a file name");
      }
      renderOption = true;
    } else if (name == "frames") {
      if (!value(invocation.render.framesFolder) || invocation.render.framesFolder.empty()) {
        return failure("--frames needs a folder name");
      }
      renderOption = true;
    } else if (name == "gallery") {
      if (!value(invocation.galleryFolder) || invocation.galleryFolder.empty()) {
        return failure("--gallery needs a folder name");
      }
      gallery = true;
    } else if (name == "record") {
      if (!value(invocation.recordPath) || invocation.recordPath.empty()) {
        return failure("--record needs a file name");
      }
      record = true;
    } else if (name == "seconds") {
      long seconds = 0;
      if (!value(text) || !readCount(text, 3600, seconds) || seconds == 0) {
        return failure("--seconds needs a whole number of seconds from 1 to 3600, got \"" + text + "\"");
      }
      invocation.recordSeconds = static_cast<int>(seconds);
      recordOption = true;
    } else if (name == "order") {
      if (!value(text) || (text != "random" && text != "turn")) {
        return failure("--order needs \"random\" or \"turn\", got \"" + text + "\"");
      }
      invocation.overrides.pattern = text == "random" ? 1 : 0;
    } else if (name == "background") {
      const bool given = value(text);
      const NamedBackground* chosen = nullptr;
      for (const NamedBackground& background : kBackgrounds) {
        if (given && text == background.name) chosen = &background;
      }
      if (chosen == nullptr) {
        return failure("--background needs black, red, green, purple, blue or random, got \"" + text + "\"");
      }
      invocation.overrides.background = chosen->colour;
    } else if (name == "comments" || name == "no-comments") {
      invocation.overrides.showComments = name == "comments" ? 1 : 0;
    } else {
      return failure("unknown option: " + arguments[index]);
    }
  }

  if (recordOption && !record) return failure("--seconds goes with --record");
  if (record) {
    if (render || !invocation.render.tracePath.empty() || !invocation.render.framesFolder.empty()) {
      return failure("--record takes only --seconds, --size and --clock");
    }
    if (!sizeGiven) {
      invocation.render.width = kRecordWidth;
      invocation.render.height = kRecordHeight;
    }
    invocation.mode = Mode::Record;
  } else if (render) {
    invocation.mode = Mode::Render;
  } else if (renderOption) {
    return failure("--size, --clock, --fps, --trace, --frames and --every go with --render");
  } else if (gallery) {
    invocation.mode = Mode::Gallery;
  } else if (windowId) {
    invocation.mode = Mode::WindowId;
  } else if (root) {
    invocation.mode = Mode::Root;
    if (screensaverWindow != nullptr && *screensaverWindow != '\0' &&
        !readWindowId(screensaverWindow, invocation.targetWindow)) {
      return failure(std::string("XSCREENSAVER_WINDOW is not a window id: ") + screensaverWindow);
    }
  } else if (window) {
    invocation.mode = Mode::Window;
  }
  return invocation;
}

const char* usageText() {
  return "usage: tazuneko [/s | /c[:WINDOW] | /p WINDOW | /l WINDOW]\n"
         "       tazuneko --root | --window-id WINDOW | --window\n"
         "       tazuneko --render N [--size WxH] [--clock T0] [--fps F] [--trace FILE]\n"
         "                [--frames DIR] [--every K]\n"
         "       tazuneko --gallery DIR\n"
         "       tazuneko --record FILE.gif [--seconds S] [--size WxH] [--clock T0]\n"
         "\n"
         "  (none)            open the settings dialog\n"
         "  /c[:WINDOW]       open the settings dialog over WINDOW (or the active window)\n"
         "  /s                run full screen; a key, a click or a mouse move ends it\n"
         "  /p WINDOW         run as a preview inside the X11 window WINDOW\n"
         "  --root            draw on $XSCREENSAVER_WINDOW, or on the root window\n"
         "  --window-id ID    draw on the window ID (decimal or 0x hex)\n"
         "  --window          run in an ordinary window\n"
         "  --render N        compute N frames headless; --trace writes JSON Lines,\n"
         "                    --frames writes every K-th frame as PNG\n"
         "  --gallery DIR     write every picture as DIR/emoji-NN.png and DIR/gallery.png\n"
         "  --record FILE.gif [--seconds S] [--size WxH] [--clock T0]\n"
         "                    record S seconds (10) of the saver at WxH (640x480) as an\n"
         "                    animated GIF\n"
         "  --order random|turn, --background black|red|green|purple|blue|random,\n"
         "  --comments, --no-comments\n"
         "                    override the settings file for this run\n"
         "  --help, --version\n";
}
