#include "hosts/live/live_saver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// What the stand-in procedure saw, and what it paints: every frame pixel in
// `frameColour` except pixel (0, 0) in `cornerColour`, with `margin` as the
// background.
struct ProcedureLog {
  std::vector<std::pair<Window*, Message>> messages;
  Pixel frameColour = 0xFF102030u;
  Pixel cornerColour = 0xFF102030u;
  ColourRef margin = colourRef(1, 2, 3);
};
ProcedureLog procedureLog;

LResult standInProcedure(Window* window, Message message, WParam wParam, LParam lParam) {
  procedureLog.messages.emplace_back(window, message);
  switch (message) {
    case WM_PAINT: {
      Surface* surface = beginPaint(window);
      if (Bitmap* frame = surface->selected) {
        const int width = getSystemMetrics(window, SystemMetric::ScreenWidth);
        const int height = getSystemMetrics(window, SystemMetric::ScreenHeight);
        for (int y = 0; y < height; ++y) std::fill_n(frame->pixels + y * frame->width, width, procedureLog.frameColour);
        frame->pixels[0] = procedureLog.cornerColour;
        // Written straight into the pixels: the raster layer is told, as
        // its own calls would tell it.
        markBitmapWritten(*frame, Rect{0, 0, width, height});
      }
      setBackgroundColour(surface, procedureLog.margin);
      endPaint(window, surface);
      return 0;
    }
    case WM_DESTROY:
      postQuitMessage(window, 0);
      return 0;
    default:
      return DefScreenSaverProc(window, message, wParam, lParam);
  }
}

// A window system that keeps one buffer per scene and records what it was
// asked to show.
struct FakeSystem : SaverLoop {
  int endRequests = 0;
  std::vector<int> quits;
  void requestEnd() override { ++endRequests; }
  void quit(int exitCode) override { quits.push_back(exitCode); }
};

struct FakePort : ScenePort {
  // Where the port notes that it stopped: it goes with its scene.
  std::vector<int>* stops = nullptr;
  int number = 0;
  std::vector<Pixel> pixels;
  Bitmap bitmap;
  ShownFrame shown;
  std::vector<std::vector<PixelRect>> presented;
  void setTimer(unsigned, unsigned) override {}
  void killTimer(unsigned) override {}
  void invalidate(bool) override {}
  bool takeErase() override { return false; }
  void stop() override {
    if (stops != nullptr) stops->push_back(number);
  }
  int buffersTaken = 0;
  SceneBuffer takeBuffer(int width, int height) override {
    ++buffersTaken;
    if (bitmap.width != width || bitmap.height != height) {
      pixels.assign(static_cast<std::size_t>(width) * height, 0);
      bitmap = {width, height, pixels.data()};
      shown = {};
    }
    return {&bitmap, &shown};
  }
  void present(const Bitmap&, const std::vector<PixelRect>& changed) override { presented.push_back(changed); }
  // Set, the port enlarges frames itself, and notes what it was asked to
  // show that way.
  bool enlarging = false;
  struct Enlarged {
    std::vector<PixelRect> changed;
    EnlargedView view;
  };
  std::vector<Enlarged> enlarged;
  bool enlargesFrames(int) override { return enlarging; }
  void presentEnlarged(const Bitmap&, const std::vector<PixelRect>& changed, const EnlargedView& view) override {
    enlarged.push_back({changed, view});
  }
};

struct LiveCore : ::testing::Test {
  FakeSystem system;
  LiveSaver saver{system, standInProcedure, nullptr, true};
  std::vector<FakePort*> ports;
  std::vector<int> stops;
  LiveWindow window{saver, [this](LiveScene&) {
                      auto port = std::make_unique<FakePort>();
                      port->stops = &stops;
                      port->number = static_cast<int>(ports.size());
                      ports.push_back(port.get());
                      return port;
                    }};

  void SetUp() override { procedureLog = {}; }
  std::size_t count(Message message) const {
    return static_cast<std::size_t>(std::count_if(procedureLog.messages.begin(), procedureLog.messages.end(),
                                                  [&](const auto& entry) { return entry.second == message; }));
  }
};

const SceneLayout kLeft{{0, 0, 7, 5}, 2, 3, 2};
const SceneLayout kRight{{7, 0, 4, 4}, 1, 4, 4};

TEST_F(LiveCore, KeepsTheScenesThatStayAndQuitsOnlyWhenTheSaverEnds) {
  ASSERT_TRUE(window.applyLayouts({kLeft, kRight}));
  EXPECT_EQ(count(WM_CREATE), 2u);
  EXPECT_FALSE(window.applyLayouts({kLeft, kRight})) << "the same layouts change nothing";

  // The right monitor changes its size; the left one grows by less than a
  // logical pixel and keeps its scene.
  SceneLayout grown = kLeft;
  grown.rect.width = 8;
  ASSERT_TRUE(window.applyLayouts({grown, {{8, 0, 6, 6}, 1, 6, 6}}));
  EXPECT_EQ(count(WM_CREATE), 3u);
  EXPECT_EQ(count(WM_DESTROY), 1u);
  EXPECT_EQ(stops, (std::vector<int>{1})) << "only the changed scene stops";
  EXPECT_EQ(window.scenes().front()->layout(), grown);
  EXPECT_TRUE(system.quits.empty()) << "a scene started anew must not end the saver";

  ASSERT_TRUE(saver.beginEnd());
  window.scenes().front()->deliver(WM_TIMER, 1, 0);
  EXPECT_EQ(count(WM_TIMER), 0u) << "an ending saver's scenes get nothing but WM_DESTROY";
  window.endScenes(false);
  EXPECT_EQ(count(WM_DESTROY), 3u);
  EXPECT_EQ(system.quits, (std::vector<int>{0, 0}));
  EXPECT_EQ(stops, (std::vector<int>{1, 0, 2}));
}

TEST_F(LiveCore, EnlargesOnlyWhatChangedAndFillsTheMarginWithThePaintsBackground) {
  ASSERT_TRUE(window.applyLayouts({kLeft}));
  LiveScene& scene = *window.scenes().front();
  FakePort& port = *ports.front();
  const auto expectBuffer = [&](Pixel corner, Pixel frame, Pixel margin, const char* when) {
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        const Pixel expected = x >= 6 || y >= 4 ? margin : x < 2 && y < 2 ? corner : frame;
        ASSERT_EQ(port.pixels[static_cast<std::size_t>(y) * 7 + x], expected) << when << ": " << x << "," << y;
      }
    }
  };
  scene.deliver(WM_PAINT, 0, 0);
  expectBuffer(0xFF102030u, 0xFF102030u, pixelFromRgb(1, 2, 3), "first frame");
  EXPECT_EQ(port.presented.back(), (std::vector<PixelRect>{{0, 0, 7, 5}}));

  procedureLog.cornerColour = 0xFFFFFFFFu;
  scene.deliver(WM_PAINT, 0, 0);
  expectBuffer(0xFFFFFFFFu, 0xFF102030u, pixelFromRgb(1, 2, 3), "a changed corner");
  EXPECT_EQ(port.presented.back(), (std::vector<PixelRect>{{0, 0, 2, 2}})) << "the changed pixels only";

  procedureLog.margin = colourRef(200, 100, 0);
  scene.deliver(WM_PAINT, 0, 0);
  expectBuffer(0xFFFFFFFFu, 0xFF102030u, pixelFromRgb(200, 100, 0), "a new background");
  EXPECT_EQ(port.presented.back(), (std::vector<PixelRect>{{0, 0, 7, 5}}));
}

// A port that enlarges frames itself gets the logical frame drawn in its own
// buffer, the logical rectangles and the margin only when it must be
// painted; once it stops enlarging, the scene enlarges its frames itself.
TEST_F(LiveCore, HandsAPortThatEnlargesTheLogicalFrameAndTheMarginOnlyWhenDue) {
  ASSERT_TRUE(window.applyLayouts({kLeft}));
  LiveScene& scene = *window.scenes().front();
  FakePort& port = *ports.front();
  port.enlarging = true;
  const Pixel firstMargin = pixelFromRgb(1, 2, 3);
  const Pixel secondMargin = pixelFromRgb(200, 100, 0);
  struct Step {
    const char* what;
    Pixel corner;
    ColourRef margin;
    bool expose;
    Pixel expectedMargin;
    bool paintMargin;
  };
  const Step steps[] = {
      {"the first frame", 0xFF102030u, colourRef(1, 2, 3), false, firstMargin, true},
      {"a changed corner", 0xFFFFFFFFu, colourRef(1, 2, 3), false, firstMargin, false},
      {"a new background", 0xFFFFFFFFu, colourRef(200, 100, 0), false, secondMargin, true},
      {"after an exposure", 0xFFFFFFFFu, colourRef(200, 100, 0), true, secondMargin, true},
  };
  for (const Step& step : steps) {
    procedureLog.cornerColour = step.corner;
    procedureLog.margin = step.margin;
    if (step.expose) window.exposed();
    scene.deliver(WM_PAINT, 0, 0);
    ASSERT_EQ(port.enlarged.size(), static_cast<std::size_t>(&step - steps + 1)) << step.what;
    EXPECT_TRUE(port.presented.empty()) << step.what;
    EXPECT_EQ(port.bitmap.width, 3) << step.what << ": a buffer of the logical size";
    EXPECT_EQ(port.bitmap.height, 2) << step.what;
    EXPECT_EQ(port.pixels,
              (std::vector<Pixel>{step.corner, 0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u}))
        << step.what;
    const FakePort::Enlarged& shown = port.enlarged.back();
    EXPECT_EQ(shown.changed, (std::vector<PixelRect>{{0, 0, 3, 2}})) << step.what;
    EXPECT_EQ(shown.view.scale, 2) << step.what;
    EXPECT_EQ(shown.view.width, 7) << step.what;
    EXPECT_EQ(shown.view.height, 5) << step.what;
    EXPECT_EQ(shown.view.margin, step.expectedMargin) << step.what;
    EXPECT_EQ(shown.view.paintMargin, step.paintMargin) << step.what;
  }

  // The port can no longer enlarge: the scene enlarges into a screen-sized
  // buffer, margin included, and sends it whole.
  port.enlarging = false;
  scene.deliver(WM_PAINT, 0, 0);
  EXPECT_EQ(port.enlarged.size(), 4u);
  ASSERT_EQ(port.presented.size(), 1u);
  EXPECT_EQ(port.presented.back(), (std::vector<PixelRect>{{0, 0, 7, 5}}));
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      const Pixel expected = x >= 6 || y >= 4 ? secondMargin : x < 2 && y < 2 ? 0xFFFFFFFFu : 0xFF102030u;
      ASSERT_EQ(port.pixels[static_cast<std::size_t>(y) * 7 + x], expected) << x << "," << y;
    }
  }
}

// The first monitor's scene runs as the only one would; the others each
// draw from a stream of their own and start the pictures in turn elsewhere,
// also where each monitor has a window of its own.
TEST_F(LiveCore, GivesEveryMonitorButTheFirstAStreamAndAStartOfItsOwn) {
  const SceneLayout kFar{{11, 0, 4, 4}, 1, 4, 4};
  ASSERT_TRUE(window.applyLayouts({kLeft, kRight, kFar}));
  std::vector<SceneVariation> variations;
  for (const auto& scene : window.scenes()) variations.push_back(scene->sceneVariation());
  EXPECT_EQ(variations[0].seedOffset, 0u);
  EXPECT_EQ(variations[0].firstInOrder, 0);
  EXPECT_NE(variations[1].seedOffset, 0u);
  EXPECT_NE(variations[1].seedOffset, variations[2].seedOffset);
  EXPECT_NE(variations[1].firstInOrder % 33, 0);
  EXPECT_NE(variations[1].firstInOrder % 33, variations[2].firstInOrder % 33);

  LiveWindow second{saver, [](LiveScene&) { return std::make_unique<FakePort>(); }, 1};
  ASSERT_TRUE(second.applyLayouts({kLeft}));
  EXPECT_NE(second.scenes().front()->sceneVariation().seedOffset, 0u)
      << "a window of the second monitor draws as the second monitor";
}

// A covered window's scenes paint on (their state moves with each paint) but
// take no buffer and show nothing; uncovered, each shows its frame whole.
TEST_F(LiveCore, AnUnseenWindowPaintsWithoutShowingAndShowsWholeWhenSeenAgain) {
  ASSERT_TRUE(window.applyLayouts({kLeft, kRight}));
  for (auto& scene : window.scenes()) scene->deliver(WM_PAINT, 0, 0);
  window.setSeen(false);
  procedureLog.cornerColour = 0xFFFFFFFFu;
  for (std::size_t at = 0; at < 2; ++at) {
    const std::vector<Pixel> before = ports[at]->pixels;
    const std::size_t paints = count(WM_PAINT);
    window.scenes()[at]->deliver(WM_PAINT, 0, 0);
    EXPECT_EQ(count(WM_PAINT), paints + 1) << "scene " << at << ": the procedure still paints";
    EXPECT_EQ(ports[at]->buffersTaken, 1) << "scene " << at;
    EXPECT_EQ(ports[at]->presented.size(), 1u) << "scene " << at;
    EXPECT_EQ(ports[at]->pixels, before) << "scene " << at;
  }
  window.setSeen(true);
  for (std::size_t at = 0; at < 2; ++at) {
    window.scenes()[at]->deliver(WM_PAINT, 0, 0);
    const PixelRect& rect = window.scenes()[at]->layout().rect;
    EXPECT_EQ(ports[at]->presented.back(), (std::vector<PixelRect>{{0, 0, rect.width, rect.height}})) << "scene " << at;
    EXPECT_EQ(ports[at]->pixels[0], 0xFFFFFFFFu) << "scene " << at << " shows the current frame";
  }
}

struct PointerCase {
  const char* what;
  bool shown;
  int x;
  int y;
  bool ends;
};

TEST_F(LiveCore, CountsThePointersSlackFromTheOriginOnceTheWindowIsShown) {
  const PointerCase cases[] = {
      {"a move before the window shows", false, 100, 100, false},
      {"four pixels from the origin", true, 14, 10, false},
      {"five pixels from it", true, 13, 8, true},
  };
  for (const PointerCase& c : cases) {
    FakeSystem fresh;
    LiveSaver running(fresh, standInProcedure, nullptr, true);
    LiveWindow one(running, [](LiveScene&) { return std::make_unique<FakePort>(); });
    one.applyLayouts({kRight});
    one.pointerAt(10, 10);
    if (c.shown) pointerWindowShown(one.pointer());
    one.pointerAt(c.x, c.y);
    EXPECT_EQ(fresh.endRequests, c.ends ? 1 : 0) << c.what;
  }
}

}  // namespace
