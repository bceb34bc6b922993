/*
 * Plays a window procedure against a simulated screen whose pixels live in a DIB section, and
 * saves chosen frames as BMP files. runRender builds the host and gives runSimulatedScreen a
 * callback that passes the host's current bitmap to writeBmp. Each file is assembled in memory and
 * then written in one call.
 */
#include "hosts/win32/render_win32.h"

#include <cstdio>
#include <string>

#include "hosts/offscreen/simulated_screen.h"
#include "hosts/win32/dib_section.h"
#include "hosts/win32/resource_module.h"
#include "hosts/win32/wide_text.h"

namespace {

// The screen's pixels are a DIB section, so that GDI draws the caption texts
// into them; the resources are the program's own.
class RenderWindowHost final : public SimulatedScreenHost {
 public:
  RenderWindowHost(HINSTANCE instance, const SimulatedScreen& screen, std::int64_t startClock)
      : SimulatedScreenHost(screen, startClock), instance_(instance) {
    // When the section cannot be made nothing is shown; runRender checks pixels() before it starts
    // the run.
    if (screen_.resize(screen.width, screen.height)) showOn(&screen_.bitmap());
  }

  const ResourceModule* moduleInstance() override { return moduleResources(instance_); }

 private:
  HINSTANCE instance_;
  DibSection screen_;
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
  // BMP rows are padded to a multiple of four bytes: a width of 5 has 15 colour bytes, and (15 +
  // 3) / 4 * 4 gives 16.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(bitmap.width) * 3 + 3) / 4 * 4;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(bitmap.height);
  std::string out;
  out.reserve(54 + imageBytes);
  out += "BM";
  putLittle32(out, 54 + imageBytes);
  putLittle32(out, 0);
  putLittle32(out, 54);
  putLittle32(out, 40);
  putLittle32(out, static_cast<std::uint32_t>(bitmap.width));
  putLittle32(out, static_cast<std::uint32_t>(bitmap.height));
  putLittle16(out, 1);
  putLittle16(out, 24);
  for (int field = 0; field < 6; ++field) putLittle32(out, field == 1 ? imageBytes : 0);
  // The positive height in the header means bottom row first, so the top-down bitmap is walked
  // backwards.
  for (int row = bitmap.height - 1; row >= 0; --row) {
    const Pixel* in = bitmap.pixels + static_cast<std::size_t>(row) * bitmap.width;
    for (int column = 0; column < bitmap.width; ++column) {
      out += static_cast<char>(in[column] & 0xFF);
      out += static_cast<char>((in[column] >> 8) & 0xFF);
      out += static_cast<char>((in[column] >> 16) & 0xFF);
    }
    out.append(rowBytes - static_cast<std::uint32_t>(bitmap.width) * 3, '\0');
  }
  std::FILE* file = _wfopen(wideFromUtf8(path).c_str(), L"wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // fclose comes first in the expression so that the file is closed even after a short write, and
  // its own failure to flush counts too.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int runRender(HINSTANCE instance, const SimulatedScreen& screen, long frames, const std::string& framesFolder,
              int every, WindowProc procedure) {
  // The result is ignored because an existing folder also makes this call fail; a folder that is
  // really absent shows up when writeBmp cannot open its file.
  if (!framesFolder.empty()) CreateDirectoryW(wideFromUtf8(framesFolder).c_str(), nullptr);
  RenderWindowHost host(instance, screen, startClockOf(screen));
  if (host.pixels() == nullptr) return 1;
  const bool written = runSimulatedScreen(host, frames, procedure, [&](long frame, Window&) {
    // With `every` at 3, frame 6 is written as frame-000006.bmp while 7 and 8 are passed over.
    if (framesFolder.empty() || frame % every != 0) return true;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06ld.bmp", frame);
    return writeBmp(*host.pixels(), framesFolder + name);
  });
  return written ? 0 : 1;
}
