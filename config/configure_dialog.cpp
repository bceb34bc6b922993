#include "config/configure_dialog.h"

#include "config/settings.h"
#include "resources/dialog_template.h"

namespace {

struct ColourButton {
  int id;
  Colour colour;
};

// The colour buttons and the colours they stand for. OK asks only the first
// five, in this order: the random button and a colour set with nothing
// checked both give the random background.
constexpr ColourButton kColourButtons[] = {
    {kIdBlack, {0, 0, 0}},
    {kIdRed, {255, 0, 0}},
    {kIdGreen, {0, 128, 0}},
    {kIdPurple, {255, 0, 255}},
    {kIdBlue, {0, 0, 255}},
    {kIdRandomColour, {128, 128, 128}},
};
constexpr int kAskedColourButtons = 5;
constexpr Colour kRandomBackground{128, 128, 128};

void showSettings(DialogWindow* dialog, const Settings& settings) {
  checkDlgButton(dialog, settings.pattern == 1 ? kIdRandomOrder : kIdInTurn, true);
  for (const ColourButton& button : kColourButtons) {
    if (settings.background == button.colour) {
      checkDlgButton(dialog, button.id, true);
    }
  }
  checkDlgButton(dialog, settings.showComments == 1 ? kIdShowComments : kIdHideComments, true);
}

Settings chosenSettings(DialogWindow* dialog) {
  Settings settings;
  settings.pattern = isDlgButtonChecked(dialog, kIdRandomOrder) == 1 ? 1 : 0;
  settings.background = kRandomBackground;
  for (int i = 0; i < kAskedColourButtons; ++i) {
    if (isDlgButtonChecked(dialog, kColourButtons[i].id) == 1) {
      settings.background = kColourButtons[i].colour;
    }
  }
  settings.showComments = isDlgButtonChecked(dialog, kIdShowComments) == 1 ? 1 : 0;
  return settings;
}

bool runCommand(DialogWindow* dialog, int controlId) {
  switch (controlId) {
    case kIdOk:
      writeSettings(chosenSettings(dialog));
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
