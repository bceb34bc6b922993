#include "platform/frame_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kMillimetresPerInch = 25.4;
// Densities outside this range are taken for wrong millimetres (a monitor
// reporting 0 x 0 or its aspect ratio in centimetres) rather than believed.
constexpr double kLowestDpi = 48.0;
constexpr double kHighestDpi = 480.0;
// Horizontal and vertical densities further apart than this ratio are no
// real monitor's.
constexpr double kLargestDpiRatio = 1.5;

// The blocks enlargeChanges compares: this many logical rows by this many
// columns. Runs of changed blocks side by side become one rectangle.
constexpr int kBlockRows = 16;
constexpr int kBlockColumns = 64;

// Enlarges `rows` rows of `columns` pixels from `source` into `destination`,
// whole cells only.
void enlargeCells(const Pixel* source, std::size_t sourceStride, int columns, int rows, int scale, Pixel* destination,
                  std::size_t destinationStride) {
  const std::size_t rowBytes = static_cast<std::size_t>(columns) * scale * sizeof(Pixel);
  for (int y = 0; y < rows; ++y) {
    const Pixel* from = source + y * sourceStride;
    Pixel* row = destination + static_cast<std::size_t>(y) * scale * destinationStride;
    if (scale == 2) {
      for (std::size_t x = 0; x < static_cast<std::size_t>(columns); ++x) row[2 * x] = row[2 * x + 1] = from[x];
    } else {
      for (int x = 0; x < columns; ++x) std::fill_n(row + static_cast<std::size_t>(x) * scale, scale, from[x]);
    }
    for (int copy = 1; copy < scale; ++copy) std::memcpy(row + copy * destinationStride, row, rowBytes);
  }
}

// The block state of a block that holds more than one colour, or whose
// colours are not known; a one-colour block's state is its colour.
constexpr std::uint64_t kMixedBlock = std::uint64_t{1} << 32;

// The block state of a block of `frame`.
std::uint64_t blockColour(const Bitmap& frame, int left, int top, int columns, int rows) {
  const Pixel colour = frame.pixels[static_cast<std::size_t>(top) * frame.width + left];
  for (int y = top; y < top + rows; ++y) {
    const Pixel* row = frame.pixels + static_cast<std::size_t>(y) * frame.width + left;
    Pixel difference = 0;
    for (int x = 0; x < columns; ++x) difference |= row[x] ^ colour;
    if (difference != 0) return kMixedBlock;
  }
  return colour;
}

bool blockDiffers(const Bitmap& frame, const ShownFrame& shown, int left, int top, int columns, int rows) {
  for (int y = top; y < top + rows; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * frame.width + left;
    if (std::memcmp(frame.pixels + at, shown.pixels.data() + at, static_cast<std::size_t>(columns) * sizeof(Pixel)) !=
        0) {
      return true;
    }
  }
  return false;
}

int scaleOfDpi(double dpi) {
  return std::clamp(static_cast<int>(std::lround(dpi / kBaseDpi)), kSmallestScale, kLargestScale);
}

// The dots per inch of `pixels` across `millimetres` in both directions, or
// 0 when the sizes are missing or implausible (a density far outside what
// monitors have, or directions that disagree, as placeholder sizes do).
double plausibleDpi(int widthPixels, int heightPixels, int widthMillimetres, int heightMillimetres) {
  if (widthPixels <= 0 || heightPixels <= 0 || widthMillimetres <= 0 || heightMillimetres <= 0) return 0;
  const double across = widthPixels * kMillimetresPerInch / widthMillimetres;
  const double down = heightPixels * kMillimetresPerInch / heightMillimetres;
  const double low = std::min(across, down);
  const double high = std::max(across, down);
  if (low < kLowestDpi || high > kHighestDpi || high > low * kLargestDpiRatio) return 0;
  return (across + down) / 2;
}

}  // namespace

int automaticScale(const MonitorDensity& density) {
  if (const double dpi = plausibleDpi(density.widthPixels, density.heightPixels, density.widthMillimetres,
                                      density.heightMillimetres)) {
    return scaleOfDpi(dpi);
  }
  if (const double dpi = plausibleDpi(density.screenWidthPixels, density.screenHeightPixels,
                                      density.screenWidthMillimetres, density.screenHeightMillimetres)) {
    return scaleOfDpi(dpi);
  }
  if (density.settingDpi >= kLowestDpi && density.settingDpi <= kHighestDpi) return scaleOfDpi(density.settingDpi);
  return density.heightPixels >= kHighDensityHeight ? 2 : 1;
}

void enlargeFrame(const Bitmap& frame, int scale, Pixel margin, Pixel* destination, int destinationWidth,
                  int destinationHeight, std::size_t destinationStride) {
  const int coveredWidth = std::min(frame.width * scale, destinationWidth);
  const int coveredHeight = std::min(frame.height * scale, destinationHeight);
  for (int y = 0; y < coveredHeight; y += scale) {
    Pixel* row = destination + static_cast<std::size_t>(y) * destinationStride;
    const Pixel* source = frame.pixels + static_cast<std::size_t>(y / scale) * frame.width;
    // One row is widened pixel by pixel; the rows it stands for below it are
    // copies of it.
    int x = 0;
    if (scale == 2) {
      for (; x + 2 <= coveredWidth; x += 2) row[x] = row[x + 1] = source[x / 2];
    } else {
      for (; x + scale <= coveredWidth; x += scale) std::fill_n(row + x, scale, source[x / scale]);
    }
    if (x < coveredWidth) std::fill(row + x, row + coveredWidth, source[x / scale]);
    std::fill(row + coveredWidth, row + destinationWidth, margin);
    const int repeats = std::min(scale, coveredHeight - y);
    for (int copy = 1; copy < repeats; ++copy) {
      std::memcpy(row + copy * destinationStride, row, static_cast<std::size_t>(destinationWidth) * sizeof(Pixel));
    }
  }
  for (int y = coveredHeight; y < destinationHeight; ++y) {
    Pixel* row = destination + static_cast<std::size_t>(y) * destinationStride;
    std::fill(row, row + destinationWidth, margin);
  }
}

void enlargeRects(const Bitmap& frame, const std::vector<Rect>& changed, int scale, Pixel* destination,
                  int destinationWidth, int destinationHeight, std::size_t destinationStride,
                  std::vector<PixelRect>& written) {
  for (const Rect& rect : changed) {
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min({rect.right, frame.width, destinationWidth / scale});
    const int bottom = std::min({rect.bottom, frame.height, destinationHeight / scale});
    if (left >= right || top >= bottom) continue;
    // A rectangle that changed holds pixels that did not (a tile's margins,
    // the background between its old and new place). The destination holds
    // each earlier pixel as a block of one colour, so its block's top-left
    // pixel tells whether a pixel changed: each row is written from its
    // first changed pixel to its last, and only the box of those is named.
    Rect box{right, bottom, left, top};
    for (int y = top; y < bottom; ++y) {
      const Pixel* source = frame.pixels + static_cast<std::size_t>(y) * frame.width;
      Pixel* row = destination + static_cast<std::size_t>(y) * scale * destinationStride;
      int first = left;
      while (first < right && row[static_cast<std::size_t>(first) * scale] == source[first]) ++first;
      if (first == right) continue;
      int last = right - 1;
      while (row[static_cast<std::size_t>(last) * scale] == source[last]) --last;
      enlargeCells(source + first, static_cast<std::size_t>(frame.width), last + 1 - first, 1, scale,
                   row + static_cast<std::size_t>(first) * scale, destinationStride);
      box = {std::min(box.left, first), std::min(box.top, y), std::max(box.right, last + 1), y + 1};
    }
    if (box.left >= box.right) continue;
    written.push_back(
        {box.left * scale, box.top * scale, (box.right - box.left) * scale, (box.bottom - box.top) * scale});
  }
}

void enlargeChanges(const Bitmap& frame, ShownFrame& shown, bool whole, int scale, Pixel margin, Pixel* destination,
                    int destinationWidth, int destinationHeight, std::size_t destinationStride,
                    std::vector<PixelRect>& written) {
  const int blocksAcross = (frame.width + kBlockColumns - 1) / kBlockColumns;
  const int blocksDown = (frame.height + kBlockRows - 1) / kBlockRows;
  const std::size_t frameSize = static_cast<std::size_t>(frame.width) * frame.height;
  if (whole || shown.width != frame.width || shown.height != frame.height || shown.margin != margin) {
    enlargeFrame(frame, scale, margin, destination, destinationWidth, destinationHeight, destinationStride);
    shown.width = frame.width;
    shown.height = frame.height;
    shown.margin = margin;
    shown.pixels.assign(frame.pixels, frame.pixels + frameSize);
    shown.blockColours.assign(static_cast<std::size_t>(blocksAcross) * blocksDown, kMixedBlock);
    written.push_back({0, 0, destinationWidth, destinationHeight});
    return;
  }
  for (int band = 0; band < blocksDown; ++band) {
    const int top = band * kBlockRows;
    const int rows = std::min(kBlockRows, frame.height - top);
    int runStart = -1;
    for (int block = 0; block <= blocksAcross; ++block) {
      const int left = block * kBlockColumns;
      bool changed = false;
      if (block < blocksAcross) {
        const int columns = std::min(kBlockColumns, frame.width - left);
        std::uint64_t& known = shown.blockColours[static_cast<std::size_t>(band) * blocksAcross + block];
        const std::uint64_t colour = blockColour(frame, left, top, columns, rows);
        // A block of one colour is unchanged when it held that one colour
        // before; any other block is compared pixel by pixel.
        changed = colour == kMixedBlock ? blockDiffers(frame, shown, left, top, columns, rows) : colour != known;
        known = colour;
      }
      if (changed && runStart < 0) runStart = left;
      if (changed || runStart < 0) continue;
      // The run of changed blocks from runStart ends here.
      const int runColumns = std::min(left, frame.width) - runStart;
      const std::size_t first = static_cast<std::size_t>(top) * frame.width + runStart;
      enlargeCells(frame.pixels + first, static_cast<std::size_t>(frame.width), runColumns, rows, scale,
                   destination + static_cast<std::size_t>(top) * scale * destinationStride +
                       static_cast<std::size_t>(runStart) * scale,
                   destinationStride);
      for (int y = 0; y < rows; ++y) {
        std::memcpy(shown.pixels.data() + first + static_cast<std::size_t>(y) * frame.width,
                    frame.pixels + first + static_cast<std::size_t>(y) * frame.width,
                    static_cast<std::size_t>(runColumns) * sizeof(Pixel));
      }
      written.push_back({runStart * scale, top * scale, runColumns * scale, rows * scale});
      runStart = -1;
    }
  }
}

namespace {

// The part of `rect` a scene draws on: all of it up to the largest scene,
// else its top left, as wide as it may be and as high as the pixel count
// then allows. A window of any size thus costs at most the memory of the
// largest scene.
PixelRect limitToLargestScene(PixelRect rect, const SceneLimits& limits) {
  rect.width = std::min(rect.width, limits.largestSide);
  rect.height = std::min(rect.height, limits.largestSide);
  if (rect.width > 0)
    rect.height = static_cast<int>(std::min<std::int64_t>(rect.height, limits.largestPixels / rect.width));
  return rect;
}

int monitorScale(const MonitorArea& monitor, int requestedScale) {
  return requestedScale != 0 ? requestedScale : automaticScale(monitor.density);
}

SceneLayout sceneAt(const PixelRect& rect, int scale) {
  return {rect, scale, logicalLength(rect.width, scale), logicalLength(rect.height, scale)};
}

}  // namespace

std::vector<SceneLayout> layoutScenes(SceneSpread spread, const std::vector<MonitorArea>& monitors,
                                      const PixelRect& window, int requestedScale, const SceneLimits& limits) {
  std::vector<SceneLayout> layouts;
  if (monitors.empty()) return layouts;
  const MonitorArea& first = monitors.front();
  switch (spread) {
    case SceneSpread::EachMonitor:
      for (const MonitorArea& monitor : monitors) {
        const PixelRect drawn = limitToLargestScene(monitor.rect, limits);
        layouts.push_back(
            sceneAt(drawn, fittingScale(monitorScale(monitor, requestedScale), drawn.width, drawn.height)));
      }
      break;
    case SceneSpread::Preview: {
      const PixelRect primary = limitToLargestScene(first.rect, limits);
      const int scale = fittingScale(monitorScale(first, requestedScale), primary.width, primary.height);
      layouts.push_back({limitToLargestScene(window, limits), 1, logicalLength(primary.width, scale),
                         logicalLength(primary.height, scale)});
      break;
    }
    case SceneSpread::Window: {
      const PixelRect drawn = limitToLargestScene(window, limits);
      layouts.push_back(sceneAt(drawn, fittingScale(monitorScale(first, requestedScale), drawn.width, drawn.height)));
      break;
    }
  }
  return layouts;
}
