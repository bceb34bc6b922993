// Runs the saver window procedure headless for a long stretch of simulated
// time (11 frames a second) and checks the scene after every timer tick and
// every frame: free tiles on the border, picture tiles in the states of their
// phase, the wobble and the colours in range, every stage of a picture ending
// within its bound, the unused tiles untouched, and every drawing object
// released at the end.
//
//   tazuneko_soak [--frames N] [--size WxH]... [--mode ORDER-COLOUR-COMMENTS]... [--clock T0]
//
// ORDER is random or turn, COLOUR fixed or random, COMMENTS on or off; with
// no --mode every one of the eight is run, and with no --size 320x240 and
// 640x480. Prints one line of figures per run; exits 1 at the first fault.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "config/named_colours.h"
#include "config/run_overrides.h"
#include "hosts/headless/offscreen_window.h"
#include "hosts/qt_text/text_renderer.h"
#include "saver/emoji_layouts.h"
#include "saver/saver.h"

using enum TileState;
using enum ShowPhase;

namespace {

constexpr int kFramesPerSecond = 11;
constexpr Colour kFixedColour{255, 0, 255};
// A picture is chosen with one chance in two per clock second; a wait of
// this many seconds would take a fault, not bad luck.
constexpr long kIdleSecondsBound = 64;

// One combination of the three settings. name() builds the text that parseMode compares with and
// that the report prints, so {true, false, true} is "random-fixed-on" in both places.
struct Mode {
  bool randomOrder;
  bool randomColour;
  bool comments;
  std::string name() const {
    return std::string(randomOrder ? "random" : "turn") + (randomColour ? "-random" : "-fixed") +
           (comments ? "-on" : "-off");
  }
};

// Counts for one run, the longest ones measured in frames. Pictures, gathering and burst are
// recorded only when a picture ends, so one cut off by the end of the run adds nothing to them;
// the idle figure grows while the wait is still going on.
struct Figures {
  long frames = 0;
  long pictures = 0;
  long longestIdle = 0;
  long longestGathering = 0;
  long longestScattering = 0;
};

// Watches one saver window; every check that fails prints what and where and
// ends the program.
class Checker {
 public:
  Checker(const std::string& run, int width, int height, const Mode& mode)
      : run_(run), width_(width), height_(height), mode_(mode) {
    // Finds the smallest k from 1 up with 10 * k above limit. A limit of 120 stops at k = 13 and
    // gives 22 frames; a limit below 10, negative ones included, leaves k at 1 and gives 10.
    const int limit = height / 2 - 5 * kTileSize;
    int k = 1;
    while (10 * k <= limit) ++k;
    assembledFrames_ = k + 9;
    // Both bounds grow with the longer side: 320x240 gives 33 for the gathering and 65 for the
    // burst, 640x480 gives 65 and 129.
    const int longest = width > height ? width : height;
    gatheringBound_ = longest / 10 + 1;
    scatteringBound_ = longest / 5 + 1;
  }

  void afterCreate(const SaverScene& scene) {
    // The starting states have to be stored before checkTiles runs, because it compares each tile
    // with its previous state and would otherwise judge the first look against the array's zero
    // value.
    for (int tile = 0; tile < kPoolSize; ++tile) previousState_[tile] = scene.tiles.state[tile];
    checkTiles(scene);
    checkWobble(scene);
    checkColours(scene);
  }

  void afterTick(const SaverScene& scene) { checkWobble(scene); }

  void afterFrame(const SaverScene& scene) {
    ++figures_.frames;
    checkTiles(scene);
    checkWobble(scene);
    checkColours(scene);
    checkProgress(scene);
  }

  const Figures& figures() const { return figures_; }

  // Exits at once with status 1, so the first fault is the only one printed. The frame number is
  // the count of painted frames, which is still 0 for a fault found right after creation.
  [[noreturn]] void fail(const char* what, long detail = 0) const {
    std::fprintf(stderr, "soak %s: frame %ld: %s (%ld)\n", run_.c_str(), figures_.frames, what, detail);
    std::exit(1);
  }

 private:
  // The tile's top left corner must lie on the rectangle it can reach while wholly on screen,
  // hence the kTileSize taken off the right and bottom. The range tests refuse a point such as x
  // == 0 with y below the bottom edge.
  bool onBorder(int x, int y) const {
    const int right = width_ - kTileSize;
    const int bottom = height_ - kTileSize;
    return (x == 0 || y == 0 || x == right || y == bottom) && x >= 0 && x <= right && y >= 0 && y <= bottom;
  }

  void checkTiles(const SaverScene& scene) {
    // With no picture showing, every entry stays false, so each active tile is then required to be
    // Free and on the border. A negative layout cell holds no tile and is skipped.
    bool inPicture[kPoolSize] = {};
    if (scene.currentEmoji >= 0) {
      for (int row = 0; row < kLayoutRows; ++row) {
        for (int column = 0; column < kLayoutColumns; ++column) {
          const int tile = layoutCell(scene.currentEmoji, row, column);
          if (tile >= 0) inPicture[tile] = true;
        }
      }
    }
    for (int tile = 0; tile < kPoolSize; ++tile) {
      const int x = scene.tiles.x[tile];
      const int y = scene.tiles.y[tile];
      const TileState state = scene.tiles.state[tile];
      if (tile >= kActiveTiles) {
        // Unused tiles must keep -1 for position and glyph and stay Free. They skip the checks
        // below, so their previous state is never needed again.
        if (x != -1 || y != -1 || state != Free || scene.tiles.glyph[tile] != -1) fail("an unused tile changed", tile);
        continue;
      }
      if (state == Free && !onBorder(x, y)) fail("a free tile is off the border", tile);
      if (!inPicture[tile] && state != Free) fail("a tile outside the picture is not free", tile);
      if (inPicture[tile]) {
        // Before the burst, every tile of the picture must already be Claimed or Placed; during
        // it, only Placed or Free will do, as tiles are let go one after another or together.
        const bool scattering = scene.phase == Scattering;
        if (!scattering && state != Claimed && state != Placed) fail("a picture tile is free before the burst", tile);
        if (scattering && state == Claimed) fail("a picture tile bursts before it was placed", tile);
      }
      // Free -> Claimed -> Placed -> Free, never another way.
      const TileState before = previousState_[tile];
      // States are compared once per painted frame, so a tile may advance one step at most between
      // two looks: going from Free to Placed within a single frame counts as a fault.
      const bool allowed = before == state || (before == Free && state == Claimed) ||
                           (before == Claimed && state == Placed) || (before == Placed && state == Free);
      if (!allowed) fail("a tile changed state out of order", tile);
      previousState_[tile] = state;
    }
  }

  void checkWobble(const SaverScene& scene) const {
    // Leaves the eight even values from -8 to 6. In C++ the remainder of a negative odd number is
    // -1, so comparing with 0 catches those as well.
    if (scene.bobOffset < -8 || scene.bobOffset > 6 || scene.bobOffset % 2 != 0)
      fail("bobOffset out of range", scene.bobOffset);
    if (scene.bobStep != 2 && scene.bobStep != -2) fail("bobStep is not 2 or -2", scene.bobStep);
  }

  void checkColours(const SaverScene& scene) const {
    const Colour& current = scene.currentColour;
    const Colour& target = scene.targetColour;
    if (!mode_.randomColour) {
      if (!(current == kFixedColour) || !(target == kFixedColour)) fail("the fixed colour changed");
      return;
    }
    // The current colour is held only to the 0 to 255 range, while the target must also pass the
    // stricter test below.
    for (int channel : {current.red, current.green, current.blue, target.red, target.green, target.blue}) {
      if (channel < 0 || channel > 255) fail("a colour channel is out of 0 to 255", channel);
    }
    // A target equal to kRandomBackground is exempt from the three-level test, though its channels
    // have already passed the range test.
    if (!(target == kRandomBackground)) {
      for (int channel : {target.red, target.green, target.blue}) {
        if (channel != 0 && channel != 128 && channel != 255) fail("a target channel is not 0, 128 or 255", channel);
      }
    }
  }

  // Compares this frame with the one before to time each stage. The order matters: counters
  // advance first, a finished picture is then recorded and its counters cleared, and the
  // remembered frame is replaced last.
  void checkProgress(const SaverScene& scene) {
    const bool showing = scene.currentEmoji >= 0;
    // Without a picture the phase is empty and equals no ShowPhase, so a stale scene.phase cannot
    // be counted as a stage.
    const std::optional<ShowPhase> phase = showing ? std::optional(scene.phase) : std::nullopt;
    if (!wasShowing_) {
      // The frame in which a picture appears still counts as idle, since the previous one showed
      // none. The limit is 64 * 11 = 704 frames.
      ++idle_;
      if (idle_ > figures_.longestIdle) figures_.longestIdle = idle_;
      if (idle_ > kIdleSecondsBound * kFramesPerSecond) fail("no picture chosen for too long", idle_);
    } else if (wasPhase_ == Scattering) {
      // Counting starts on the frame after Scattering is first seen and takes in the frame in
      // which the picture disappears.
      ++scattering_;
      if (scattering_ > scatteringBound_) fail("the burst takes too long", scattering_);
    }
    if (showing && phase == Gathering) {
      ++gathering_;
      // One frame beyond the bound is allowed, because the frame that picks the picture is counted
      // too if it ends in Gathering. At 320x240 the 35th frame fails.
      if (gathering_ > gatheringBound_ + 1) fail("the gathering takes too long", gathering_);
    }
    // The frame that moves from Assembled to Scattering belongs to the standing time. Where 10
    // frames are expected, nine end in Assembled and the tenth ends in Scattering.
    if (phase == Assembled || (wasPhase_ == Assembled && phase == Scattering)) ++assembled_;
    if (wasPhase_ == Assembled && phase == Scattering && assembled_ != assembledFrames_) {
      fail("the picture stood for the wrong number of frames", assembled_);
    }
    if (phase == Assembled) checkPlaced(scene);
    if (wasShowing_ && !showing) {
      // Reading wasPhase_ is sound here because it is set together with wasShowing_ and holds a
      // value whenever a picture was showing.
      if (wasPhase_ != Scattering) fail("a picture ended without a burst", static_cast<int>(*wasPhase_));
      ++figures_.pictures;
      if (gathering_ > figures_.longestGathering) figures_.longestGathering = gathering_;
      if (scattering_ > figures_.longestScattering) figures_.longestScattering = scattering_;
      gathering_ = assembled_ = scattering_ = 0;
    }
    if (showing && !wasShowing_) {
      idle_ = 0;
      // In turn, the first picture of a run must be number 0, and the one after kEmojiCount - 1 is
      // 0 again.
      if (!mode_.randomOrder && scene.currentEmoji != expectedInTurn_)
        fail("in turn picked the wrong picture", scene.currentEmoji);
      expectedInTurn_ = (scene.currentEmoji + 1) % kEmojiCount;
    }
    wasShowing_ = showing;
    wasPhase_ = phase;
  }

  void checkPlaced(const SaverScene& scene) const {
    for (int row = 0; row < kLayoutRows; ++row) {
      for (int column = 0; column < kLayoutColumns; ++column) {
        const int tile = layoutCell(scene.currentEmoji, row, column);
        if (tile < 0) continue;
        // Columns are 12 pixels apart and rows 24, measured from the middle of the window. At
        // 320x240, row 0 and column 0 land at (40, 24), and column 1 at (52, 24).
        const int targetX = 12 * column + width_ / 2 - 120;
        const int targetY = 24 * row + height_ / 2 - 96;
        if (scene.tiles.state[tile] != Placed || scene.tiles.x[tile] != targetX || scene.tiles.y[tile] != targetY) {
          fail("an assembled picture has a tile off its cell", tile);
        }
      }
    }
  }

  std::string run_;
  int width_;
  int height_;
  Mode mode_;
  int assembledFrames_ = 0;
  long gatheringBound_ = 0;
  long scatteringBound_ = 0;
  TileState previousState_[kPoolSize] = {};
  bool wasShowing_ = false;
  std::optional<ShowPhase> wasPhase_;
  long idle_ = 0;
  long gathering_ = 0;
  int assembled_ = 0;
  long scattering_ = 0;
  int expectedInTurn_ = 0;
  Figures figures_;
};

void runSoak(long frames, int width, int height, const Mode& mode, std::int64_t startClock) {
  const std::string run = std::to_string(width) + "x" + std::to_string(height) + " " + mode.name();
  SettingsOverrides overrides;
  overrides.pattern = mode.randomOrder ? 1 : 0;
  overrides.background = mode.randomColour ? kRandomBackground : kFixedColour;
  overrides.showComments = mode.comments ? 1 : 0;
  setRunOverrides(overrides);

  // Kept as a copy, so that each run is judged by the difference from its own start and not by
  // totals left from earlier runs.
  const RasterCounters before = rasterCounters();
  const auto start = std::chrono::steady_clock::now();
  Checker checker(run, width, height, mode);
  {
    // The inner block destroys the host before the final count. Its bitmap is the 81st, which
    // WM_DESTROY does not release, so without the block the totals would differ by one.
    SimulatedScreen screen;
    screen.width = width;
    screen.height = height;
    screen.framesPerSecond = kFramesPerSecond;
    OffscreenWindowHost host(screen, startClock);
    Window window{&host, nullptr};
    ScreenSaverProc(&window, WM_CREATE, 0, 0);
    const SaverScene& scene = *sceneOf(&window);
    // The host's own pixels are one bitmap; the glyph set is the other 80.
    if (rasterCounters().bitmapsCreated - before.bitmapsCreated != 81) checker.fail("the glyph set is not 80 bitmaps");
    checker.afterCreate(scene);
    for (long frame = 0; frame < frames; ++frame) {
      // The first frame is painted without a tick, so N frames take N - 1 timer messages.
      if (frame > 0) {
        ScreenSaverProc(&window, WM_TIMER, kFrameTimer, 0);
        checker.afterTick(scene);
      }
      ScreenSaverProc(&window, WM_PAINT, 0, 0);
      checker.afterFrame(scene);
    }
    const long deletedBefore = rasterCounters().bitmapsDeleted;
    ScreenSaverProc(&window, WM_DESTROY, 0, 0);
    if (rasterCounters().bitmapsDeleted - deletedBefore != 80) checker.fail("the glyph set was not released once");
  }
  const RasterCounters& after = rasterCounters();
  // Created and deleted counts are compared for each kind separately, so a surplus in one cannot
  // hide a shortfall in another.
  if (after.bitmapsCreated - before.bitmapsCreated != after.bitmapsDeleted - before.bitmapsDeleted ||
      after.surfacesCreated - before.surfacesCreated != after.surfacesDeleted - before.surfacesDeleted ||
      after.brushesCreated - before.brushesCreated != after.brushesDeleted - before.brushesDeleted) {
    checker.fail("drawing objects were not all released");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Figures& figures = checker.figures();
  std::printf("%s: %ld frames, %ld pictures, longest idle %ld, gathering %ld, burst %ld frames; %.1f s\n", run.c_str(),
              figures.frames, figures.pictures, figures.longestIdle, figures.longestGathering,
              figures.longestScattering, seconds);
  // Flushed after every run, so finished results show up during a long session even when the
  // output goes to a file.
  std::fflush(stdout);
}

bool parseMode(const std::string& text, Mode& mode) {
  for (int index = 0; index < 8; ++index) {
    // Bit 4 selects the order, bit 2 the colour and bit 1 the comments: index 5 is
    // "random-fixed-on". On no match, mode is left as it was.
    const Mode candidate{(index & 4) != 0, (index & 2) != 0, (index & 1) != 0};
    if (candidate.name() == text) {
      mode = candidate;
      return true;
    }
  }
  return false;
}

[[noreturn]] void usage() {
  std::fputs(
      "usage: tazuneko_soak [--frames N] [--size WxH]... [--mode random|turn-fixed|random-on|off]... "
      "[--clock T0]\n",
      stderr);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  // At 11 frames a second, 950400 frames are 86400 seconds, one simulated day per run.
  long frames = 950400;
  std::int64_t clock = 1700000000;
  std::vector<std::pair<int, int>> sizes;
  std::vector<Mode> modes;
  for (int index = 1; index < argc; ++index) {
    const std::string option = argv[index];
    // Every option takes a value, so a last argument standing alone ends in the usage text and
    // exit status 2.
    if (index + 1 >= argc) usage();
    const std::string value = argv[++index];
    if (option == "--frames") {
      frames = std::atol(value.c_str());
    } else if (option == "--clock") {
      clock = std::atoll(value.c_str());
    } else if (option == "--size") {
      int width = 0;
      int height = 0;
      // Both limits are exclusive: a window exactly ten tiles wide or seven tiles high is refused.
      if (std::sscanf(value.c_str(), "%dx%d", &width, &height) != 2 || width <= kTileSize * 10 ||
          height <= kTileSize * 7)
        usage();
      sizes.emplace_back(width, height);
    } else if (option == "--mode") {
      Mode mode{};
      if (!parseMode(value, mode)) usage();
      modes.push_back(mode);
    } else {
      usage();
    }
  }
  if (sizes.empty()) sizes = {{320, 240}, {640, 480}};
  if (modes.empty()) {
    for (int index = 0; index < 8; ++index) modes.push_back({(index & 4) != 0, (index & 2) != 0, (index & 1) != 0});
  }

  // No settings file of the user's may take part: the modes come from the
  // run's overrides, and the folder below holds nothing.
  setenv("XDG_CONFIG_HOME", "/nonexistent/tazuneko-soak", 1);
  // Must be set before the application object is built, since Qt picks its platform plugin during
  // construction.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A count of 1 shows Qt only the program name, not the soak options. Qt keeps a reference to
  // this variable, so it has to outlive the application.
  int qtArgc = 1;
  QGuiApplication application(qtArgc, argv);
  installQtTextRenderer();
  // With the defaults this makes 2 * 8 = 16 runs. A fault exits inside runSoak, so the return
  // below is reached only when all of them passed.
  for (const auto& [width, height] : sizes) {
    for (const Mode& mode : modes) runSoak(frames, width, height, mode, clock);
  }
  return 0;
}
