// The settings panel of the page: the configuration dialog's template built
// as page elements by the script, run by the dialog's own procedure.
#pragma once

extern "C" {
// The dialog template as JSON text for the script to build the panel from.
const char* pageDialogTemplate();
// Opens the panel: the dialog procedure shows the stored settings.
void pageDialogOpen();
// A control of the panel was clicked.
void pageDialogCommand(int controlId);
}
