#include "hosts/win32/configure_dialog_win32.h"

#include <shellapi.h>

#include "config/configure_dialog.h"
#include "hosts/win32/resource_module.h"
#include "resources/dialog_template.h"

namespace {

// The dialog manager operations on the dialog's window.
class Win32DialogHost final : public DialogHost {
 public:
  DialogWindow* attach(HWND dialog) {
    dialog_ = dialog;
    return &window_;
  }
  DialogWindow* window() { return dialog_ != nullptr ? &window_ : nullptr; }

  void checkButton(int id, bool checked) override {
    CheckDlgButton(dialog_, id, checked ? BST_CHECKED : BST_UNCHECKED);
  }
  bool isButtonChecked(int id) override { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
  void endDialog(int result) override { EndDialog(dialog_, result); }
  // The default verb on the bare name, from the current folder; the viewer
  // opens normally, since a help document that opens hidden helps nobody.
  void openDocument(const char* bareName) override {
    ShellExecuteA(dialog_, nullptr, bareName, nullptr, nullptr, SW_SHOWNORMAL);
  }

 private:
  HWND dialog_ = nullptr;
  DialogWindow window_{this};
};

INT_PTR CALLBACK configurationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogWindow* window = nullptr;
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    window = reinterpret_cast<Win32DialogHost*>(lParam)->attach(dialog);
  } else if (auto* host = reinterpret_cast<Win32DialogHost*>(GetWindowLongPtrA(dialog, DWLP_USER))) {
    window = host->window();
  }
  // Messages before WM_INITDIALOG belong to the dialog manager.
  if (window == nullptr) return FALSE;
  return ScreenSaverConfigureDialog(window, message, wParam, lParam) ? TRUE : FALSE;
}

}  // namespace

int runConfigurationDialog(HINSTANCE instance, HWND owner) {
  RegisterDialogClasses(moduleResources(instance));
  Win32DialogHost host;
  return static_cast<int>(DialogBoxParamA(instance, MAKEINTRESOURCEA(kConfigurationDialog.resourceId), owner,
                                          configurationDialogProc, reinterpret_cast<LPARAM>(&host)));
}
