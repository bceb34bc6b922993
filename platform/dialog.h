// The operations a dialog procedure calls, standing where the Windows dialog
// manager and shell stand. A host (Qt, Windows, a test) implements
// DialogHost for each dialog it runs; the free functions below are what the
// dialog procedure calls.
#pragma once

#include "platform/messages.h"

struct DialogWindow;

class DialogHost {
 public:
  virtual ~DialogHost() = default;

  // Checks or unchecks the button `id`; an id with no button is ignored.
  virtual void checkButton(int id, bool checked) = 0;
  // Whether the button `id` is checked; false for an id with no button.
  virtual bool isButtonChecked(int id) = 0;
  // Closes the dialog; the call that ran it returns `result`.
  virtual void endDialog(int result) = 0;
  // Opens the document `bareName` (a file name with no directory) with the
  // desktop's usual handler for its kind. Nothing is reported when the
  // document is missing or cannot be opened.
  virtual void openDocument(const char* bareName) = 0;
  // Shows `text` (UTF-8) in a modal message box with a warning sign and an
  // OK button, titled like the dialog, and returns when it is closed.
  virtual void showWarning(const char* text) = 0;
};

struct DialogWindow {
  DialogHost* host = nullptr;
};

// The dialog procedure: gets WM_INITDIALOG once and then WM_COMMAND for every
// control that is clicked (control id in the low 16 bits of wParam). It
// returns true for a message it handled. For WM_INITDIALOG, true asks the
// dialog manager to give the keyboard focus to the first tab stop.
using DialogProc = bool (*)(DialogWindow* dialog, Message message, WParam wParam, LParam lParam);

void checkDlgButton(DialogWindow* dialog, int id, bool checked);
// 1 when the button is checked, 0 when not.
int isDlgButtonChecked(DialogWindow* dialog, int id);
void endDialog(DialogWindow* dialog, int result);
void shellOpen(DialogWindow* owner, const char* bareName);
void warningBox(DialogWindow* owner, const char* text);

// The control id that WM_COMMAND carries in the low 16 bits of wParam.
inline int commandControlId(WParam wParam) { return static_cast<int>(wParam & 0xFFFFu); }
