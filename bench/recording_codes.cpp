// Where the bytes of a recording go: for each image of the GIF, its LZW
// codes are read back one by one (only the length of each table string is
// kept, which is all a count needs), and each code's bits are charged to the
// row its string starts on. Prints the average per image: the bytes of image
// data, the codes and table clears, how many codes are runs of one index and
// how many pixels they cover, the row where the table fills, and the bytes
// spent on the BAND rows at the top and at the bottom of each image against
// the rows between them.
//   recording_codes GIF [BAND]   (BAND: rows, 24 unless given)
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kLargestCode = 4095;

struct ImageCost {
  long dataBytes = 0;
  long codes = 0;
  long clears = 0;
  long runCodes = 0;
  long runPixels = 0;
  long fullRow = -1;
  double bandBits = 0;
  double insideBits = 0;
};

// Reads the codes of `data` (the image data without its length bytes) for a
// `width` x `height` image; false when they do not make exactly its pixels.
bool countCodes(const std::vector<GifByteType>& data, int minimumCodeSize, int width, int height, int band,
                ImageCost& cost) {
  const int clearCode = 1 << minimumCodeSize;
  // For each code, its string's length and whether it repeats one index.
  std::vector<long> length(kLargestCode + 1, 1);
  std::vector<int> runOf(kLargestCode + 1, -1);
  std::vector<int> firstOf(kLargestCode + 1, 0);
  for (int index = 0; index < clearCode; ++index) {
    runOf[index] = index;
    firstOf[index] = index;
  }
  int codeSize = minimumCodeSize + 1;
  int nextCode = clearCode + 2;
  int previous = -1;
  const long pixels = static_cast<long>(width) * height;
  long at = 0;
  std::size_t bit = 0;
  for (;;) {
    if (bit + codeSize > data.size() * 8) return false;
    int code = 0;
    for (int taken = 0; taken < codeSize; ++taken, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << taken;
    const long row = std::min<long>(at / width, height - 1);
    (row < band || row >= height - band ? cost.bandBits : cost.insideBits) += codeSize;
    ++cost.codes;
    if (code == clearCode) {
      ++cost.clears;
      codeSize = minimumCodeSize + 1;
      nextCode = clearCode + 2;
      previous = -1;
      continue;
    }
    if (code == clearCode + 1) break;
    if (code > nextCode || (code == nextCode && previous < 0)) return false;
    if (previous >= 0 && nextCode <= kLargestCode) {
      // The new string is the previous one and the first index of this
      // code's string, which is the previous string's own first index when
      // this code is the one being defined.
      const int first = code == nextCode ? firstOf[previous] : firstOf[code];
      length[nextCode] = length[previous] + 1;
      firstOf[nextCode] = firstOf[previous];
      runOf[nextCode] = runOf[previous] == first ? first : -1;
      ++nextCode;
      if (nextCode == (1 << codeSize) && codeSize < 12) ++codeSize;
      if (nextCode > kLargestCode && cost.fullRow < 0) cost.fullRow = row;
    }
    if (runOf[code] >= 0 && length[code] > 1) {
      ++cost.runCodes;
      cost.runPixels += length[code];
    }
    at += length[code];
    previous = code;
  }
  return at == pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: recording_codes GIF [BAND]\n");
    return 2;
  }
  const int band = argc == 3 ? std::atoi(argv[2]) : 24;
  int openError = 0;
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> gif(DGifOpenFileName(argv[1], &openError),
                                                           [](GifFileType* file) { DGifCloseFile(file, nullptr); });
  if (!gif) {
    std::fprintf(stderr, "recording_codes: cannot open %s: %s\n", argv[1], GifErrorString(openError));
    return 2;
  }
  ImageCost total;
  long images = 0;
  long filled = 0;
  long fullRows = 0;
  std::vector<GifByteType> data;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  do {
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) break;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) break;
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) break;
      }
    } else if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
      int minimumCodeSize = 0;
      GifByteType* block = nullptr;
      if (DGifGetCode(gif.get(), &minimumCodeSize, &block) == GIF_ERROR) break;
      data.clear();
      long blocks = 0;
      while (block != nullptr) {
        data.insert(data.end(), block + 1, block + 1 + block[0]);
        ++blocks;
        if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR) break;
      }
      ImageCost cost;
      cost.dataBytes = static_cast<long>(data.size()) + blocks + 2;
      const GifImageDesc& place = gif->Image;
      if (!countCodes(data, minimumCodeSize, place.Width, place.Height, band, cost)) {
        std::fprintf(stderr, "recording_codes: image %ld of %s does not decode to its %dx%d pixels\n", images, argv[1],
                     place.Width, place.Height);
        return 1;
      }
      total.dataBytes += cost.dataBytes;
      total.codes += cost.codes;
      total.clears += cost.clears;
      total.runCodes += cost.runCodes;
      total.runPixels += cost.runPixels;
      total.bandBits += cost.bandBits;
      total.insideBits += cost.insideBits;
      if (cost.fullRow >= 0) {
        fullRows += cost.fullRow;
        ++filled;
      }
      ++images;
    }
  } while (record != TERMINATE_RECORD_TYPE);
  if (record != TERMINATE_RECORD_TYPE || images == 0) {
    std::fprintf(stderr, "recording_codes: cannot read %s: %s\n", argv[1], GifErrorString(gif->Error));
    return 2;
  }
  const double n = static_cast<double>(images);
  std::printf("images: %ld, image data %.0f bytes each\n", images, total.dataBytes / n);
  std::printf("codes per image: %.0f, clears %.2f; runs of one index %.0f codes for %.0f pixels\n", total.codes / n,
              total.clears / n, total.runCodes / n, total.runPixels / n);
  std::printf("table full at row %.0f on average, in %ld images\n",
              filled > 0 ? static_cast<double>(fullRows) / filled : -1.0, filled);
  std::printf("bytes per image: %.0f in the %d rows at the top and the bottom, %.0f in the rows between\n",
              total.bandBits / 8 / n, band, total.insideBits / 8 / n);
  return 0;
}
