/*
 * Checks the embedded glyph bitmaps at two levels. The first test reads each resource's raw bytes
 * and compares header, palette and row padding with fixed offsets, so it does not depend on the
 * decoder. The later tests go through loadBitmap or decodeDeviceIndependentBitmap and look at the
 * resulting pixels, either as sets of white (row, column) pairs or directly by index. The
 * rejection test starts from one good resource and spoils a copy of it in one way at a time, so
 * that a refusal can be traced to that change.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster.h"
#include "resources/glyph_art.h"

namespace {

// The number is padded to three digits, so 6 gives IDB_BITMAP006. Ten letters, three digits and
// the terminating null take 14 of the 16 bytes.
std::string resourceName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "IDB_BITMAP%03d", number);
  return name;
}

// The numbers form two runs with a gap between them: 62 from 1 to 62 and 18 from 101 to 118.
// Together they make the 80 that the size test expects as the resource count, so a new glyph needs
// both places changed.
std::vector<int> allResourceNumbers() {
  std::vector<int> numbers;
  for (int number = 1; number <= 62; ++number) numbers.push_back(number);
  for (int number = 101; number <= 118; ++number) numbers.push_back(number);
  return numbers;
}

TEST(GlyphResourcesTest, EveryResourceIsAFourBitBitmapOfItsSize) {
  static const std::uint8_t kPalette[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                               {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                               {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                               {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  EXPECT_EQ(programResources()->count, 80u);
  for (int number : allResourceNumbers()) {
    SCOPED_TRACE(resourceName(number));
    const ResourceEntry* entry = findResource(programResources(), resourceName(number).c_str());
    ASSERT_NE(entry, nullptr);
    const int width = glyphArtWidth(number);
    // The size is a 40-byte header, 16 palette entries of 4 bytes, and 24 rows of pixels. At 4
    // bits a pixel, 24 columns take 12 bytes a row, so 40 + 64 + 288 = 392. The narrow glyphs take
    // 8 bytes a row, which gives 40 + 64 + 192 = 296.
    ASSERT_EQ(entry->size, width == 24 ? 392u : 296u);
    const std::uint8_t* d = entry->data;
    // Joins four bytes with the lowest first, whatever the byte order of the host. The top byte is
    // made unsigned before its shift, because 128 or more shifted by 24 does not fit in a signed
    // int.
    auto u32 = [&](int at) {
      return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<unsigned>(d[at + 3]) << 24;
    };
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(u32(4), static_cast<unsigned>(width));
    EXPECT_EQ(u32(8), 24u);
    EXPECT_EQ(d[12] | d[13] << 8, 1);
    EXPECT_EQ(d[14] | d[15] << 8, 4);
    EXPECT_EQ(u32(16), 0u);
    EXPECT_EQ(u32(20), width == 24 ? 288u : 192u);
    // Zero in the colours-used field means the full palette for the bit depth, here 16 entries.
    EXPECT_EQ(u32(32), 0u);
    for (int index = 0; index < 16; ++index) {
      const std::uint8_t* entryBytes = d + 40 + index * 4;
      // A palette entry is stored as blue, green, red and a zero byte, while kPalette lists red
      // first, so the indexes run in opposite directions.
      EXPECT_EQ(entryBytes[2], kPalette[index][0]);
      EXPECT_EQ(entryBytes[1], kPalette[index][1]);
      EXPECT_EQ(entryBytes[0], kPalette[index][2]);
      EXPECT_EQ(entryBytes[3], 0);
    }
    // Every pixel is black (0) or white (15), and row padding is zero.
    const int rowBytes = width == 24 ? 12 : 8;
    for (int row = 0; row < 24; ++row) {
      for (int byte = 0; byte < rowBytes; ++byte) {
        const std::uint8_t value = d[104 + row * rowBytes + byte];
        // Two pixels share a byte, so the picture fills width / 2 bytes and the rest pads the row
        // to a multiple of four. A width of 12 uses 6 bytes and leaves 2 as padding.
        if (byte >= width / 2) {
          EXPECT_EQ(value, 0) << "padding of row " << row;
          continue;
        }
        EXPECT_TRUE((value >> 4) == 0 || (value >> 4) == 15);
        EXPECT_TRUE((value & 15) == 0 || (value & 15) == 15);
      }
    }
  }
}

// The white pixels of a glyph as (row, column) pairs.
std::set<std::pair<int, int>> whitePixels(int number) {
  // The caller owns the loaded bitmap, so it is deleted below once its pixels are copied into the
  // set. A null result gives an empty set.
  Bitmap* bitmap = loadBitmap(programResources(), resourceName(number).c_str());
  std::set<std::pair<int, int>> white;
  if (bitmap == nullptr) return white;
  for (int row = 0; row < bitmap->height; ++row) {
    for (int column = 0; column < bitmap->width; ++column) {
      if (bitmap->pixels[row * bitmap->width + column] == 0xFFFFFFFFu) white.insert({row, column});
    }
  }
  deleteBitmap(bitmap);
  return white;
}

// Both ends of each range are included: block(11, 13, 5, 6) is 3 rows of 2 columns, 6 pixels.
std::set<std::pair<int, int>> block(int firstRow, int lastRow, int firstColumn, int lastColumn) {
  std::set<std::pair<int, int>> pixels;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column) pixels.insert({row, column});
  }
  return pixels;
}

// Pixels shared by several parts count once, so the four sides of a frame may overlap at its
// corners.
std::set<std::pair<int, int>> joined(std::initializer_list<std::set<std::pair<int, int>>> parts) {
  std::set<std::pair<int, int>> all;
  for (const auto& part : parts) all.insert(part.begin(), part.end());
  return all;
}

TEST(GlyphResourcesTest, TheFixedGlyphsAreExact) {
  EXPECT_EQ(whitePixels(1), joined({block(0, 23, 8, 9), block(0, 23, 14, 15)}));
  EXPECT_EQ(whitePixels(6), block(0, 0, 0, 23));
  EXPECT_EQ(whitePixels(24),
            joined({block(3, 4, 3, 20), block(20, 21, 3, 20), block(3, 21, 3, 4), block(3, 21, 19, 20)}));
  EXPECT_EQ(whitePixels(108), block(11, 13, 5, 6));
  EXPECT_EQ(whitePixels(109), block(0, 23, 5, 6));
  EXPECT_TRUE(whitePixels(112).empty());
  EXPECT_EQ(whitePixels(115), block(12, 13, 1, 10));
  EXPECT_EQ(whitePixels(50), block(12, 12, 0, 23));

  // The small ring: within rows 17-22 and columns 2-8, and a ring (it has
  // white on all four sides of its middle).
  const auto ring = whitePixels(9);
  ASSERT_FALSE(ring.empty());
  for (const auto& [row, column] : ring) {
    EXPECT_TRUE(row >= 17 && row <= 22 && column >= 2 && column <= 8) << row << "," << column;
  }
  // The two pixels at the centre of the allowed area must not both be white, which tells a ring
  // from a filled spot.
  EXPECT_FALSE(ring.count({19, 5}) && ring.count({20, 5}));

  // The slash: from row 1 column 10 down to row 22 column 1, leaning left.
  const auto slash = whitePixels(107);
  EXPECT_TRUE(slash.count({1, 10}));
  EXPECT_TRUE(slash.count({22, 1}));
  for (const auto& [row, column] : slash) EXPECT_TRUE(row >= 1 && row <= 22) << row;
}

TEST(DeviceIndependentBitmapTest, RejectsWhatIsNotSuchABitmap) {
  const ResourceEntry* good = findResource(programResources(), "IDB_BITMAP001");
  ASSERT_NE(good, nullptr);
  std::vector<std::uint8_t> bytes(good->data, good->data + good->size);
  auto decodes = [](std::vector<std::uint8_t> data) {
    Bitmap* bitmap = decodeDeviceIndependentBitmap(data.data(), data.size());
    const bool ok = bitmap != nullptr;
    // This also runs when decoding was refused, so deleteBitmap has to accept null.
    deleteBitmap(bitmap);
    return ok;
  };
  EXPECT_TRUE(decodes(bytes));
  EXPECT_FALSE(decodes(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)));  // cut short
  // Overwrites four bytes at the given offset in a fresh copy, so no change carries over into the
  // next case.
  auto withField = [&](int at, std::uint32_t value) {
    std::vector<std::uint8_t> changed = bytes;
    std::memcpy(changed.data() + at, &value, 4);
    return changed;
  };
  EXPECT_FALSE(decodes(withField(0, 12)));          // another header size
  EXPECT_FALSE(decodes(withField(4, 0)));           // no width
  EXPECT_FALSE(decodes(withField(4, 0x7FFFFFFF)));  // absurd width
  EXPECT_FALSE(decodes(withField(16, 2)));          // compressed
  EXPECT_FALSE(decodes(withField(32, 17)));         // more colours than 4 bits hold
  EXPECT_FALSE(decodes({}));
  EXPECT_EQ(loadBitmap(programResources(), "IDB_BITMAP999"), nullptr);
}

TEST(DeviceIndependentBitmapTest, PositiveHeightStoresTheBottomRowFirst) {
  Bitmap* top = loadBitmap(programResources(), "IDB_BITMAP006");  // a line along the top edge
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->pixels[0], 0xFFFFFFFFu);
  // Index 23 * 24 is the first pixel of the last row. If the rows were kept in stored order, the
  // white line would end up here and not at index 0.
  EXPECT_EQ(top->pixels[23 * 24], 0xFF000000u);
  deleteBitmap(top);
}

}  // namespace
