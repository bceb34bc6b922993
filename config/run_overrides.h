// Choices given on the command line for one run, over the settings file.
// They are never written back: the file keeps what the dialog stored.
#pragma once

#include <optional>

#include "config/settings.h"

struct SettingsOverrides {
  std::optional<std::int32_t> pattern;
  std::optional<Colour> background;
  std::optional<std::int32_t> showComments;
};

void setRunOverrides(const SettingsOverrides& overrides);
// `settings` with this run's overrides in place of what the file said.
Settings withRunOverrides(Settings settings);
