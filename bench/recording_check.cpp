// Whether every frame of a recording, as a viewer shows it (each image laid
// over the ones before), is exactly the frame the saver renders with the
// same screen and clock. The GIF is read one image at a time, so that a
// long recording at a large size needs no more than one frame's memory.
//   recording_check GIF WIDTH HEIGHT CLOCK
// The settings come from the same place as the recording's did.
#include <gif_lib.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "hosts/headless/offscreen_window.h"
#include "hosts/qt_text/text_renderer.h"
#include "saver/saver.h"

namespace {

enum class NextImage { Shown, Ended, Unreadable };

// Reads the next image of `gif` onto `shown`.
NextImage showNextImage(GifFileType* gif, std::vector<Pixel>& shown, int width, std::vector<GifPixelType>& row) {
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  do {
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return NextImage::Unreadable;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return NextImage::Unreadable;
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return NextImage::Unreadable;
      }
    }
  } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
  if (record == TERMINATE_RECORD_TYPE) return NextImage::Ended;
  if (DGifGetImageDesc(gif) == GIF_ERROR) return NextImage::Unreadable;
  const GifImageDesc& place = gif->Image;
  const ColorMapObject* map = place.ColorMap != nullptr ? place.ColorMap : gif->SColorMap;
  if (map == nullptr || place.Interlace) return NextImage::Unreadable;
  row.resize(static_cast<std::size_t>(place.Width));
  for (int y = 0; y < place.Height; ++y) {
    if (DGifGetLine(gif, row.data(), place.Width) == GIF_ERROR) return NextImage::Unreadable;
    Pixel* out = shown.data() + static_cast<std::size_t>(place.Top + y) * width + place.Left;
    for (int x = 0; x < place.Width; ++x) {
      const GifColorType& entry = map->Colors[row[x] % map->ColorCount];
      out[x] = pixelFromRgb(entry.Red, entry.Green, entry.Blue);
    }
  }
  return NextImage::Shown;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: recording_check GIF WIDTH HEIGHT CLOCK\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  installQtTextRenderer();
  SimulatedScreen screen;
  screen.width = std::atoi(argv[2]);
  screen.height = std::atoi(argv[3]);
  screen.clockGiven = true;
  screen.clock = std::atoll(argv[4]);
  int openError = 0;
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> gif(DGifOpenFileName(argv[1], &openError),
                                                           [](GifFileType* file) { DGifCloseFile(file, nullptr); });
  if (!gif || gif->SWidth != screen.width || gif->SHeight != screen.height) {
    std::fprintf(stderr, "recording_check: %s is no %dx%d GIF\n", argv[1], screen.width, screen.height);
    return 2;
  }
  std::vector<Pixel> shown(static_cast<std::size_t>(screen.width) * screen.height, kPixelOpaque);
  std::vector<GifPixelType> row;
  long frames = 0;
  long equal = 0;
  NextImage next = NextImage::Shown;
  // The saver runs frame by frame beside the GIF until the GIF ends.
  runOffscreenWindow(screen, 1L << 40, ScreenSaverProc, [&](long frame, OffscreenWindowHost& host, Window&) {
    next = showNextImage(gif.get(), shown, screen.width, row);
    if (next != NextImage::Shown) return false;
    ++frames;
    const Pixel* rendered = host.pixels()->pixels;
    long differing = 0;
    for (std::size_t at = 0; at < shown.size(); ++at)
      differing += (shown[at] & 0x00FFFFFFu) != (rendered[at] & 0x00FFFFFFu);
    if (differing == 0) {
      ++equal;
    } else {
      std::printf("frame %ld differs from the render in %ld pixels\n", frame, differing);
    }
    return true;
  });
  if (next == NextImage::Unreadable) {
    std::fprintf(stderr, "recording_check: cannot read %s: %s\n", argv[1], GifErrorString(gif->Error));
    return 2;
  }
  std::printf("decoded frames equal to the render: %ld of %ld\n", equal, frames);
  return equal == frames && frames > 0 ? 0 : 1;
}
