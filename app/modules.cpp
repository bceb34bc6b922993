/*
 * Turns the program's path and a module's name into the module's path, purely as text.
 */
#include "app/modules.h"

namespace {

constexpr std::string_view kHackFolder = "/libexec/xscreensaver/";

}  // namespace

std::string modulePath(std::string_view programPath, std::string_view installedFolder, std::string_view moduleName) {
  const std::size_t slash = programPath.rfind('/');
  // Keeps the final slash, which the suffix test and the plain join below both need; a path
  // without a slash gives the bare module name.
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view{} : programPath.substr(0, slash + 1);
  std::string path;
  if (folder.ends_with(kHackFolder)) {
    path = folder.substr(0, folder.size() - kHackFolder.size());
    path += '/';
    path += installedFolder;
    path += '/';
  } else {
    path = folder;
  }
  path += moduleName;
  return path;
}
