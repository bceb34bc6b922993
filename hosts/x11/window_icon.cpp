#include "hosts/x11/window_icon.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

// The sizes a window manager picks from; the largest installed icon is left
// out, as no task bar draws it and it would make the property 256 KiB.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128};

// Adds each folder of a colon-separated list, skipping empty entries, which
// the base-directory rules say to ignore.
void addFolderList(std::vector<std::string>& folders, std::string_view list) {
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
}

// Appends the icon at `path` to `packed`, its width and height, then its
// pixels as 0xAARRGGBB words, alpha not premultiplied; false, with nothing
// appended, when the file cannot be read or is not `size` pixels square (a
// file of the wrong size would be drawn at the size it claims).
bool appendIcon(std::vector<std::uint32_t>& packed, const std::string& path, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  if (image.width != static_cast<png_uint_32>(size) || image.height != static_cast<png_uint_32>(size)) {
    png_image_free(&image);
    return false;
  }
  // Bytes in a fixed order, packed into words below, whatever the
  // machine's byte order.
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return false;
  packed.push_back(static_cast<std::uint32_t>(size));
  packed.push_back(static_cast<std::uint32_t>(size));
  for (std::size_t at = 0; at + 3 < pixels.size(); at += 4) {
    packed.push_back(std::uint32_t{pixels[at + 3]} << 24 | std::uint32_t{pixels[at]} << 16 |
                     std::uint32_t{pixels[at + 1]} << 8 | std::uint32_t{pixels[at + 2]});
  }
  return true;
}

}  // namespace

std::vector<std::string> iconDataFolders() {
  std::vector<std::string> folders;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    folders.emplace_back(dataHome);
  } else if (home != nullptr && home[0] == '/') {
    folders.push_back(std::string(home) + "/.local/share");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  addFolderList(folders, dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share");
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) folders.push_back((program.parent_path().parent_path() / "share").string());
  return folders;
}

std::vector<std::uint32_t> packedWindowIcon(const std::vector<std::string>& folders) {
  std::vector<std::uint32_t> packed;
  for (const int size : kIconSizes) {
    for (const std::string& folder : folders) {
      const std::string path =
          folder + "/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/tazuneko.png";
      if (appendIcon(packed, path, size)) break;
    }
  }
  return packed;
}

void setWindowIcon(const XDisplay& display, xcb_window_t window) {
  const std::vector<std::uint32_t> packed = packedWindowIcon(iconDataFolders());
  if (packed.empty()) return;
  xcb_change_property(display.connection, XCB_PROP_MODE_REPLACE, window, internAtom(display, "_NET_WM_ICON"),
                      XCB_ATOM_CARDINAL, 32, static_cast<std::uint32_t>(packed.size()), packed.data());
}
