// The largest scene the saver draws. A frame needs a few images of the
// scene's size at four bytes a pixel, so the pixel count bounds the memory a
// run takes; the side bounds the coordinates the drawing works with.
#pragma once

#include <cstdint>

inline constexpr std::int64_t kMaxScenePixels = 64 * 1024 * 1024;  // 67108864
inline constexpr int kMaxSceneSide = 16384;
