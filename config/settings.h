// The user's three choices, kept in the settings file "Tazuneko.ini".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/profile.h"

struct Colour {
  std::int32_t red = 0;
  std::int32_t green = 0;
  std::int32_t blue = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

struct Settings {
  std::int32_t pattern = 1;       // "DSP": 1 random order, anything else in turn
  Colour background;              // "RGBR", "RGBG", "RGBB"; red 128 marks the random background
  std::int32_t showComments = 0;  // "COMM": 1 shows each picture's comment
  friend bool operator==(const Settings&, const Settings&) = default;
};

inline constexpr const char* kSettingsFile = "Tazuneko.ini";
inline constexpr const char* kSettingsSection = "Tazuneko";

// Reads the five keys, each with its default when the file, the section or
// the key is missing.
Settings readSettings();
// Writes all five keys at once. A failed write changes nothing and is
// returned.
std::optional<ProfileWriteFailure> writeSettings(const Settings& settings);
// What the configuration dialog says when OK could not save the settings:
// that they were not saved, where and why, in the dialog's language (UTF-8).
// Each line is a text of its own or a label ending in ":" before a value
// (a path, a reason) that is no text of the dialog's.
std::string settingsNotSavedMessage(const ProfileWriteFailure& failure);

// `message`, a message built as the one above, with each text and label
// given to `translate` and every value left as it is.
std::string translateMessageLines(const std::string& message,
                                  const std::function<std::string(const std::string&)>& translate);
