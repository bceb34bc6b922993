/*
 * Keeps one process-wide set of overrides, replaced whole by each set call; an empty choice lets
 * the given settings' own value through.
 */
#include "config/run_overrides.h"

namespace {
SettingsOverrides runOverrides;
}

void setRunOverrides(const SettingsOverrides& overrides) { runOverrides = overrides; }

Settings withRunOverrides(Settings settings) {
  if (runOverrides.pattern) settings.pattern = *runOverrides.pattern;
  if (runOverrides.background) settings.background = *runOverrides.background;
  if (runOverrides.showComments) settings.showComments = *runOverrides.showComments;
  return settings;
}
