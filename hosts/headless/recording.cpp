#include "hosts/headless/recording.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hosts/headless/offscreen_window.h"
#include "hosts/headless/output_file.h"

namespace {

// A frame stays on screen for one period of the saver's timer, 90 ms.
constexpr int kFrameDelayCentiseconds = 9;
constexpr std::size_t kGifColours = 256;
// A run of one colour at least this long is measured at once.
constexpr int kLongRun = 16;

Pixel rgbOf(Pixel pixel) { return pixel & 0x00FFFFFFu; }

GifColorType gifColour(Pixel rgb) {
  return GifColorType{static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                      static_cast<GifByteType>(rgb)};
}

long distanceSquared(Pixel a, Pixel b) {
  long sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const long difference = static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
    sum += difference * difference;
  }
  return sum;
}

// How many of the `count` values from `values` equal the first: runs of
// one colour and one index are what a frame of the saver is mostly made of.
template <typename Value>
std::size_t runLength(const Value* values, std::size_t count) {
  const Value first = values[0];
  // Most runs are short: they end within the first few values.
  constexpr std::size_t kShort = 8;
  std::size_t length = 1;
  while (length < count && length < kShort) {
    if (values[length] != first) return length;
    ++length;
  }
  // A longer run is grown by comparing what follows with the run so far,
  // the step doubling while it matches and halving where it does not.
  for (std::size_t step = length; step >= kShort;) {
    if (step <= count - length && std::memcmp(values + length, values, step * sizeof(Value)) == 0) {
      length += step;
      step *= 2;
    } else {
      step /= 2;
    }
  }
  while (length < count && values[length] == first) ++length;
  return length;
}

// The colours of a frame, numbered in the order they are first seen. A frame
// of the saver has a handful of colours, so a small open-addressed table
// finds each in a step or two, and the colour of the pixel before is tried
// first, since neighbouring pixels mostly share theirs.
class ColourTable {
 public:
  void clear() {
    slots_.assign(std::size_t{1} << kFirstSlotBits, 0);
    slotBits_ = kFirstSlotBits;
    colours_.clear();
    lastRgb_ = kNoColour;
  }
  std::size_t numberOf(Pixel rgb) {
    if (rgb == lastRgb_) return lastNumber_;
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = slotOf(rgb);
    while (slots_[slot] != 0 && colours_[slots_[slot] - 1] != rgb) slot = (slot + 1) & mask;
    if (slots_[slot] != 0) {
      lastNumber_ = slots_[slot] - 1;
    } else {
      colours_.push_back(rgb);
      slots_[slot] = static_cast<std::uint32_t>(colours_.size());
      lastNumber_ = colours_.size() - 1;
      // Kept at most half full, so that a probe ends soon.
      if (colours_.size() * 2 > slots_.size()) grow();
    }
    lastRgb_ = rgb;
    return lastNumber_;
  }
  std::size_t size() const { return colours_.size(); }
  Pixel colour(std::size_t number) const { return colours_[number]; }

 private:
  static constexpr int kFirstSlotBits = 10;
  static constexpr Pixel kNoColour = 0xFFFFFFFFu;  // colours here have no top byte

  std::size_t slotOf(Pixel rgb) const {
    return static_cast<std::size_t>((std::uint64_t{rgb} * 0x9E3779B97F4A7C15ull) >> (64 - slotBits_));
  }
  void grow() {
    ++slotBits_;
    slots_.assign(std::size_t{1} << slotBits_, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t number = 0; number < colours_.size(); ++number) {
      std::size_t slot = slotOf(colours_[number]);
      while (slots_[slot] != 0) slot = (slot + 1) & mask;
      slots_[slot] = static_cast<std::uint32_t>(number + 1);
    }
  }

  std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(std::size_t{1} << kFirstSlotBits, 0);
  int slotBits_ = kFirstSlotBits;
  std::vector<Pixel> colours_;
  Pixel lastRgb_ = kNoColour;
  std::size_t lastNumber_ = 0;
};

// For each colour number of `table`, its index in a palette of at most 256
// entries: the most frequent colours (the lower colour first among equals)
// keep their own entry, every other colour takes the nearest of them.
// `palette` receives the kept colours.
std::vector<GifByteType> paletteOf(const ColourTable& table, const std::vector<std::size_t>& frequency,
                                   std::vector<GifColorType>& palette) {
  std::vector<std::size_t> byFrequency(table.size());
  for (std::size_t number = 0; number < byFrequency.size(); ++number) byFrequency[number] = number;
  std::sort(byFrequency.begin(), byFrequency.end(), [&](std::size_t a, std::size_t b) {
    return frequency[a] != frequency[b] ? frequency[a] > frequency[b] : table.colour(a) < table.colour(b);
  });
  const std::size_t kept = std::min(byFrequency.size(), kGifColours);
  std::vector<GifByteType> indexOf(table.size());
  for (std::size_t index = 0; index < kept; ++index) {
    palette.push_back(gifColour(table.colour(byFrequency[index])));
    indexOf[byFrequency[index]] = static_cast<GifByteType>(index);
  }
  for (std::size_t rest = kept; rest < byFrequency.size(); ++rest) {
    const Pixel colour = table.colour(byFrequency[rest]);
    std::size_t nearest = 0;
    for (std::size_t index = 1; index < kept; ++index) {
      if (distanceSquared(colour, table.colour(byFrequency[index])) <
          distanceSquared(colour, table.colour(byFrequency[nearest]))) {
        nearest = index;
      }
    }
    indexOf[byFrequency[rest]] = static_cast<GifByteType>(nearest);
  }
  return indexOf;
}

// GIF image data: the LZW codes of a run of indices, growing from one bit
// more than the palette's size up to 12 bits, in sub-blocks of at most 255
// bytes. Once the table is full it stays as it is for the rest of the image
// (no clear code): the strings learnt from the top of a frame serve its
// rest better than a table started afresh, there or at any other row. Each
// code is the longest string the table holds: after a shorter one the
// decoder defines a string the table already has, a code spent for nothing.
// Long runs of one index (the background) are taken a whole table string at
// a time rather than pixel by pixel.
class LzwEncoder {
 public:
  // The sub-blocks, each after its length byte, without the terminator, of
  // the `width` x `height` indices from `indices`, whose rows are `stride`
  // apart.
  const std::vector<GifByteType>& encode(const GifByteType* indices, int width, int height, std::size_t stride,
                                         int minimumCodeSize) {
    out_.clear();
    block_.clear();
    bits_ = 0;
    pending_ = 0;
    clearCode_ = 1 << minimumCodeSize;
    minimumCodeSize_ = minimumCodeSize;
    startTable();
    put(clearCode_);
    int current = indices[0];
    // The strings run on from the end of one row into the next.
    std::size_t at = 1;
    for (int y = 0; y < height; ++y) {
      const GifByteType* row = indices + static_cast<std::size_t>(y) * stride;
      const std::size_t count = static_cast<std::size_t>(width);
      while (at < count) {
        const int next = row[at];
        if (runOf_[current] == next) {
          const std::size_t run = runLength(row + at, count - at);
          at += run;
          takeRun(current, next, run);
          continue;
        }
        const int found = lookUp(current, next);
        if (found > 0) {
          current = found;
        } else {
          put(current);
          add(current, next);
          current = next;
        }
        ++at;
      }
      at = 0;
    }
    put(current);
    put(clearCode_ + 1);
    if (bits_ > 0) byte(static_cast<GifByteType>(pending_));
    flushBlock();
    return out_;
  }

 private:
  static constexpr int kLargestCode = 4095;

  void startTable() {
    nextCode_ = clearCode_ + 2;
    codeSize_ = minimumCodeSize_ + 1;
    sizeLimit_ = 1 << codeSize_;
    // Each string's row of following codes is emptied as the string
    // enters the table; the single indices' rows are emptied here.
    next_.resize(static_cast<std::size_t>(kLargestCode + 1) * clearCode_);
    std::fill_n(next_.begin(), static_cast<std::ptrdiff_t>(clearCode_) * clearCode_, std::uint16_t{0});
    for (int code = 0; code <= kLargestCode; ++code) runOf_[code] = -1;
    for (int index = 0; index < clearCode_; ++index) {
      runOf_[index] = index;
      runLength_[index] = 1;
      runCodes_[index].assign(2, 0);
      runCodes_[index][1] = index;
    }
  }
  // The code of the string `prefix` followed by `index`, or 0 when the
  // table has none: no string's code is 0, which is a single index.
  int lookUp(int prefix, int index) const { return next_[static_cast<std::size_t>(prefix) * clearCode_ + index]; }
  // Adds the string of `prefix` followed by `index` as the next code while
  // the table has room.
  void add(int prefix, int index) {
    if (nextCode_ >= kLargestCode) return;
    next_[static_cast<std::size_t>(prefix) * clearCode_ + index] = static_cast<std::uint16_t>(nextCode_);
    std::fill_n(next_.begin() + static_cast<std::ptrdiff_t>(nextCode_) * clearCode_, clearCode_, std::uint16_t{0});
    if (runOf_[prefix] == index) {
      // The string is one index repeated, one longer than any before.
      runOf_[nextCode_] = index;
      runLength_[nextCode_] = runLength_[prefix] + 1;
      runCodes_[index].push_back(static_cast<std::uint16_t>(nextCode_));
    }
    ++nextCode_;
  }
  // `current` is a string of `index` repeated; `run` more of it follow.
  // Exactly as taking them one by one: the string grows while the table
  // has it, and where it has not, its code goes out and the longer string
  // is added.
  void takeRun(int& current, int index, std::size_t run) {
    std::size_t length = static_cast<std::size_t>(runLength_[current]);
    for (;;) {
      const std::size_t longest = runCodes_[index].size() - 1;
      if (length + run <= longest) {
        current = runCodes_[index][length + run];
        return;
      }
      run -= longest - length;
      current = runCodes_[index][longest];
      put(current);
      add(current, index);
      current = index;
      length = 1;
      run -= 1;
      if (run == 0) return;
    }
  }
  void put(int code) {
    pending_ |= static_cast<std::uint32_t>(code) << bits_;
    bits_ += codeSize_;
    while (bits_ >= 8) {
      byte(static_cast<GifByteType>(pending_ & 0xFF));
      pending_ >>= 8;
      bits_ -= 8;
    }
    // The next code needs a wider size once the table reaches this one's limit.
    if (nextCode_ >= sizeLimit_ && codeSize_ < 12) {
      ++codeSize_;
      sizeLimit_ = 1 << codeSize_;
    }
  }
  void byte(GifByteType value) {
    block_.push_back(value);
    if (block_.size() == 255) flushBlock();
  }
  void flushBlock() {
    if (block_.empty()) return;
    out_.push_back(static_cast<GifByteType>(block_.size()));
    out_.insert(out_.end(), block_.begin(), block_.end());
    block_.clear();
  }

  int minimumCodeSize_ = 2;
  int clearCode_ = 4;
  int nextCode_ = 6;
  int codeSize_ = 3;
  int sizeLimit_ = 8;
  std::uint32_t pending_ = 0;
  int bits_ = 0;
  // For each code in the table and each index, the code of that string
  // followed by the index (0 for none): a look-up is one load.
  std::vector<std::uint16_t> next_;
  std::vector<int> runOf_ = std::vector<int>(kLargestCode + 1, -1);
  std::vector<int> runLength_ = std::vector<int>(kLargestCode + 1, 0);
  std::vector<std::vector<std::uint16_t>> runCodes_ = std::vector<std::vector<std::uint16_t>>(256);
  std::vector<GifByteType> block_;
  std::vector<GifByteType> out_;
};

// Writes the GIF through an OutputFile, which puts it in place only once it
// is complete.
class GifWriter {
 public:
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  explicit GifWriter(const std::string& path) : path_(path) {}
  ~GifWriter() {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
  }

  bool open(int width, int height) {
    if (!output_.open(path_)) return fail(output_.error().c_str());
    // The GIF library closes the descriptor it writes through; the output
    // keeps its own open to sync the file before putting it in place.
    UniqueFd handed(dup(output_.descriptor()));
    if (!handed.valid()) return fail(std::strerror(errno));
    int error = 0;
    gif_ = EGifOpenFileHandle(handed.get(), &error);
    if (gif_ == nullptr) return fail(GifErrorString(error));
    handed.release();
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR) return failGif();
    // The recording loops for ever.
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof application, application) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
      return failGif();
    }
    return true;
  }

  // Adds `frame` as the smallest rectangle that holds every pixel that
  // differs from what the recording shows so far: the rectangles `changed`
  // that the paints wrote since the frame before, and the last frame's own
  // rectangle when its colours had to be approximated. (Leaving the pixels
  // inside it that stay the same transparent makes the saver's frames
  // larger, not smaller: the moving tiles fill most of the rectangle's
  // edges, and a third index among their pixels breaks the runs the
  // compression lives on. Sending as transparent only the unchanged pixels
  // of long unchanged stretches is larger too, and so is choosing it only
  // where it continues a table string, as then no string holds it.)
  bool addFrame(const Bitmap& frame, const std::vector<Rect>& changed) {
    const Rect box = first_ ? Rect{0, 0, frame.width, frame.height} : changedBox(frame, changed);
    first_ = false;
    std::vector<GifColorType> palette;
    const GifByteType* indices = nullptr;
    std::size_t stride = static_cast<std::size_t>(frame.width);
    if (indexChanges(frame, changed)) {
      dropUnusedColours();
      for (std::size_t number = 0; number < colours_.size(); ++number) {
        palette.push_back(gifColour(colours_.colour(number)));
      }
      approximated_ = {};
      indices = screenIndices_.data() + static_cast<std::size_t>(box.top) * stride + box.left;
    } else {
      indexBox(frame, box, palette);
      indices = boxIndices_.data();
      stride = static_cast<std::size_t>(box.right - box.left);
    }

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = kFrameDelayCentiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extensionLength = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength), extension) == GIF_ERROR) {
      return failGif();
    }
    // A colour map holds a power of two of at least two entries.
    int mapSize = 2;
    int mapBits = 1;
    while (static_cast<std::size_t>(mapSize) < palette.size()) {
      mapSize *= 2;
      ++mapBits;
    }
    palette.resize(static_cast<std::size_t>(mapSize), GifColorType{0, 0, 0});
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(mapSize, palette.data()),
                                                                   GifFreeMapObject);
    if (!map) return fail("out of memory");
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (EGifPutImageDesc(gif_, box.left, box.top, width, height, false, map.get()) == GIF_ERROR) return failGif();
    // The image data starts with the smallest code size, which giflib has
    // written from the colour map: at least 2 bits.
    const std::vector<GifByteType>& data = encoder_.encode(indices, width, height, stride, std::max(2, mapBits));
    for (std::size_t at = 0; at < data.size(); at += data[at] + 1u) {
      const int written =
          at == 0 ? EGifPutCode(gif_, std::max(2, mapBits), &data[at]) : EGifPutCodeNext(gif_, &data[at]);
      if (written == GIF_ERROR) return failGif();
    }
    if (EGifPutCodeNext(gif_, nullptr) == GIF_ERROR) return failGif();
    return true;
  }

  bool finish() {
    int error = 0;
    // Closing the GIF writes its last bytes and closes its descriptor.
    const int closed = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (closed == GIF_ERROR) return failGif(error);
    if (!output_.finish()) return fail(output_.error().c_str());
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool fail(const char* reason) {
    error_ = reason != nullptr ? reason : "unknown error";
    return false;
  }
  // A failed write says why in errno; giflib's own text would only guess
  // (it calls every failed write of image data a full disk).
  bool failGif(int error) {
    const int reason = errno;
    const bool systemFailure =
        error == E_GIF_ERR_WRITE_FAILED || error == E_GIF_ERR_CLOSE_FAILED || error == E_GIF_ERR_DISK_IS_FULL;
    return fail(systemFailure && reason != 0 ? std::strerror(reason) : GifErrorString(error));
  }
  bool failGif() { return failGif(gif_->Error); }

  // The bounding box of `changed` and of what the last frame approximated,
  // within the frame; a frame that changes nothing still takes one pixel.
  Rect changedBox(const Bitmap& frame, const std::vector<Rect>& changed) const {
    Rect box = approximated_;
    for (const Rect& rect : changed) {
      if (rect.left >= rect.right || rect.top >= rect.bottom) continue;
      box = box.left >= box.right ? rect
                                  : Rect{std::min(box.left, rect.left), std::min(box.top, rect.top),
                                         std::max(box.right, rect.right), std::max(box.bottom, rect.bottom)};
    }
    box = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, frame.width),
           std::min(box.bottom, frame.height)};
    if (box.left >= box.right || box.top >= box.bottom) return Rect{0, 0, 1, 1};
    return box;
  }

  // Brings the indices of the whole screen up to `frame` where the paints
  // changed it, each colour keeping its number from frame to frame; false
  // when the screen holds more than 256 colours. Once the numbers run out
  // they start afresh, and the screen is indexed whole.
  bool indexChanges(const Bitmap& frame, const std::vector<Rect>& changed) {
    const Rect whole{0, 0, frame.width, frame.height};
    if (screenIndices_.empty()) {
      screenIndices_.resize(static_cast<std::size_t>(frame.width) * frame.height);
      screenIndexed_ = false;
    }
    if (screenIndexed_) {
      for (const Rect& rect : changed) {
        const Rect within = intersection(rect, whole);
        if (within.left < within.right && !indexRect(frame, within)) {
          screenIndexed_ = false;
          break;
        }
      }
      if (screenIndexed_) return true;
    }
    colours_.clear();
    screenIndexed_ = indexRect(frame, whole);
    return screenIndexed_;
  }

  // Gives each pixel of `rect` the number of its colour; false when there
  // are more than 256.
  bool indexRect(const Bitmap& frame, const Rect& rect) {
    for (int y = rect.top; y < rect.bottom; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * frame.width;
      const Pixel* now = frame.pixels + row;
      GifByteType* out = screenIndices_.data() + row;
      // One look-up for each change of colour. The changed rectangles are
      // mostly tiles, whose runs are short and taken pixel by pixel; a run
      // that goes on for a while (the background) is measured at once.
      Pixel last = now[rect.left];
      std::size_t number = colours_.numberOf(rgbOf(last));
      if (number >= kGifColours) return false;
      for (int x = rect.left; x < rect.right;) {
        if (now[x] != last) {
          last = now[x];
          number = colours_.numberOf(rgbOf(last));
          if (number >= kGifColours) return false;
        }
        if (x + kLongRun < rect.right && now[x + kLongRun] == last) {
          const int end = x + static_cast<int>(runLength(now + x, static_cast<std::size_t>(rect.right - x)));
          std::memset(out + x, static_cast<int>(number), static_cast<std::size_t>(end - x));
          x = end;
        } else {
          out[x++] = static_cast<GifByteType>(number);
        }
      }
    }
    return true;
  }

  // Numbers the colours still on the screen afresh, in their old order,
  // once the colour map would otherwise grow: the background's colour
  // changes as it fades, and the colours it leaves behind would only
  // lengthen every code.
  void dropUnusedColours() {
    if (colours_.size() <= coloursKept_) return;
    // Counted and renumbered a run of one index at a time.
    std::size_t uses[kGifColours] = {};
    for (std::size_t at = 0; at < screenIndices_.size();) {
      const std::size_t run = runLength(screenIndices_.data() + at, screenIndices_.size() - at);
      uses[screenIndices_[at]] += run;
      at += run;
    }
    std::vector<Pixel> kept;
    GifByteType renumbered[kGifColours] = {};
    for (std::size_t number = 0; number < colours_.size(); ++number) {
      if (uses[number] == 0) continue;
      renumbered[number] = static_cast<GifByteType>(kept.size());
      kept.push_back(colours_.colour(number));
    }
    if (kept.size() < colours_.size()) {
      for (std::size_t at = 0; at < screenIndices_.size();) {
        const std::size_t run = runLength(screenIndices_.data() + at, screenIndices_.size() - at);
        std::memset(screenIndices_.data() + at, renumbered[screenIndices_[at]], run);
        at += run;
      }
      colours_.clear();
      for (const Pixel colour : kept) colours_.numberOf(colour);
    }
    // Checked again once the colours fill the next larger colour map.
    coloursKept_ = 2;
    while (coloursKept_ < colours_.size()) coloursKept_ *= 2;
  }

  // The indices of `box` alone and their palette, when the screen as a
  // whole has more than 256 colours: each colour's own entry when the box
  // has 256 or fewer; beyond, the most frequent keep their entries, the
  // rest take the nearest, and the box is noted as shown approximately.
  // (The screen's indices, left unfinished, are made afresh for the next
  // frame.)
  void indexBox(const Bitmap& frame, const Rect& box, std::vector<GifColorType>& palette) {
    const int width = box.right - box.left;
    boxIndices_.resize(static_cast<std::size_t>(width) * (box.bottom - box.top));
    colours_.clear();
    bool exact = true;
    GifByteType* out = boxIndices_.data();
    for (int y = box.top; y < box.bottom && exact; ++y) {
      const Pixel* now = frame.pixels + static_cast<std::size_t>(y) * frame.width;
      for (int x = box.left; x < box.right;) {
        const int end = x + static_cast<int>(runLength(now + x, static_cast<std::size_t>(box.right - x)));
        const std::size_t number = colours_.numberOf(rgbOf(now[x]));
        if (number >= kGifColours) {
          exact = false;
          break;
        }
        std::memset(out, static_cast<int>(number), static_cast<std::size_t>(end - x));
        out += end - x;
        x = end;
      }
    }
    if (exact) {
      for (std::size_t number = 0; number < colours_.size(); ++number) {
        palette.push_back(gifColour(colours_.colour(number)));
      }
      approximated_ = {};
      return;
    }
    approximated_ = box;
    std::vector<std::size_t> frequency;
    for (int y = box.top; y < box.bottom; ++y) {
      const Pixel* now = frame.pixels + static_cast<std::size_t>(y) * frame.width;
      for (int x = box.left; x < box.right; ++x) {
        const std::size_t number = colours_.numberOf(rgbOf(now[x]));
        if (number >= frequency.size()) frequency.resize(number + 1, 0);
        ++frequency[number];
      }
    }
    const std::vector<GifByteType> indexOf = paletteOf(colours_, frequency, palette);
    out = boxIndices_.data();
    for (int y = box.top; y < box.bottom; ++y) {
      const Pixel* now = frame.pixels + static_cast<std::size_t>(y) * frame.width;
      for (int x = box.left; x < box.right; ++x) *out++ = indexOf[colours_.numberOf(rgbOf(now[x]))];
    }
  }

  std::string path_;
  OutputFile output_;
  GifFileType* gif_ = nullptr;
  std::string error_;
  bool first_ = true;
  // Where what a viewer shows may differ from the last frame: the box of a
  // frame whose colours were approximated, else empty.
  Rect approximated_{};
  // The colours by number, and the number of each pixel of the screen in
  // it, kept from frame to frame while `screenIndexed_` holds.
  ColourTable colours_;
  std::vector<GifByteType> screenIndices_;
  bool screenIndexed_ = false;
  // The size of colour map that the colours filled when last renumbered.
  std::size_t coloursKept_ = 2;
  // The indices of a frame's box alone, when the screen has too many
  // colours for one palette.
  std::vector<GifByteType> boxIndices_;
  LzwEncoder encoder_;
};

}  // namespace

IndexedImage indexColours(const Bitmap& frame) {
  const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
  IndexedImage image;
  image.indices.resize(count);
  ColourTable table;
  std::vector<std::size_t> frequency;
  for (std::size_t at = 0; at < count; ++at) {
    const std::size_t number = table.numberOf(rgbOf(frame.pixels[at]));
    if (number >= frequency.size()) frequency.resize(number + 1, 0);
    ++frequency[number];
  }
  const std::vector<GifByteType> indexOf = paletteOf(table, frequency, image.colours);
  for (std::size_t at = 0; at < count; ++at) image.indices[at] = indexOf[table.numberOf(rgbOf(frame.pixels[at]))];
  return image;
}

int recordGif(const std::string& path, int seconds, const SimulatedScreen& screen, WindowProc procedure) {
  const long frames = static_cast<long>(seconds) * screen.framesPerSecond;
  GifWriter writer(path);
  if (!writer.open(screen.width, screen.height)) {
    std::fprintf(stderr, "tazuneko: cannot write the recording %s: %s\n", path.c_str(), writer.error().c_str());
    return 1;
  }
  // On a terminal the progress line is rewritten in place after every
  // frame; a log or a pipe gets only the line the recording ended on.
  const bool onTerminal = isatty(STDERR_FILENO) == 1;
  long framesRecorded = 0;
  const bool recorded =
      runOffscreenWindow(screen, frames, procedure, [&](long frame, OffscreenWindowHost& host, Window&) {
        if (!writer.addFrame(*host.pixels(), host.takeScreenChanges())) return false;
        framesRecorded = frame + 1;
        if (onTerminal) {
          std::fprintf(stderr, "\rtazuneko: recording %s: frame %ld of %ld", path.c_str(), framesRecorded, frames);
        }
        return true;
      });
  if (!onTerminal) {
    std::fprintf(stderr, "tazuneko: recording %s: frame %ld of %ld", path.c_str(), framesRecorded, frames);
  }
  std::fputc('\n', stderr);
  if (!recorded || !writer.finish()) {
    std::fprintf(stderr, "tazuneko: cannot write the recording %s: %s\n", path.c_str(), writer.error().c_str());
    return 1;
  }
  std::fprintf(stderr, "tazuneko: wrote %s (%ld frames of %dx%d, %d s)\n", path.c_str(), frames, screen.width,
               screen.height, seconds);
  return 0;
}
