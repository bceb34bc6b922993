/*
 * Builds the dialog module's path from the program's path by text alone, without looking at the
 * disk.
 */
#include "app/dialog_module.h"

namespace {

constexpr std::string_view kHackFolder = "/libexec/xscreensaver/";
constexpr std::string_view kModuleName = "tazuneko-dialog.so";

}  // namespace

std::string dialogModulePath(std::string_view programPath, std::string_view installedFolder) {
  const std::size_t slash = programPath.rfind('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view{} : programPath.substr(0, slash + 1);
  if (folder.ends_with(kHackFolder)) {
    // With lib/tazuneko, /usr/libexec/xscreensaver/x is cut to /usr and gives
    // /usr/lib/tazuneko/tazuneko-dialog.so.
    std::string path(folder.substr(0, folder.size() - kHackFolder.size()));
    path += '/';
    path += installedFolder;
    path += '/';
    path += kModuleName;
    return path;
  }
  std::string path(folder);
  path += kModuleName;
  return path;
}
