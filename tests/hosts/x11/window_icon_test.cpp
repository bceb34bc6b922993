#include "hosts/x11/window_icon.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace {

std::string iconPath(const std::string& folder, int size) {
  const std::string side = std::to_string(size);
  return folder + "/icons/hicolor/" + side + "x" + side + "/apps/tazuneko.png";
}

// Writes a square PNG of `side` pixels, each of the one RGBA colour.
void writeIcon(const std::string& path, int side, const std::uint8_t (&rgba)[4]) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::vector<std::uint8_t> pixels;
  for (int at = 0; at < side * side; ++at) pixels.insert(pixels.end(), rgba, rgba + 4);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(side);
  image.height = static_cast<png_uint_32>(side);
  image.format = PNG_FORMAT_RGBA;
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr), 0) << path;
}

// The packed entry of a square icon of one colour.
void appendEntry(std::vector<std::uint32_t>& packed, int side, std::uint32_t argb) {
  packed.push_back(static_cast<std::uint32_t>(side));
  packed.push_back(static_cast<std::uint32_t>(side));
  packed.insert(packed.end(), static_cast<std::size_t>(side * side), argb);
}

// Each size comes from the first folder whose file is a readable PNG of that
// size; a file that is no PNG, one cut short and one of another size are
// passed over for the next folder's.
TEST(WindowIconTest, EachSizeComesFromTheFirstGoodFile) {
  ScratchFolder scratch;
  const std::string first = scratch.file("first");
  const std::string second = scratch.file("second");
  std::filesystem::create_directories(std::filesystem::path(iconPath(first, 16)).parent_path());
  writeWholeFile(iconPath(first, 16), "not a picture");
  writeIcon(iconPath(first, 32), 16, {1, 2, 3, 255});
  writeIcon(iconPath(first, 48), 48, {1, 2, 3, 255});
  const std::string whole = readWholeFile(iconPath(first, 48));
  writeWholeFile(iconPath(first, 48), whole.substr(0, whole.size() / 2));
  writeIcon(iconPath(first, 64), 64, {0x12, 0x34, 0x56, 0x78});
  writeIcon(iconPath(second, 16), 16, {0xAA, 0xBB, 0xCC, 0xDD});
  writeIcon(iconPath(second, 32), 32, {0x01, 0x02, 0x03, 0x00});
  writeIcon(iconPath(second, 48), 48, {0xFF, 0x00, 0x80, 0xFF});
  writeIcon(iconPath(second, 64), 64, {9, 9, 9, 9});

  std::vector<std::uint32_t> expected;
  appendEntry(expected, 16, 0xDDAABBCC);
  appendEntry(expected, 32, 0x00010203);
  appendEntry(expected, 48, 0xFFFF0080);
  // Alpha stays apart from the colour, which is not premultiplied.
  appendEntry(expected, 64, 0x78123456);
  EXPECT_EQ(packedWindowIcon({scratch.file("none"), first, second}), expected);
  EXPECT_TRUE(packedWindowIcon({scratch.file("none")}).empty());
}

}  // namespace
