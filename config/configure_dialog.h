// The configuration dialog's procedure: shows the stored settings when the
// dialog opens and saves the user's choices on OK.
#pragma once

#include <iterator>

#include "config/named_colours.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "resources/dialog_template.h"

// The result every way of closing the dialog ends with (IDCANCEL), OK included.
inline constexpr int kConfigurationDialogResult = 2;
inline constexpr const char* kHelpDocument = "Tazuneko.html";

// The colour buttons, each standing for the named background of the same
// place.
inline constexpr int kColourButtonIds[] = {kIdBlack, kIdRed, kIdGreen, kIdPurple, kIdBlue, kIdRandomColour};
static_assert(std::size(kColourButtonIds) == std::size(kNamedBackgrounds));

bool ScreenSaverConfigureDialog(DialogWindow* dialog, Message message, WParam wParam, LParam lParam);

// The dialog uses only standard controls, so there is nothing to register.
bool RegisterDialogClasses(const ResourceModule* instance);
