/*
 * Runs a window procedure without a visible window and can save its frames as BMP files. The host
 * hands out one surface over a DIB section and derives its clock from the number of finished
 * paints, while runRender sends the create, timer, paint and destroy messages itself. Frames
 * therefore follow one another as fast as they can be drawn.
 */
#include "platform/win32/render_win32.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/win32/dib_section.h"
#include "platform/win32/resource_module.h"

namespace {

class RenderWindowHost final : public WindowHost {
 public:
  RenderWindowHost(HINSTANCE instance, const RenderOptions& options, std::int64_t startClock)
      : instance_(instance), options_(options), startClock_(startClock) {
    // When the resize fails no bitmap is selected, which runRender detects through pixels().
    if (screen_.resize(options.width, options.height)) {
      Bitmap& pixels = screen_.bitmap();
      std::fill(pixels.pixels, pixels.pixels + static_cast<std::size_t>(pixels.width) * pixels.height, kPixelOpaque);
      paintSurface_.selected = &pixels;
    }
  }

  const ResourceModule* moduleInstance() override { return moduleResources(instance_); }
  int systemMetric(SystemMetric metric) override {
    return metric == SystemMetric::ScreenWidth ? options_.width : options_.height;
  }
  // Each paint gets the same surface, so a frame starts with the pixels the last one left.
  Surface* beginPaint() override { return &paintSurface_; }
  void endPaint(Surface*) override { ++paints_; }
  void setTimer(unsigned, unsigned) override {}
  void killTimer(unsigned) override {}
  void invalidate(bool) override {}
  void postQuitMessage(int) override {}
  // The count rises only in endPaint, so the time stands still during a paint. At 25 frames per
  // second, paints 0 to 24 share the first second. The rate must not be zero.
  std::int64_t clockSeconds() override { return startClock_ + paints_ / options_.framesPerSecond; }
  LResult defaultProc(Window*, Message, WParam, LParam) override { return 0; }

  const Bitmap* pixels() const { return paintSurface_.selected; }

 private:
  HINSTANCE instance_;
  RenderOptions options_;
  std::int64_t startClock_;
  DibSection screen_;
  Surface paintSurface_;
  long paints_ = 0;
};

void putLittle16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void putLittle32(std::string& out, std::uint32_t value) {
  putLittle16(out, value & 0xFFFF);
  putLittle16(out, value >> 16);
}

// A 24-bit bottom-up BMP file.
bool writeBmp(const Bitmap& bitmap, const std::string& path) {
  // Rows are padded to 4 bytes: 5 pixels need 15 bytes and take 18 / 4 * 4 = 16.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(bitmap.width) * 3 + 3) / 4 * 4;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(bitmap.height);
  std::string out;
  out.reserve(54 + imageBytes);
  out += "BM";
  // The pixels start after a 14-byte file header and a 40-byte info header.
  putLittle32(out, 54 + imageBytes);
  putLittle32(out, 0);
  putLittle32(out, 54);
  putLittle32(out, 40);
  putLittle32(out, static_cast<std::uint32_t>(bitmap.width));
  putLittle32(out, static_cast<std::uint32_t>(bitmap.height));
  putLittle16(out, 1);
  putLittle16(out, 24);
  // Of the six remaining header fields only the second, the image size, is set; zero compression
  // means plain RGB.
  for (int field = 0; field < 6; ++field) putLittle32(out, field == 1 ? imageBytes : 0);
  for (int row = bitmap.height - 1; row >= 0; --row) {
    const Pixel* in = bitmap.pixels + static_cast<std::size_t>(row) * bitmap.width;
    for (int column = 0; column < bitmap.width; ++column) {
      out += static_cast<char>(in[column] & 0xFF);
      out += static_cast<char>((in[column] >> 8) & 0xFF);
      out += static_cast<char>((in[column] >> 16) & 0xFF);
    }
    out.append(rowBytes - static_cast<std::uint32_t>(bitmap.width) * 3, '\0');
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // Closing comes first so that the file is closed even after a short write, and because buffered
  // bytes may fail only then.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int runRender(HINSTANCE instance, const RenderOptions& options, WindowProc procedure) {
  // The result is ignored because the folder may already exist; if it cannot be made, opening the
  // first frame file fails.
  if (!options.framesFolder.empty()) CreateDirectoryA(options.framesFolder.c_str(), nullptr);
  const std::int64_t startClock = options.clockGiven ? options.clock : static_cast<std::int64_t>(std::time(nullptr));
  RenderWindowHost host(instance, options, startClock);
  if (host.pixels() == nullptr) return 1;
  Window window{&host, nullptr};
  procedure(&window, WM_CREATE, 0, 0);
  int result = 0;
  for (long frame = 0; frame < options.frames && result == 0; ++frame) {
    // The host's setTimer does nothing, so the timer message is sent here. Frame 0 shows the state
    // WM_CREATE left.
    if (frame > 0) procedure(&window, WM_TIMER, 1, 0);
    procedure(&window, WM_PAINT, 0, 0);
    if (!options.framesFolder.empty() && frame % options.every == 0) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%06ld.bmp", frame);
      // A failed write ends the loop through `result`, yet WM_DESTROY is still sent.
      if (!writeBmp(*host.pixels(), options.framesFolder + name)) result = 1;
    }
  }
  procedure(&window, WM_DESTROY, 0, 0);
  return result;
}
