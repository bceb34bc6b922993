// Reads arbitrary bytes as the settings file, then writes new settings over
// it the way the dialog does and reads them back: whatever the user's file
// held, the reader must not fail and a saved choice must be what the saver
// reads next.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "config/settings.h"

namespace {

std::string settingsFolder;

void removeSettingsFolder() {
  std::error_code error;
  std::filesystem::remove_all(settingsFolder, error);
}

// A private folder for the settings file, in memory when /dev/shm is there.
void makeSettingsFolder() {
  const char* temporary = std::getenv("TMPDIR");
  std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (temporary != nullptr ? temporary : "/tmp");
  std::string pattern = base + "/tazuneko-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  settingsFolder = pattern;
  setenv("XDG_CONFIG_HOME", settingsFolder.c_str(), 1);
  std::atexit(removeSettingsFolder);
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t written = write(fd, data + done, size - done);
    if (written <= 0) std::abort();
    done += static_cast<std::size_t>(written);
  }
  close(fd);
}

constexpr std::int32_t kValues[] = {0, 1, 128, 255, -1, 2147483647, -2147483647 - 1};

std::int32_t valueAt(std::size_t index) { return kValues[index % std::size(kValues)]; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (settingsFolder.empty()) makeSettingsFolder();
  const std::string path = settingsFolder + "/" + kSettingsFile;
  writeFile(path, data, size);
  readSettings();

  const Settings chosen{
      valueAt(size), {valueAt(size / 7), valueAt(size / 49), valueAt(size / 343)}, valueAt(size / 2401)};
  writeSettings(chosen);
  const bool textFile = std::char_traits<char>::find(reinterpret_cast<const char*>(data), size, '\0') == nullptr;
  if (textFile && !(readSettings() == chosen)) std::abort();
  return 0;
}
