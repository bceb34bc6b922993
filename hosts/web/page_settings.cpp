#include "hosts/web/page_settings.h"

#include <emscripten/emscripten.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/command_line.h"
#include "config/run_overrides.h"
#include "config/settings.h"
#include "platform/profile.h"

// The page's storage, through the script: a stored value as a new UTF-8
// text the caller frees, or null when the key is not stored or the storage
// cannot be read; and a write, answering null or why it failed.
// The bodies of these calls are the page's script, not C++: they keep their own layout.
// clang-format off
EM_JS(char*, pageScriptStoredValue, (const char* key), {
  const value = tazunekoPage.storedValue(UTF8ToString(key));
  return value === null ? 0 : allocateUTF8(value);
});
EM_JS(char*, pageScriptStoreValue, (const char* key, const char* value), {
  const failure = tazunekoPage.storeValue(UTF8ToString(key), UTF8ToString(value));
  return failure === null ? 0 : allocateUTF8(failure);
});
// clang-format on

namespace {

constexpr const char* kStoredKeys[] = {"DSP", "RGBR", "RGBG", "RGBB", "COMM"};

// The file as loadStoredSettings left it: its text and its file number,
// which a replacement of the file changes even when the text stays.
struct LoadedFile {
  std::string text;
  ino_t number = 0;
};
LoadedFile loaded;

std::string settingsPath() { return profilePath(kSettingsFile); }

LoadedFile currentFile() {
  const std::string path = settingsPath();
  std::ifstream file(path, std::ios::binary);
  LoadedFile current{std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())};
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) current.number = status.st_ino;
  return current;
}

// No value the program reads needs more than this: its digits stop growing
// the number long before. A longer stored value is cut here, so that the
// file stays small enough to be a settings file, which the dialog can then
// replace.
constexpr std::size_t kStoredValueLimit = 4096;

// A stored value as the rest of its line in a file: up to the first line
// break (a zero byte ends the text already).
std::string asLineValue(const char* value) {
  std::string line(value);
  return line.substr(0, std::min(line.find_first_of("\r\n"), kStoredValueLimit));
}

std::string overrideWarnings;

}  // namespace

void loadStoredSettings() {
  std::string text = std::string("[") + kSettingsSection + "]\n";
  for (const char* key : kStoredKeys) {
    if (char* value = pageScriptStoredValue(key)) {
      text += std::string(key) + "=" + asLineValue(value) + "\n";
      std::free(value);
    }
  }
  setenv("XDG_CONFIG_HOME", kPageSettingsFolder, 1);
  mkdir(kPageSettingsFolder, 0700);
  std::FILE* file = std::fopen(settingsPath().c_str(), "wb");
  if (file != nullptr) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  loaded = currentFile();
}

std::string saveChangedSettings() {
  const LoadedFile now = currentFile();
  if (now.text == loaded.text && now.number == loaded.number) return {};
  const Settings settings = readSettings();
  const std::int32_t values[] = {settings.pattern, settings.background.red, settings.background.green,
                                 settings.background.blue, settings.showComments};
  std::string failure;
  for (std::size_t index = 0; index < std::size(kStoredKeys) && failure.empty(); ++index) {
    if (char* reason = pageScriptStoreValue(kStoredKeys[index], std::to_string(values[index]).c_str())) {
      failure = reason;
      std::free(reason);
    }
  }
  loaded = currentFile();
  return failure;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pageSetOverrides(const char* order, const char* background, const char* comments) {
  SettingsOverrides overrides;
  overrideWarnings.clear();
  // Each word is read alone by the command line, so that one word it refuses
  // costs only its own choice.
  const auto readWord = [&](const char* option, const std::string& word) {
    if (word.empty()) return;
    const Invocation invocation = parseCommandLine({"--window", option, word}, nullptr);
    if (invocation.mode == Mode::Error) {
      overrideWarnings += (overrideWarnings.empty() ? "" : "\n") + invocation.error;
      return;
    }
    if (invocation.overrides.pattern) overrides.pattern = invocation.overrides.pattern;
    if (invocation.overrides.background) overrides.background = invocation.overrides.background;
  };
  readWord("--order", order);
  readWord("--background", background);
  if (comments[0] != '\0') overrides.showComments = parseProfileInt(comments) == 1 ? 1 : 0;
  setRunOverrides(overrides);
  return overrideWarnings.c_str();
}
}
