// Configuration mode of the Linux host: the settings dialog.
#pragma once

class TemplateDialog;

// Shows the configuration dialog, owned by the X11 window `ownerWindowId`
// (0: no owner), and returns the dialog's result, which is the exit code of a
// configuration run. Creates the application object when there is none yet.
// The dialog speaks the user's language (dialog_language.h).
int runConfigurationDialog(unsigned long ownerWindowId);

// A colour button whose name does not fit beside its indicator, as English
// names do not in buttons made for one Japanese character, shows a swatch of
// its colour instead, with its name as its tooltip and accessible name.
void showColourSwatches(TemplateDialog& dialog);
