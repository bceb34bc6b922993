// The entry of the unit test binary. Every test that makes widgets or
// rasterises text does it on Qt's offscreen platform, chosen here rather than
// by the test runner, so that the binary run by itself on a desktop opens no
// window and depends on no display, whatever platform the session names.
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
