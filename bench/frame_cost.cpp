// The cost of one frame against its floor: a fill of the whole frame plus one
// copy of it, the least any frame must do, measured in the same run. The
// third argument is the scale: at 2 the scene runs at half the size and the
// frame is enlarged onto the full-size screen, as the live host does.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "hosts/headless/offscreen_window.h"
#include "hosts/qt_text/text_renderer.h"
#include "saver/saver.h"

namespace {

void fillPlusCopy(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  Surface window;
  Surface frame;
  Bitmap* windowPixels = createBitmap(width, height);
  selectBitmap(&window, windowPixels);
  for (auto _ : state) {
    Bitmap* image = createBitmap(width, height);
    selectBitmap(&frame, image);
    Brush brush{pixelFromRgb(0, 0, 128)};
    fillRect(&frame, Rect{0, 0, width, height}, &brush);
    bitBlt(&window, 0, 0, width, height, &frame, 0, 0, RasterOp::SourceCopy);
    deleteBitmap(image);
    benchmark::DoNotOptimize(windowPixels->pixels[0]);
  }
  deleteBitmap(windowPixels);
}

// Frames of the running saver; with `showing` set, every measured frame is
// the same frame of a picture standing assembled with its name and comment,
// replayed from a copy of the scene taken there.
void saverFrame(benchmark::State& state, bool showing) {
  // One paint a second, so that every frame starts from a new seed.
  SimulatedScreen options;
  options.width = static_cast<int>(state.range(0));
  options.height = static_cast<int>(state.range(1));
  options.scale = static_cast<int>(state.range(2));
  options.framesPerSecond = 1;
  OffscreenWindowHost host(options, 1000);
  Window window{&host, nullptr};
  ScreenSaverProc(&window, WM_CREATE, 0, 0);
  SaverScene& scene = *sceneOf(&window);
  scene.settings.showComments = 1;
  while (showing && (scene.phase != ShowPhase::Assembled || scene.holdFrames == 0)) {
    ScreenSaverProc(&window, WM_PAINT, 0, 0);
  }
  const SaverScene resting = scene;
  for (auto _ : state) {
    if (showing) {
      state.PauseTiming();
      scene = resting;
      state.ResumeTiming();
    }
    ScreenSaverProc(&window, WM_PAINT, 0, 0);
  }
  ScreenSaverProc(&window, WM_DESTROY, 0, 0);
}

void borderFrame(benchmark::State& state) { saverFrame(state, false); }
void pictureFrame(benchmark::State& state) { saverFrame(state, true); }

}  // namespace

BENCHMARK(fillPlusCopy)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(borderFrame)
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Args({3840, 2160, 2})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(pictureFrame)
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Args({3840, 2160, 2})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  installQtTextRenderer();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
