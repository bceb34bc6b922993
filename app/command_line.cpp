#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <limits>

#include "config/named_colours.h"
#include "saver/scene_limits.h"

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

template <typename Number>
bool readCount(const std::string& text, Number maximum, Number& count) {
  unsigned long long value = 0;
  if (!readNumber(text, static_cast<unsigned long long>(maximum), value, false)) return false;
  count = static_cast<Number>(value);
  return true;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// ---- What each option does with its value; an empty result means it was
// ---- understood.

using Apply = std::string (*)(Invocation&, const std::string& value);

std::string applyNothing(Invocation&, const std::string&) { return {}; }

std::string applyConfigure(Invocation& invocation, const std::string& owner) {
  // /c with no usable owner belongs to the active window.
  if (!readWindowId(owner, invocation.ownerWindow)) invocation.ownerFromActive = true;
  return {};
}

std::string applyPreview(Invocation& invocation, const std::string& window) {
  if (readWindowId(window, invocation.targetWindow)) return {};
  return "a preview needs the id of an existing window (decimal or 0x hex), got " + quoted(window);
}

std::string applyWindowId(Invocation& invocation, const std::string& window) {
  if (readWindowId(window, invocation.targetWindow)) return {};
  return "--window-id needs a window id (decimal or 0x hex), got " + quoted(window);
}

std::string applyRender(Invocation& invocation, const std::string& text) {
  if (readCount(text, std::numeric_limits<long>::max(), invocation.render.frames)) return {};
  return "--render needs a frame count of 0 or more, got " + quoted(text);
}

std::string applyGallery(Invocation& invocation, const std::string& folder) {
  invocation.galleryFolder = folder;
  return folder.empty() ? "--gallery needs a folder name" : "";
}

std::string applyRecord(Invocation& invocation, const std::string& path) {
  invocation.recordPath = path;
  return path.empty() ? "--record needs a file name" : "";
}

// One side of a --size: digits only; a number too long to hold is read as
// the largest there is, so that it is refused as too large.
bool readSide(const std::string& text, long long& side) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char ch) { return std::isdigit(ch); })) {
    return false;
  }
  constexpr long long kLargest = std::numeric_limits<long long>::max();
  if (!readCount(text, kLargest, side)) side = kLargest;
  return true;
}

std::string applySize(Invocation& invocation, const std::string& text) {
  const std::size_t cross = text.find('x');
  long long width = 0;
  long long height = 0;
  if (cross == std::string::npos || !readSide(text.substr(0, cross), width) ||
      !readSide(text.substr(cross + 1), height) || width == 0 || height == 0) {
    return "--size needs WIDTHxHEIGHT with both above 0, got " + quoted(text);
  }
  if (width > kMaxSceneSide || height > kMaxSceneSide) {
    return "--size " + text + " is too large: a side is at most " + std::to_string(kMaxSceneSide) + " pixels";
  }
  if (width * height > kMaxScenePixels) {
    return "--size " + text + " is too large: a scene is at most " + std::to_string(kMaxScenePixels) +
           " pixels (64 Mi)";
  }
  invocation.render.width = static_cast<int>(width);
  invocation.render.height = static_cast<int>(height);
  return {};
}

std::string applyClock(Invocation& invocation, const std::string& text) {
  if (!readCount(text, std::numeric_limits<std::int64_t>::max(), invocation.render.clock)) {
    return "--clock needs a time in whole seconds, got " + quoted(text);
  }
  invocation.render.clockGiven = true;
  return {};
}

std::string applyFps(Invocation& invocation, const std::string& text) {
  if (readCount(text, 1000, invocation.render.framesPerSecond) && invocation.render.framesPerSecond > 0) return {};
  return "--fps needs a whole number of frames per second from 1 to 1000, got " + quoted(text);
}

std::string applyEvery(Invocation& invocation, const std::string& text) {
  if (readCount(text, std::numeric_limits<int>::max(), invocation.render.every) && invocation.render.every > 0) {
    return {};
  }
  return "--every needs a whole number above 0, got " + quoted(text);
}

std::string applyTrace(Invocation& invocation, const std::string& path) {
  invocation.render.tracePath = path;
  return path.empty() ? "--trace needs a file name" : "";
}

std::string applyFrames(Invocation& invocation, const std::string& folder) {
  invocation.render.framesFolder = folder;
  return folder.empty() ? "--frames needs a folder name" : "";
}

std::string applySeconds(Invocation& invocation, const std::string& text) {
  if (readCount(text, 3600, invocation.recordSeconds) && invocation.recordSeconds > 0) return {};
  return "--seconds needs a whole number of seconds from 1 to 3600, got " + quoted(text);
}

std::string applyOrder(Invocation& invocation, const std::string& text) {
  if (text != "random" && text != "turn") return "--order needs \"random\" or \"turn\", got " + quoted(text);
  invocation.overrides.pattern = text == "random" ? 1 : 0;
  return {};
}

std::string applyBackground(Invocation& invocation, const std::string& text) {
  std::string names;
  for (std::size_t i = 0; i < std::size(kNamedBackgrounds); ++i) {
    if (text == kNamedBackgrounds[i].name) {
      invocation.overrides.background = kNamedBackgrounds[i].colour;
      return {};
    }
    if (i > 0) names += i + 1 == std::size(kNamedBackgrounds) ? " or " : ", ";
    names += kNamedBackgrounds[i].name;
  }
  return "--background needs " + names + ", got " + quoted(text);
}

std::string applyComments(Invocation& invocation, const std::string&) {
  invocation.overrides.showComments = 1;
  return {};
}

std::string applyNoComments(Invocation& invocation, const std::string&) {
  invocation.overrides.showComments = 0;
  return {};
}

std::string applyScale(Invocation& invocation, const std::string& text) {
  if (text == "auto") {
    invocation.scale = 0;
    return {};
  }
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '4') {
    invocation.scale = text[0] - '0';
    return {};
  }
  return "--scale needs auto, 1, 2, 3 or 4, got " + quoted(text);
}

std::string applyX11(Invocation& invocation, const std::string&) {
  invocation.displaySystem = DisplaySystem::X11;
  return {};
}

std::string applyWayland(Invocation& invocation, const std::string&) {
  invocation.displaySystem = DisplaySystem::Wayland;
  return {};
}

// ---- The options.

using ModeSet = std::uint32_t;
constexpr ModeSet modeBit(Mode mode) { return ModeSet{1} << static_cast<int>(mode); }

constexpr ModeSet kLiveModes = modeBit(Mode::FullScreen) | modeBit(Mode::Preview) | modeBit(Mode::Root) |
                               modeBit(Mode::WindowId) | modeBit(Mode::Window);
constexpr ModeSet kHeadlessModes = modeBit(Mode::Render) | modeBit(Mode::Gallery) | modeBit(Mode::Record);
// The modes that run the scene, and so read the settings.
constexpr ModeSet kSceneModes = kLiveModes | modeBit(Mode::Render) | modeBit(Mode::Record);
constexpr ModeSet kEveryMode = kLiveModes | kHeadlessModes | modeBit(Mode::Configure) | modeBit(Mode::Password);
// The modes that can run on either window system: those that make their own
// window. The others draw into a window that X11 names.
constexpr ModeSet kOwnWindowModes = modeBit(Mode::FullScreen) | modeBit(Mode::Window) | modeBit(Mode::Configure);
constexpr ModeSet kX11Modes = kLiveModes | modeBit(Mode::Configure);

// Long options are written "--name" or "-name"; switches "-X" or "/X" with
// X one letter of either case, optionally followed by ":" and an id.
enum class Spelling { Long, Switch };

enum class Value {
  None,
  Next,            // the next word, whatever it is
  Window,          // after ":", else the next word
  OptionalWindow,  // after ":", else the next word unless that is an option
};

// Marks an option that chooses no mode but modifies one.
constexpr Mode kModifier = Mode::Error;

struct OptionRule {
  const char* name;
  Spelling spelling;
  Value value;
  Mode selects;        // the mode the option chooses, or kModifier
  ModeSet belongsTo;   // a modifier: the modes it goes with
  Apply apply;
};

constexpr OptionRule kOptions[] = {
    {"s", Spelling::Switch, Value::None, Mode::FullScreen, 0, applyNothing},
    {"c", Spelling::Switch, Value::OptionalWindow, Mode::Configure, 0, applyConfigure},
    {"p", Spelling::Switch, Value::Window, Mode::Preview, 0, applyPreview},
    {"l", Spelling::Switch, Value::Window, Mode::Preview, 0, applyPreview},
    {"a", Spelling::Switch, Value::OptionalWindow, Mode::Password, 0, applyNothing},
    {"root", Spelling::Long, Value::None, Mode::Root, 0, applyNothing},
    {"window-id", Spelling::Long, Value::Next, Mode::WindowId, 0, applyWindowId},
    {"window", Spelling::Long, Value::None, Mode::Window, 0, applyNothing},
    {"render", Spelling::Long, Value::Next, Mode::Render, 0, applyRender},
    {"gallery", Spelling::Long, Value::Next, Mode::Gallery, 0, applyGallery},
    {"record", Spelling::Long, Value::Next, Mode::Record, 0, applyRecord},
    {"help", Spelling::Long, Value::None, Mode::Help, 0, applyNothing},
    {"version", Spelling::Long, Value::None, Mode::Version, 0, applyNothing},
    {"size", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Render) | modeBit(Mode::Record), applySize},
    {"clock", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Render) | modeBit(Mode::Record), applyClock},
    {"fps", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Render), applyFps},
    {"every", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Render), applyEvery},
    {"trace", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Render), applyTrace},
    {"frames", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Render), applyFrames},
    {"seconds", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Record), applySeconds},
    {"order", Spelling::Long, Value::Next, kModifier, kSceneModes, applyOrder},
    {"background", Spelling::Long, Value::Next, kModifier, kSceneModes, applyBackground},
    {"comments", Spelling::Long, Value::None, kModifier, kSceneModes, applyComments},
    {"no-comments", Spelling::Long, Value::None, kModifier, kSceneModes, applyNoComments},
    {"scale", Spelling::Long, Value::Next, kModifier, kEveryMode, applyScale},
    {"x11", Spelling::Long, Value::None, kModifier, kX11Modes, applyX11},
    {"wayland", Spelling::Long, Value::None, kModifier, kOwnWindowModes, applyWayland},
};

// How messages name a mode that no word on the command line chose.
const char* modeName(Mode mode) {
  switch (mode) {
    case Mode::Configure:
      return "the settings dialog";
    case Mode::FullScreen:
      return "/s";
    case Mode::Preview:
      return "/p";
    case Mode::Password:
      return "/a";
    case Mode::Root:
      return "--root";
    case Mode::WindowId:
      return "--window-id";
    case Mode::Window:
      return "--window";
    case Mode::Render:
      return "--render";
    case Mode::Gallery:
      return "--gallery";
    case Mode::Record:
      return "--record";
    default:
      return "";
  }
}

// "--fps goes only with --render", for the message about a modifier in the
// wrong mode.
std::string modesOf(ModeSet modes) {
  std::vector<std::string> names;
  for (int mode = 0; mode < static_cast<int>(Mode::Help); ++mode) {
    if ((modes & modeBit(static_cast<Mode>(mode))) != 0) names.emplace_back(modeName(static_cast<Mode>(mode)));
  }
  std::string text;
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (index > 0) text += index + 1 == names.size() ? " and " : ", ";
    text += names[index];
  }
  return text;
}

// One word of the command line as an option: the rule, the word as it names
// the option (without a value after ":"), and what came after the ":".
struct Word {
  const OptionRule* rule = nullptr;
  std::string shown;
  bool hasSuffix = false;
  std::string suffix;
};

// Reads `text`, a word that starts with "-" or "/". Leaves `word.rule` null
// when it names no option.
Word readWord(const std::string& text) {
  Word word;
  const bool doubleDash = text.starts_with("--");
  if (text.starts_with("-")) {
    const std::string name = text.substr(doubleDash ? 2 : 1);
    for (const OptionRule& rule : kOptions) {
      if (rule.spelling == Spelling::Long && name == rule.name) {
        word.rule = &rule;
        word.shown = std::string("--") + rule.name;
        return word;
      }
    }
  }
  if (doubleDash || text.size() < 2 || (text.size() > 2 && text[2] != ':')) return word;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
  for (const OptionRule& rule : kOptions) {
    if (rule.spelling == Spelling::Switch && letter == rule.name[0]) {
      word.rule = &rule;
      word.shown = text.substr(0, 2);
      word.hasSuffix = text.size() > 2;
      word.suffix = word.hasSuffix ? text.substr(3) : std::string();
      return word;
    }
  }
  return word;
}

std::string unknownWordMessage(const std::string& text) {
  if (text.starts_with("-")) return "unknown option: " + text;
  if (text.starts_with("/")) return "unrecognised switch: " + text;
  return "unrecognised argument: " + text;
}

bool isOptionWord(const std::string& text) { return text.starts_with("-") || text.starts_with("/"); }

// --root with --window-id is how XScreenSaver runs a preview: the id wins.
bool modesAgree(Mode chosen, Mode other) {
  return chosen == other || (chosen == Mode::Root && other == Mode::WindowId) ||
         (chosen == Mode::WindowId && other == Mode::Root);
}

// The Windows reading of the whole command tail: after any spaces, "-" or
// "/", then a letter of any case, then what that mode takes.
Invocation parseSaverSwitch(const std::string& tail) {
  Invocation invocation;
  std::size_t at = tail.find_first_not_of(' ');
  if (at == std::string::npos) return invocation;  // no switch: the dialog without owner
  if (tail[at] != '-' && tail[at] != '/') return failure("unrecognised argument: " + tail.substr(at));
  ++at;
  const char letter = at < tail.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(tail[at]))) : '\0';
  const std::string rest = at < tail.size() ? tail.substr(at + 1) : std::string();
  const std::size_t first = rest.find_first_not_of(" :");
  const std::size_t last = rest.find_last_not_of(' ');
  const std::string window = first == std::string::npos ? std::string() : rest.substr(first, last - first + 1);
  switch (letter) {
    case 'c':
      applyConfigure(invocation, window);
      return invocation;
    case 's':
      invocation.mode = Mode::FullScreen;
      return invocation;
    case 'p':
    case 'l': {
      invocation.mode = Mode::Preview;
      const std::string error = applyPreview(invocation, window);
      return error.empty() ? invocation : failure(error);
    }
    case 'a':
      invocation.mode = Mode::Password;
      return invocation;
    default:
      return failure("unrecognised switch: " + tail.substr(at - 1));
  }
}

// The span of the simulated clock a headless run covers, in seconds.
std::int64_t clockSpan(const Invocation& invocation) {
  if (invocation.mode == Mode::Record) return invocation.recordSeconds;
  return invocation.render.frames / invocation.render.framesPerSecond;
}

}  // namespace

Invocation parseCommandLine(const std::vector<std::string>& arguments, const char* screensaverWindow,
                            SwitchRule rule) {
  if (rule == SwitchRule::Windows && (arguments.empty() || !arguments[0].starts_with("--"))) {
    std::string tail;
    for (const std::string& argument : arguments) tail += (tail.empty() ? "" : " ") + argument;
    return parseSaverSwitch(tail);
  }

  Invocation invocation;
  const OptionRule* modeRule = nullptr;
  std::string modeWord;
  std::vector<Word> modifiers;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& text = arguments[index];
    Word word = isOptionWord(text) ? readWord(text) : Word{};
    if (word.rule == nullptr) return failure(unknownWordMessage(text));
    const bool nextExists = index + 1 < arguments.size();
    std::string value = word.suffix;
    switch (word.rule->value) {
      case Value::None:
        break;
      case Value::Next:
        if (nextExists) value = arguments[++index];
        break;
      case Value::Window:
        if (!word.hasSuffix && nextExists) value = arguments[++index];
        break;
      case Value::OptionalWindow:
        if (!word.hasSuffix && nextExists && !isOptionWord(arguments[index + 1])) value = arguments[++index];
        break;
    }
    const Mode selects = word.rule->selects;
    if (selects == Mode::Help || selects == Mode::Version) {
      Invocation request;
      request.mode = selects;
      return request;
    }
    const std::string error = word.rule->apply(invocation, value);
    if (!error.empty()) return failure(error);
    if (selects == kModifier) {
      modifiers.push_back(std::move(word));
      continue;
    }
    if (modeRule != nullptr && !modesAgree(modeRule->selects, selects)) {
      return failure(modeWord + " cannot be used with " + word.shown);
    }
    if (modeRule == nullptr || selects != Mode::Root) {
      modeRule = word.rule;
      modeWord = word.shown;
    }
  }

  invocation.mode = modeRule != nullptr ? modeRule->selects : Mode::Configure;
  const std::string chosen = modeRule != nullptr ? modeWord : modeName(Mode::Configure);
  bool sizeGiven = false;
  bool scaleGiven = false;
  for (const Word& word : modifiers) {
    if ((word.rule->belongsTo & modeBit(invocation.mode)) == 0) {
      return failure(word.shown + " cannot be used with " + chosen + "; it goes with " +
                     modesOf(word.rule->belongsTo));
    }
    sizeGiven = sizeGiven || word.rule->apply == applySize;
    scaleGiven = scaleGiven || word.rule->apply == applyScale;
  }
  if (invocation.displaySystem == DisplaySystem::Wayland && invocation.ownerWindow != 0) {
    return failure("--wayland cannot be used with " + chosen + ":WINDOW, whose owner is an X11 window");
  }
  if ((modeBit(invocation.mode) & kHeadlessModes) != 0 && !scaleGiven) invocation.scale = 1;
  if (invocation.mode == Mode::Record && !sizeGiven) {
    invocation.render.width = kRecordWidth;
    invocation.render.height = kRecordHeight;
  }
  if (invocation.render.clockGiven) {
    constexpr std::int64_t kLatest = std::numeric_limits<std::time_t>::max();
    if (invocation.render.clock > kLatest - clockSpan(invocation)) {
      return failure("--clock " + std::to_string(invocation.render.clock) +
                     " is too late: the run would end after the last time this system counts, " +
                     std::to_string(kLatest));
    }
  }
  if (invocation.mode == Mode::Root && screensaverWindow != nullptr && *screensaverWindow != '\0' &&
      !readWindowId(screensaverWindow, invocation.targetWindow)) {
    return failure(std::string("XSCREENSAVER_WINDOW is not a window id: ") + screensaverWindow);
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
         "  --size WxH        at most 16384 a side and 67108864 pixels (64 Mi) in all\n"
         "  --order random|turn, --background black|red|green|purple|blue|random,\n"
         "  --comments, --no-comments\n"
         "                    override the settings file for this run\n"
         "  --scale auto|1|2|3|4\n"
         "                    screen pixels to a pixel of the scene (live: auto, else 1)\n"
         "  --x11, --wayland  use this window system (/s, --window, the dialog; --x11\n"
         "                    also --root, --window-id and /p)\n"
         "  --help, --version\n";
}
