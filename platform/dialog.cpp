/*
 * Passes each call straight to the window's host, so `host` must be set before a dialog procedure
 * runs.
 */
#include "platform/dialog.h"

void checkDlgButton(DialogWindow* dialog, int id, bool checked) { dialog->host->checkButton(id, checked); }

// An id with no button also gives 0.
int isDlgButtonChecked(DialogWindow* dialog, int id) { return dialog->host->isButtonChecked(id) ? 1 : 0; }

void endDialog(DialogWindow* dialog, int result) { dialog->host->endDialog(result); }

void shellOpen(DialogWindow* owner, const char* bareName) { owner->host->openDocument(bareName); }

void warningBox(DialogWindow* owner, const char* text) { owner->host->showWarning(text); }
