#include "config/configure_dialog.h"

#include <iterator>

#include "config/named_colours.h"
#include "config/settings.h"
#include "resources/dialog_template.h"

namespace {

// OK asks the first five colour buttons in their order, and the random
// button only when none of them is checked. With no button checked at all,
// as when the file holds a colour of its own, OK keeps the stored colour as
// it is.
constexpr int kAskedColourButtons = 5;

void showSettings(DialogWindow* dialog, const Settings& settings) {
  checkDlgButton(dialog, settings.pattern == 1 ? kIdRandomOrder : kIdInTurn, true);
  for (std::size_t i = 0; i < std::size(kColourButtonIds); ++i) {
    if (settings.background == kNamedBackgrounds[i].colour) {
      checkDlgButton(dialog, kColourButtonIds[i], true);
    }
  }
  checkDlgButton(dialog, settings.showComments == 1 ? kIdShowComments : kIdHideComments, true);
}

Settings chosenSettings(DialogWindow* dialog) {
  Settings settings;
  settings.pattern = isDlgButtonChecked(dialog, kIdRandomOrder) == 1 ? 1 : 0;
  bool named = false;
  for (int i = 0; i < kAskedColourButtons; ++i) {
    if (isDlgButtonChecked(dialog, kColourButtonIds[i]) == 1) {
      settings.background = kNamedBackgrounds[i].colour;
      named = true;
    }
  }
  if (!named) {
    settings.background =
        isDlgButtonChecked(dialog, kIdRandomColour) == 1 ? kRandomBackground : readSettings().background;
  }
  settings.showComments = isDlgButtonChecked(dialog, kIdShowComments) == 1 ? 1 : 0;
  return settings;
}

bool runCommand(DialogWindow* dialog, int controlId) {
  switch (controlId) {
    case kIdOk:
      // Settings that could not be saved are reported before the dialog
      // ends as OK always does, so that nobody believes them kept.
      if (const std::optional<ProfileWriteFailure> failure = writeSettings(chosenSettings(dialog))) {
        warningBox(dialog, settingsNotSavedMessage(*failure).c_str());
      }
      endDialog(dialog, kConfigurationDialogResult);
      return true;
    case kIdCancel:
      endDialog(dialog, kConfigurationDialogResult);
      return true;
    case kIdHelp:
      shellOpen(dialog, kHelpDocument);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ScreenSaverConfigureDialog(DialogWindow* dialog, Message message, WParam wParam, LParam) {
  switch (message) {
    case WM_INITDIALOG:
      showSettings(dialog, readSettings());
      return true;
    case WM_COMMAND:
      return runCommand(dialog, commandControlId(wParam));
    default:
      return false;
  }
}

bool RegisterDialogClasses(const ResourceModule*) { return true; }
