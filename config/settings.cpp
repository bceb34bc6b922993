#include "config/settings.h"

#include <string>

#include "platform/profile.h"

Settings readSettings() {
  Settings settings;
  const ProfileIntKey keys[] = {
      {"DSP", &settings.pattern},
      {"RGBR", &settings.background.red},
      {"RGBG", &settings.background.green},
      {"RGBB", &settings.background.blue},
      {"COMM", &settings.showComments},
  };
  getPrivateProfileInts(kSettingsSection, keys, std::size(keys), kSettingsFile);
  return settings;
}

void writeSettings(const Settings& settings) {
  const std::string pattern = std::to_string(settings.pattern);
  const std::string red = std::to_string(settings.background.red);
  const std::string green = std::to_string(settings.background.green);
  const std::string blue = std::to_string(settings.background.blue);
  const std::string showComments = std::to_string(settings.showComments);
  const ProfileKeyValue pairs[] = {
      {"DSP", pattern.c_str()},
      {"RGBR", red.c_str()},
      {"RGBG", green.c_str()},
      {"RGBB", blue.c_str()},
      {"COMM", showComments.c_str()},
  };
  writePrivateProfileStrings(kSettingsSection, pairs, std::size(pairs), kSettingsFile);
}
