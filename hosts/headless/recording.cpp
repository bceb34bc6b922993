#include "hosts/headless/recording.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "hosts/headless/offscreen_window.h"
#include "hosts/headless/output_file.h"

namespace {

// A frame stays on screen for one period of the saver's timer, 90 ms.
constexpr int kFrameDelayCentiseconds = 9;
constexpr std::size_t kGifColours = 256;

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

  bool addFrame(const Bitmap& frame) {
    IndexedImage image = indexColours(frame);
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
    while (static_cast<std::size_t>(mapSize) < image.colours.size()) mapSize *= 2;
    std::vector<GifColorType> entries(image.colours);
    entries.resize(static_cast<std::size_t>(mapSize), GifColorType{0, 0, 0});
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(mapSize, entries.data()),
                                                                     GifFreeMapObject);
    if (!map) return fail("out of memory");
    if (EGifPutImageDesc(gif_, 0, 0, frame.width, frame.height, false, map.get()) == GIF_ERROR) return failGif();
    for (int y = 0; y < frame.height; ++y) {
      GifByteType* row = image.indices.data() + static_cast<std::size_t>(y) * frame.width;
      if (EGifPutLine(gif_, row, frame.width) == GIF_ERROR) return failGif();
    }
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

  std::string path_;
  OutputFile output_;
  GifFileType* gif_ = nullptr;
  std::string error_;
};

}  // namespace

IndexedImage indexColours(const Bitmap& frame) {
  const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
  IndexedImage image;
  image.indices.resize(count);
  std::unordered_map<Pixel, std::size_t> frequency;
  for (std::size_t at = 0; at < count; ++at) ++frequency[rgbOf(frame.pixels[at])];

  std::vector<std::pair<Pixel, std::size_t>> byFrequency(frequency.begin(), frequency.end());
  std::sort(byFrequency.begin(), byFrequency.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  const std::size_t kept = std::min(byFrequency.size(), kGifColours);
  std::unordered_map<Pixel, GifByteType> indexOf;
  for (std::size_t index = 0; index < kept; ++index) {
    image.colours.push_back(gifColour(byFrequency[index].first));
    indexOf[byFrequency[index].first] = static_cast<GifByteType>(index);
  }
  for (std::size_t rest = kept; rest < byFrequency.size(); ++rest) {
    const Pixel colour = byFrequency[rest].first;
    std::size_t nearest = 0;
    for (std::size_t index = 1; index < kept; ++index) {
      if (distanceSquared(colour, byFrequency[index].first) < distanceSquared(colour, byFrequency[nearest].first)) {
        nearest = index;
      }
    }
    indexOf[colour] = static_cast<GifByteType>(nearest);
  }
  for (std::size_t at = 0; at < count; ++at) image.indices[at] = indexOf[rgbOf(frame.pixels[at])];
  return image;
}

int recordGif(const std::string& path, int seconds, RenderOptions options, WindowProc procedure) {
  options.frames = static_cast<long>(seconds) * options.framesPerSecond;
  GifWriter writer(path);
  if (!writer.open(options.width, options.height)) {
    std::fprintf(stderr, "tazuneko: cannot write the recording %s: %s\n", path.c_str(), writer.error().c_str());
    return 1;
  }
  // On a terminal the progress line is rewritten in place after every
  // frame; a log or a pipe gets only the line the recording ended on.
  const bool onTerminal = isatty(STDERR_FILENO) == 1;
  long framesRecorded = 0;
  const bool recorded =
      runOffscreenWindow(options, procedure, [&](long frame, const OffscreenWindowHost& host, Window&) {
        if (!writer.addFrame(*host.pixels())) return false;
        framesRecorded = frame + 1;
        if (onTerminal) {
          std::fprintf(stderr, "\rtazuneko: recording %s: frame %ld of %ld", path.c_str(), framesRecorded,
                       options.frames);
        }
        return true;
      });
  if (!onTerminal) {
    std::fprintf(stderr, "tazuneko: recording %s: frame %ld of %ld", path.c_str(), framesRecorded, options.frames);
  }
  std::fputc('\n', stderr);
  if (!recorded || !writer.finish()) {
    std::fprintf(stderr, "tazuneko: cannot write the recording %s: %s\n", path.c_str(), writer.error().c_str());
    return 1;
  }
  std::fprintf(stderr, "tazuneko: wrote %s (%ld frames of %dx%d, %d s)\n", path.c_str(), options.frames,
               options.width, options.height, seconds);
  return 0;
}
