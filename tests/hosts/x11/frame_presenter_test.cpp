#include "hosts/x11/x11_display.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The frame pixel a server shows at window column (or row) `at` through a
// picture with `factor` (16.16 fixed point) on the diagonal, sampled as
// RENDER's nearest filter does in software: the pixel's centre, transformed
// and rounded to fixed point, then the pixel holding the point just before
// it.
int sampledPixel(std::int32_t factor, int at) {
  const std::int64_t centre = (static_cast<std::int64_t>(at) << 16) + 0x8000;
  const std::int64_t transformed = (factor * centre + 0x8000) >> 16;
  return static_cast<int>((transformed - 1) >> 16);
}

// Every window coordinate X11 can address shows the frame pixel it stands
// for: no column or row lands in its neighbour's block.
TEST(ServerEnlarging, TheTransformSamplesEveryBlockFromItsOwnPixel) {
  for (const int scale : {2, 4}) {
    ASSERT_TRUE(serverEnlargesExactly(scale));
    const xcb_render_transform_t transform = shrinkingTransform(scale);
    EXPECT_EQ(transform.matrix11, transform.matrix22) << scale;
    EXPECT_EQ(transform.matrix12 | transform.matrix13 | transform.matrix21 | transform.matrix23 | transform.matrix31 |
                  transform.matrix32,
              0)
        << scale;
    EXPECT_EQ(transform.matrix33, 1 << 16) << scale;
    for (int at = 0; at <= INT16_MAX; ++at) {
      ASSERT_EQ(sampledPixel(transform.matrix11, at), at / scale) << "scale " << scale << " at " << at;
    }
  }
}

}  // namespace
