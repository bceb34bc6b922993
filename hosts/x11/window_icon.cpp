#include "hosts/x11/window_icon.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <QImage>
#include <QString>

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
      const QImage image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
      // A file of the wrong size would be drawn at the size it claims.
      if (image.isNull() || image.width() != size || image.height() != size) continue;
      packed.push_back(static_cast<std::uint32_t>(size));
      packed.push_back(static_cast<std::uint32_t>(size));
      for (int y = 0; y < size; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        packed.insert(packed.end(), row, row + size);
      }
      break;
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
