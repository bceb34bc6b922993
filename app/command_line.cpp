#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <limits>

#include "app/command_words.h"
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

// Reads the target window's id and keeps it as written, for messages.
bool readTargetWindow(const std::string& text, Invocation& invocation) {
  if (!readWindowId(text, invocation.targetWindow)) return false;
  invocation.targetWindowText = text;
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

// What the reading of a command line has gathered so far: the invocation and
// the options whose absence a later stage fills with a default.
struct Reading {
  Invocation invocation;
  bool sizeGiven = false;
  bool scaleGiven = false;
};

// ---- What each option does with its value; an empty result means it was
// ---- understood.

using Apply = std::string (*)(Reading&, const std::string& value);

std::string applyNothing(Reading&, const std::string&) { return {}; }

std::string applyConfigure(Reading& reading, const std::string& owner) {
  // /c with no usable owner belongs to the active window.
  if (!readWindowId(owner, reading.invocation.ownerWindow)) reading.invocation.ownerFromActive = true;
  return {};
}

std::string applyPreview(Reading& reading, const std::string& window) {
  if (readTargetWindow(window, reading.invocation)) return {};
  return "a preview needs the id of an existing window (decimal or 0x hex), got " + quoted(window);
}

std::string applyWindowId(Reading& reading, const std::string& window) {
  if (readTargetWindow(window, reading.invocation)) return {};
  return "--window-id needs a window id (decimal or 0x hex), got " + quoted(window);
}

std::string applyRender(Reading& reading, const std::string& text) {
  if (readCount(text, std::numeric_limits<long>::max(), reading.invocation.render.frames)) return {};
  return "--render needs a frame count of 0 or more, got " + quoted(text);
}

std::string applyGallery(Reading& reading, const std::string& folder) {
  reading.invocation.galleryFolder = folder;
  return folder.empty() ? "--gallery needs a folder name" : "";
}

std::string applyRecord(Reading& reading, const std::string& path) {
  reading.invocation.recordPath = path;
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

std::string applySize(Reading& reading, const std::string& text) {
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
  reading.invocation.render.screen.width = static_cast<int>(width);
  reading.invocation.render.screen.height = static_cast<int>(height);
  reading.sizeGiven = true;
  return {};
}

std::string applyClock(Reading& reading, const std::string& text) {
  RenderOptions& render = reading.invocation.render;
  if (!readCount(text, std::numeric_limits<std::int64_t>::max(), render.screen.clock)) {
    return "--clock needs a time in whole seconds, got " + quoted(text);
  }
  render.screen.clockGiven = true;
  return {};
}

std::string applyFps(Reading& reading, const std::string& text) {
  RenderOptions& render = reading.invocation.render;
  if (readCount(text, 1000, render.screen.framesPerSecond) && render.screen.framesPerSecond > 0) return {};
  return "--fps needs a whole number of frames per second from 1 to 1000, got " + quoted(text);
}

std::string applyEvery(Reading& reading, const std::string& text) {
  RenderOptions& render = reading.invocation.render;
  if (readCount(text, std::numeric_limits<int>::max(), render.every) && render.every > 0) return {};
  return "--every needs a whole number above 0, got " + quoted(text);
}

std::string applyTrace(Reading& reading, const std::string& path) {
  reading.invocation.render.tracePath = path;
  return path.empty() ? "--trace needs a file name" : "";
}

std::string applyFrames(Reading& reading, const std::string& folder) {
  reading.invocation.render.framesFolder = folder;
  return folder.empty() ? "--frames needs a folder name" : "";
}

std::string applySeconds(Reading& reading, const std::string& text) {
  int& seconds = reading.invocation.recordSeconds;
  if (readCount(text, 3600, seconds) && seconds > 0) return {};
  return "--seconds needs a whole number of seconds from 1 to 3600, got " + quoted(text);
}

std::string applyOrder(Reading& reading, const std::string& text) {
  if (text != "random" && text != "turn") return "--order needs \"random\" or \"turn\", got " + quoted(text);
  reading.invocation.overrides.pattern = text == "random" ? 1 : 0;
  return {};
}

std::string applyBackground(Reading& reading, const std::string& text) {
  std::string names;
  for (std::size_t i = 0; i < std::size(kNamedBackgrounds); ++i) {
    if (text == kNamedBackgrounds[i].name) {
      reading.invocation.overrides.background = kNamedBackgrounds[i].colour;
      return {};
    }
    if (i > 0) names += i + 1 == std::size(kNamedBackgrounds) ? " or " : ", ";
    names += kNamedBackgrounds[i].name;
  }
  return "--background needs " + names + ", got " + quoted(text);
}

std::string applyComments(Reading& reading, const std::string&) {
  reading.invocation.overrides.showComments = 1;
  return {};
}

std::string applyNoComments(Reading& reading, const std::string&) {
  reading.invocation.overrides.showComments = 0;
  return {};
}

std::string applyScale(Reading& reading, const std::string& text) {
  reading.scaleGiven = true;
  if (text == "auto") {
    reading.invocation.scale = 0;
    return {};
  }
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '4') {
    reading.invocation.scale = text[0] - '0';
    return {};
  }
  return "--scale needs auto, 1, 2, 3 or 4, got " + quoted(text);
}

// One window system at a time: the second of --x11 and --wayland is refused
// rather than quietly winning.
std::string applyDisplaySystem(Reading& reading, DisplaySystem system) {
  DisplaySystem& chosen = reading.invocation.displaySystem;
  if (chosen != DisplaySystem::Automatic && chosen != system) return "--x11 cannot be used with --wayland";
  chosen = system;
  return {};
}

std::string applyX11(Reading& reading, const std::string&) { return applyDisplaySystem(reading, DisplaySystem::X11); }

std::string applyWayland(Reading& reading, const std::string&) {
  return applyDisplaySystem(reading, DisplaySystem::Wayland);
}

// A day at most: the longest timeout every desktop's idle signal takes.
constexpr int kLongestIdle = 86400;

std::string applyIdle(Reading& reading, const std::string& text) {
  Invocation& invocation = reading.invocation;
  if (readCount(text, kLongestIdle, invocation.idleSeconds) && invocation.idleSeconds > 0) return {};
  return "--idle needs a whole number of seconds from 1 to " + std::to_string(kLongestIdle) + ", got " + quoted(text);
}

std::string applyLock(Reading& reading, const std::string&) {
  reading.invocation.lockAfterSaver = true;
  return {};
}

std::string applyLockCommand(Reading& reading, const std::string& text) {
  std::string error;
  if (splitCommandWords(text, reading.invocation.lockCommand, error)) return {};
  return "--lock-command needs a command such as \"swaylock\": " + error + " in " + quoted(text);
}

// ---- The options.

using ModeSet = std::uint32_t;
constexpr ModeSet modeBit(Mode mode) { return ModeSet{1} << static_cast<int>(mode); }

constexpr ModeSet kLiveModes = modeBit(Mode::FullScreen) | modeBit(Mode::Preview) | modeBit(Mode::Root) |
                               modeBit(Mode::WindowId) | modeBit(Mode::Window);
constexpr ModeSet kHeadlessModes = modeBit(Mode::Render) | modeBit(Mode::Gallery) | modeBit(Mode::Record);
// The modes that run the scene, and so read the settings; the idle watcher
// hands these options and the next ones on to the saver it starts.
constexpr ModeSet kSceneModes = kLiveModes | modeBit(Mode::Render) | modeBit(Mode::Record) | modeBit(Mode::Idle);
// The modes that draw the scene at some scale.
constexpr ModeSet kScaledModes = kLiveModes | kHeadlessModes | modeBit(Mode::Idle);
// The modes that can run on either window system: those that make their own
// window. The others draw into a window that X11 names.
constexpr ModeSet kOwnWindowModes =
    modeBit(Mode::FullScreen) | modeBit(Mode::Window) | modeBit(Mode::Configure) | modeBit(Mode::Idle);
constexpr ModeSet kX11Modes = kLiveModes | modeBit(Mode::Configure) | modeBit(Mode::Idle);
constexpr ModeSet kRenderModes = modeBit(Mode::Render) | modeBit(Mode::Record);

// How an option is written. Long: "--name" or "-name". Switch: "-X" or "/X"
// with X one letter of either case, optionally followed by ":" and an id.
// Letter: "-X" exactly, a short form of a long option.
enum class Spelling { Long, Switch, Letter };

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
  Mode selects;       // the mode the option chooses, or kModifier
  ModeSet belongsTo;  // a modifier: the modes it goes with
  Apply apply;
  const char* valueName;  // what --help calls the value, or nullptr
  // What --help says of it; nullptr for another spelling of the row above,
  // which --help names in the same line.
  const char* help;
};

constexpr OptionRule kOptions[] = {
    {"c", Spelling::Switch, Value::OptionalWindow, Mode::Configure, 0, applyConfigure, "WINDOW",
     "open the settings dialog over WINDOW (or the active window)"},
    {"s", Spelling::Switch, Value::None, Mode::FullScreen, 0, applyNothing, nullptr,
     "run full screen; a key, a click or a mouse move ends it"},
    {"p", Spelling::Switch, Value::Window, Mode::Preview, 0, applyPreview, "WINDOW",
     "run as a preview inside the X11 window WINDOW"},
    {"l", Spelling::Switch, Value::Window, Mode::Preview, 0, applyPreview, "WINDOW", nullptr},
    {"a", Spelling::Switch, Value::OptionalWindow, Mode::Password, 0, applyNothing, "WINDOW",
     "change the password: there is none, so this does nothing"},
    {"root", Spelling::Long, Value::None, Mode::Root, 0, applyNothing, nullptr,
     "draw on $XSCREENSAVER_WINDOW, or on the root window"},
    {"window-id", Spelling::Long, Value::Next, Mode::WindowId, 0, applyWindowId, "ID",
     "draw on the window ID (decimal or 0x hex)"},
    {"window", Spelling::Long, Value::None, Mode::Window, 0, applyNothing, nullptr, "run in an ordinary window"},
    {"render", Spelling::Long, Value::Next, Mode::Render, 0, applyRender, "N", "compute N frames headless"},
    {"gallery", Spelling::Long, Value::Next, Mode::Gallery, 0, applyGallery, "DIR",
     "write every picture as DIR/emoji-NN.png and DIR/gallery.png"},
    {"record", Spelling::Long, Value::Next, Mode::Record, 0, applyRecord, "FILE.gif",
     "record the saver as an animated GIF"},
    {"idle", Spelling::Long, Value::Next, Mode::Idle, 0, applyIdle, "SECONDS",
     "run /s after SECONDS without input, again after each idle period, never while the session is locked"},
    {"h", Spelling::Letter, Value::None, Mode::Help, 0, applyNothing, nullptr, "show this text"},
    {"help", Spelling::Long, Value::None, Mode::Help, 0, applyNothing, nullptr, nullptr},
    {"version", Spelling::Long, Value::None, Mode::Version, 0, applyNothing, nullptr, "show the version"},
    {"size", Spelling::Long, Value::Next, kModifier, kRenderModes, applySize, "WxH",
     "the screen's size (1024x768, a recording 640x480), at most 16384 a side and 67108864 pixels (64 Mi) in all"},
    {"clock", Spelling::Long, Value::Next, kModifier, kRenderModes, applyClock, "T0",
     "the time of the first frame, in seconds since 1970 (now)"},
    {"fps", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Render), applyFps, "F",
     "frames per second of the simulated clock (11)"},
    {"trace", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Render), applyTrace, "FILE",
     "write what each frame shows as JSON Lines"},
    {"frames", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Render), applyFrames, "DIR",
     "write frames as PNG files into DIR"},
    {"every", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Render), applyEvery, "K",
     "with --frames, write every K-th frame (1)"},
    {"seconds", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Record), applySeconds, "S",
     "the length of the recording (10)"},
    {"order", Spelling::Long, Value::Next, kModifier, kSceneModes, applyOrder, "random|turn",
     "the order of the pictures, for this run only"},
    {"background", Spelling::Long, Value::Next, kModifier, kSceneModes, applyBackground,
     "black|red|green|purple|blue|random", "the background colour, for this run only"},
    {"comments", Spelling::Long, Value::None, kModifier, kSceneModes, applyComments, nullptr,
     "show or hide the pictures' comments, for this run only"},
    {"no-comments", Spelling::Long, Value::None, kModifier, kSceneModes, applyNoComments, nullptr, nullptr},
    {"scale", Spelling::Long, Value::Next, kModifier, kScaledModes, applyScale, "auto|1|2|3|4",
     "screen pixels to a pixel of the scene (live: auto, else 1)"},
    {"x11", Spelling::Long, Value::None, kModifier, kX11Modes, applyX11, nullptr, "use X11"},
    {"wayland", Spelling::Long, Value::None, kModifier, kOwnWindowModes, applyWayland, nullptr, "use Wayland"},
    {"lock", Spelling::Long, Value::None, kModifier, modeBit(Mode::Idle), applyLock, nullptr,
     "lock the session through logind when the saver ends"},
    {"lock-command", Spelling::Long, Value::Next, kModifier, modeBit(Mode::Idle), applyLockCommand, "COMMAND",
     "run COMMAND (its words, without a shell) to lock the session when the saver ends"},
};

// How --help and the messages write an option, without its value.
std::string spelled(const OptionRule& rule) {
  switch (rule.spelling) {
    case Spelling::Long:
      return std::string("--") + rule.name;
    case Spelling::Switch:
      return std::string("/") + rule.name;
    case Spelling::Letter:
      return std::string("-") + rule.name;
  }
  return rule.name;
}

// How messages name a mode that no word on the command line chose: by the
// first option that chooses it.
std::string modeName(Mode mode) {
  if (mode == Mode::Configure) return "the settings dialog";
  for (const OptionRule& rule : kOptions) {
    if (rule.selects == mode) return spelled(rule);
  }
  return {};
}

// "--fps goes only with --render", for the message about a modifier in the
// wrong mode.
std::string modesOf(ModeSet modes) {
  std::vector<std::string> names;
  for (int mode = 0; mode < static_cast<int>(Mode::Help); ++mode) {
    if ((modes & modeBit(static_cast<Mode>(mode))) != 0) names.push_back(modeName(static_cast<Mode>(mode)));
  }
  std::string text;
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (index > 0) text += index + 1 == names.size() ? " and " : ", ";
    text += names[index];
  }
  return text;
}

// One word of the command line as an option: the rule, the word as it names
// the option (without a value after ":"), and its value.
struct Word {
  const OptionRule* rule = nullptr;
  std::string shown;
  bool hasSuffix = false;
  std::string value;
};

// Reads `text`, a word that starts with "-" or "/". Leaves `word.rule` null
// when it names no option.
Word readWord(const std::string& text) {
  Word word;
  const bool doubleDash = text.starts_with("--");
  if (text.starts_with("-")) {
    const std::string name = text.substr(doubleDash ? 2 : 1);
    for (const OptionRule& rule : kOptions) {
      const bool spelledSo = rule.spelling == Spelling::Long || (rule.spelling == Spelling::Letter && !doubleDash);
      if (spelledSo && name == rule.name) {
        word.rule = &rule;
        word.shown = spelled(rule);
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
      word.value = word.hasSuffix ? text.substr(3) : std::string();
      return word;
    }
  }
  return word;
}

// The number of single-letter changes, insertions, deletions and swaps of
// neighbours that turn one name into the other.
std::size_t editDistance(const std::string& from, const std::string& to) {
  std::vector<std::vector<std::size_t>> cost(from.size() + 1, std::vector<std::size_t>(to.size() + 1));
  for (std::size_t i = 0; i <= from.size(); ++i) cost[i][0] = i;
  for (std::size_t j = 0; j <= to.size(); ++j) cost[0][j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t change = from[i - 1] == to[j - 1] ? 0 : 1;
      cost[i][j] = std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1, cost[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        cost[i][j] = std::min(cost[i][j], cost[i - 2][j - 2] + 1);
      }
    }
  }
  return cost[from.size()][to.size()];
}

// The long option a mistyped name most likely meant: one slip away, two for
// a long name; none when nothing is that close.
const OptionRule* nearestOption(const std::string& name) {
  if (name.size() < 2) return nullptr;
  const std::size_t allowed = name.size() >= 8 ? 2 : 1;
  const OptionRule* nearest = nullptr;
  std::size_t best = allowed + 1;
  for (const OptionRule& rule : kOptions) {
    if (rule.spelling != Spelling::Long) continue;
    const std::size_t distance = editDistance(name, rule.name);
    if (distance < best) {
      best = distance;
      nearest = &rule;
    }
  }
  return nearest;
}

std::string unknownWordMessage(const std::string& text) {
  std::string message;
  if (text.starts_with("-")) {
    message = "unknown option: " + text;
    const OptionRule* nearest = nearestOption(text.substr(text.starts_with("--") ? 2 : 1));
    if (nearest != nullptr) message += " (did you mean " + spelled(*nearest) + "?)";
  } else if (text.starts_with("/")) {
    message = "unrecognised switch: " + text;
  } else {
    message = "unrecognised argument: " + text;
  }
  return message + "; see tazuneko --help";
}

bool isOptionWord(const std::string& text) { return text.starts_with("-") || text.starts_with("/"); }

// --root with --window-id is how XScreenSaver runs a preview: the id wins.
bool modesAgree(Mode chosen, Mode other) {
  return chosen == other || (chosen == Mode::Root && other == Mode::WindowId) ||
         (chosen == Mode::WindowId && other == Mode::Root);
}

// ---- The stages of reading a command line. Each returns an error message,
// ---- empty when the stage went through.

// The words: each one an option with its value. A request for the help or
// the version ends the reading there, whatever follows.
std::string readWords(const std::vector<std::string>& arguments, std::vector<Word>& words) {
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& text = arguments[index];
    Word word = isOptionWord(text) ? readWord(text) : Word{};
    if (word.rule == nullptr) return unknownWordMessage(text);
    const bool nextExists = index + 1 < arguments.size();
    switch (word.rule->value) {
      case Value::None:
        break;
      case Value::Next:
        if (nextExists) word.value = arguments[++index];
        break;
      case Value::Window:
        if (!word.hasSuffix && nextExists) word.value = arguments[++index];
        break;
      case Value::OptionalWindow:
        if (!word.hasSuffix && nextExists && !isOptionWord(arguments[index + 1])) word.value = arguments[++index];
        break;
    }
    const Mode selects = word.rule->selects;
    words.push_back(std::move(word));
    if (selects == Mode::Help || selects == Mode::Version) break;
  }
  return {};
}

// The mode: the words that choose one must agree on it; no such word is the
// settings dialog. `chosen` is how messages name it.
std::string readMode(const std::vector<Word>& words, Reading& reading, std::string& chosen) {
  const Word* modeWord = nullptr;
  for (const Word& word : words) {
    const Mode selects = word.rule->selects;
    if (selects == kModifier) continue;
    if (modeWord != nullptr && !modesAgree(modeWord->rule->selects, selects)) {
      return modeWord->shown + " cannot be used with " + word.shown;
    }
    if (modeWord == nullptr || selects != Mode::Root) modeWord = &word;
  }
  reading.invocation.mode = modeWord != nullptr ? modeWord->rule->selects : Mode::Configure;
  chosen = modeWord != nullptr ? modeWord->shown : modeName(Mode::Configure);
  for (const Word& word : words) {
    if (word.rule->selects == kModifier) continue;
    const std::string error = word.rule->apply(reading, word.value);
    if (!error.empty()) return error;
  }
  return {};
}

// The options of the mode, in the order given: each must go with it.
std::string readModeOptions(const std::vector<Word>& words, Reading& reading, const std::string& chosen) {
  const ModeSet mode = modeBit(reading.invocation.mode);
  for (const Word& word : words) {
    if (word.rule->selects != kModifier) continue;
    if ((word.rule->belongsTo & mode) == 0) {
      return word.shown + " cannot be used with " + chosen + "; it goes with " + modesOf(word.rule->belongsTo);
    }
    const std::string error = word.rule->apply(reading, word.value);
    if (!error.empty()) return error;
  }
  return {};
}

// The span of the simulated clock a headless run covers, in seconds.
std::int64_t clockSpan(const Invocation& invocation) {
  if (invocation.mode == Mode::Record) return invocation.recordSeconds;
  return invocation.render.frames / invocation.render.screen.framesPerSecond;
}

// The defaults of what was not given, and the checks that need the whole
// command line.
std::string fillDefaults(Reading& reading, const std::string& chosen, const char* screensaverWindow) {
  Invocation& invocation = reading.invocation;
  if (invocation.displaySystem == DisplaySystem::Wayland && invocation.ownerWindow != 0) {
    return "--wayland cannot be used with " + chosen + ":WINDOW, whose owner is an X11 window";
  }
  if ((modeBit(invocation.mode) & kHeadlessModes) != 0 && !reading.scaleGiven) invocation.scale = 1;
  if (invocation.mode == Mode::Record && !reading.sizeGiven) {
    invocation.render.screen.width = kRecordWidth;
    invocation.render.screen.height = kRecordHeight;
  }
  if (invocation.render.screen.clockGiven) {
    constexpr std::int64_t kLatest = std::numeric_limits<std::time_t>::max();
    if (invocation.render.screen.clock > kLatest - clockSpan(invocation)) {
      return "--clock " + std::to_string(invocation.render.screen.clock) +
             " is too late: the run would end after the last time this system counts, " + std::to_string(kLatest);
    }
  }
  if (invocation.mode == Mode::Root && screensaverWindow != nullptr && *screensaverWindow != '\0' &&
      !readTargetWindow(screensaverWindow, invocation)) {
    return std::string("XSCREENSAVER_WINDOW is not a window id: ") + screensaverWindow;
  }
  return {};
}

// The Windows reading of the whole command tail: after any spaces, "-" or
// "/", then a letter of any case, then what that mode takes.
Invocation parseSaverSwitch(const std::string& tail) {
  Reading reading;
  Invocation& invocation = reading.invocation;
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
      applyConfigure(reading, window);
      return invocation;
    case 's':
      invocation.mode = Mode::FullScreen;
      return invocation;
    case 'p':
    case 'l': {
      invocation.mode = Mode::Preview;
      const std::string error = applyPreview(reading, window);
      return error.empty() ? invocation : failure(error);
    }
    case 'a':
      invocation.mode = Mode::Password;
      return invocation;
    default:
      return failure("unrecognised switch: " + tail.substr(at - 1));
  }
}

// ---- The text of --help, from the options above.

constexpr std::size_t kHelpColumn = 22;
constexpr std::size_t kHelpWidth = 79;

// An option as --help heads its line: every spelling of it, with its value.
std::string helpHeading(const OptionRule& rule) {
  std::string heading = spelled(rule);
  if (rule.valueName == nullptr) return heading;
  if (rule.value == Value::OptionalWindow) return heading + "[:" + rule.valueName + "]";
  return heading + " " + rule.valueName;
}

// `text` broken into lines that start at the help column, the first one
// beside `heading` when the heading leaves room.
std::string helpEntry(const std::string& heading, const std::string& text) {
  std::string entry = "  " + heading;
  std::size_t column = entry.size();
  if (column + 1 >= kHelpColumn) {
    entry += "\n";
    column = 0;
  }
  std::size_t start = 0;
  bool lineHasWords = false;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string nextWord = text.substr(start, end - start);
    if (lineHasWords && column + 1 + nextWord.size() > kHelpWidth) {
      entry += "\n";
      column = 0;
      lineHasWords = false;
    }
    if (!lineHasWords) {
      entry += std::string(kHelpColumn - column, ' ');
      column = kHelpColumn;
    } else {
      entry += ' ';
      ++column;
    }
    entry += nextWord;
    column += nextWord.size();
    lineHasWords = true;
    start = end + 1;
  }
  return entry + "\n";
}

// The entries of the rows that `wanted` picks, each with the spellings that
// follow it.
template <typename Wanted>
std::string helpSection(Wanted wanted) {
  std::string section;
  for (std::size_t index = 0; index < std::size(kOptions); ++index) {
    const OptionRule& rule = kOptions[index];
    if (rule.help == nullptr || !wanted(rule)) continue;
    std::string heading = helpHeading(rule);
    for (std::size_t next = index + 1; next < std::size(kOptions) && kOptions[next].help == nullptr; ++next) {
      heading += ", " + helpHeading(kOptions[next]);
    }
    std::string text = rule.help;
    if (rule.selects == kModifier) text += " (with " + modesOf(rule.belongsTo) + ")";
    section += helpEntry(heading, text);
  }
  return section;
}

std::string buildUsageText() {
  return "usage: tazuneko [MODE] [OPTION]...\n"
         "\n"
         "Modes, one at most; with none, tazuneko opens the settings dialog:\n" +
         helpSection([](const OptionRule& rule) { return rule.selects != kModifier; }) +
         "\n"
         "Options, each with the modes it goes with:\n" +
         helpSection([](const OptionRule& rule) { return rule.selects == kModifier; });
}

}  // namespace

Invocation parseCommandLine(const std::vector<std::string>& arguments, const char* screensaverWindow, SwitchRule rule) {
  if (rule == SwitchRule::Windows && (arguments.empty() || !arguments[0].starts_with("--"))) {
    std::string tail;
    for (const std::string& argument : arguments) tail += (tail.empty() ? "" : " ") + argument;
    return parseSaverSwitch(tail);
  }
  std::vector<Word> words;
  std::string error = readWords(arguments, words);
  if (!error.empty()) return failure(error);
  if (!words.empty() && (words.back().rule->selects == Mode::Help || words.back().rule->selects == Mode::Version)) {
    Invocation request;
    request.mode = words.back().rule->selects;
    return request;
  }
  Reading reading;
  std::string chosen;
  error = readMode(words, reading, chosen);
  if (error.empty()) error = readModeOptions(words, reading, chosen);
  if (error.empty()) error = fillDefaults(reading, chosen, screensaverWindow);
  if (!error.empty()) return failure(error);
  return reading.invocation;
}

const char* usageText() {
  static const std::string text = buildUsageText();
  return text.c_str();
}
