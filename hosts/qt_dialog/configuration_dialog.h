// Configuration mode of the Linux host: the settings dialog.
#pragma once

// Shows the configuration dialog, owned by the X11 window `ownerWindowId`
// (0: no owner), and returns the dialog's result, which is the exit code of a
// configuration run. Creates the application object when there is none yet.
int runConfigurationDialog(unsigned long ownerWindowId);
