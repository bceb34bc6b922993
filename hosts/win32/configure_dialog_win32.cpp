#include "hosts/win32/configure_dialog_win32.h"

#include <shellapi.h>

#include <string>

#include "config/configure_dialog.h"
#include "hosts/win32/resource_module.h"
#include "hosts/win32/wide_text.h"
#include "resources/dialog_template.h"

namespace {

// The folder "help" beside the program, with a closing backslash.
std::wstring helpFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L"help\\";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"help\\";
}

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
  // The default verb on the document of that name in the help folder beside
  // the program, whatever folder the system started it from; the viewer
  // opens normally, since a help document that opens hidden helps nobody.
  void openDocument(const char* bareName) override {
    const std::wstring path = helpFolder() + wideFromCp932(bareName);
    ShellExecuteW(dialog_, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
  void showWarning(const char* text) override {
    wchar_t title[256] = {};
    GetWindowTextW(dialog_, title, 256);
    MessageBoxW(dialog_, wideFromUtf8(text).c_str(), title, MB_OK | MB_ICONWARNING);
  }

 private:
  HWND dialog_ = nullptr;
  DialogWindow window_{this};
};

INT_PTR CALLBACK configurationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogWindow* window = nullptr;
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    window = reinterpret_cast<Win32DialogHost*>(lParam)->attach(dialog);
  } else if (auto* host = reinterpret_cast<Win32DialogHost*>(GetWindowLongPtrW(dialog, DWLP_USER))) {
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
  // The wide call keeps the template's texts as they are stored, in UTF-16,
  // so that the dialog reads the same on every system locale.
  return static_cast<int>(DialogBoxParamW(instance, MAKEINTRESOURCEW(kConfigurationDialog.resourceId), owner,
                                          configurationDialogProc, reinterpret_cast<LPARAM>(&host)));
}
