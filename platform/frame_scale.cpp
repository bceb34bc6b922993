#include "platform/frame_scale.h"

#include <algorithm>
#include <cmath>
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

int scaleOfDpi(double dpi) {
  return std::clamp(static_cast<int>(std::lround(dpi / kBaseDpi)), kSmallestScale, kLargestScale);
}

}  // namespace

double plausibleDpi(int widthPixels, int heightPixels, int widthMillimetres, int heightMillimetres) {
  if (widthPixels <= 0 || heightPixels <= 0 || widthMillimetres <= 0 || heightMillimetres <= 0) return 0;
  const double across = widthPixels * kMillimetresPerInch / widthMillimetres;
  const double down = heightPixels * kMillimetresPerInch / heightMillimetres;
  const double low = std::min(across, down);
  const double high = std::max(across, down);
  if (low < kLowestDpi || high > kHighestDpi || high > low * kLargestDpiRatio) return 0;
  return (across + down) / 2;
}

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
