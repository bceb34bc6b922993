/*
 * Carries the settings between a Settings value and five integer keys of one profile section, and
 * builds and translates the message for a failed save. Reading and writing each list the keys, so
 * a key renamed in one must be renamed in the other. The translation splits lines at the ": " that
 * the message puts after its labels.
 */
#include "config/settings.h"

#include <string>

#include "platform/profile.h"

Settings readSettings() {
  Settings settings;
  const ProfileIntKey keys[] = {
      {"DSP", &settings.pattern},          {"RGBR", &settings.background.red}, {"RGBG", &settings.background.green},
      {"RGBB", &settings.background.blue}, {"COMM", &settings.showComments},
  };
  getPrivateProfileInts(kSettingsSection, keys, std::size(keys), kSettingsFile);
  return settings;
}

std::optional<ProfileWriteFailure> writeSettings(const Settings& settings) {
  // The pairs below hold only pointers into these strings, so the strings must outlive the write.
  const std::string pattern = std::to_string(settings.pattern);
  const std::string red = std::to_string(settings.background.red);
  const std::string green = std::to_string(settings.background.green);
  const std::string blue = std::to_string(settings.background.blue);
  const std::string showComments = std::to_string(settings.showComments);
  const ProfileKeyValue pairs[] = {
      {"DSP", pattern.c_str()}, {"RGBR", red.c_str()},          {"RGBG", green.c_str()},
      {"RGBB", blue.c_str()},   {"COMM", showComments.c_str()},
  };
  return writePrivateProfileStrings(kSettingsSection, pairs, std::size(pairs), kSettingsFile);
}

std::string settingsNotSavedMessage(const ProfileWriteFailure& failure) {
  return "設定を保存できませんでした。\n保存先: " + failure.path + "\n理由: " + failure.reason;
}

std::string translateMessageLines(const std::string& message,
                                  const std::function<std::string(const std::string&)>& translate) {
  std::string translated;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = message.find('\n', start);
    const std::string line = message.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t colon = line.find(": ");
    // Only the first ": " splits: "A: b: c" has "A:" translated and " b: c" kept.
    translated +=
        colon == std::string::npos ? translate(line) : translate(line.substr(0, colon + 1)) + line.substr(colon + 1);
    // A message ending in a newline still has its empty last line given to `translate`.
    if (end == std::string::npos) return translated;
    translated += '\n';
    start = end + 1;
  }
}
