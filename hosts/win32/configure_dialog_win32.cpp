#include "hosts/win32/configure_dialog_win32.h"

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/configure_dialog.h"
#include "config/named_colours.h"
#include "config/settings.h"
#include "hosts/win32/japanese_fonts.h"
#include "hosts/win32/resource_module.h"
#include "hosts/win32/translations.h"
#include "hosts/win32/wide_text.h"
#include "resources/dialog_template.h"

namespace {

// The text of a window, however long.
std::wstring windowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The controls of the dialog in template order, the group boxes included,
// which have no id of their own to be found by.
std::vector<HWND> dialogControls(HWND dialog) {
  std::vector<HWND> controls;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    controls.push_back(child);
  }
  return controls;
}

// The width the text of a radio button takes beside its check mark, at the
// control's font.
int radioContentWidth(HWND button, const std::wstring& text) {
  HDC dc = GetDC(button);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, previous);
  ReleaseDC(button, dc);
  return GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE) * 2 + extent.cx;
}

// A square of the colour with a grey frame, as the label of a colour button
// whose name does not fit beside its check mark.
HBITMAP colourSwatch(HWND button, const Colour& colour, int side) {
  HDC screen = GetDC(button);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP swatch = CreateCompatibleBitmap(screen, side, side);
  HGDIOBJ previous = SelectObject(dc, swatch);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
  HBRUSH fill = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
  const RECT whole{0, 0, side, side};
  const RECT inside{1, 1, side - 1, side - 1};
  FillRect(dc, &whole, frame);
  FillRect(dc, &inside, fill);
  DeleteObject(fill);
  DeleteObject(frame);
  SelectObject(dc, previous);
  DeleteDC(dc);
  ReleaseDC(button, screen);
  return swatch;
}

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
  Win32DialogHost(HINSTANCE instance, bool english) : instance_(instance), english_(english) {}
  ~Win32DialogHost() {
    if (font_ != nullptr) DeleteObject(font_);
    for (HBITMAP swatch : swatches_) DeleteObject(swatch);
  }
  Win32DialogHost(const Win32DialogHost&) = delete;
  Win32DialogHost& operator=(const Win32DialogHost&) = delete;

  DialogWindow* attach(HWND dialog) {
    dialog_ = dialog;
    showInJapaneseFace();
    if (english_) showInEnglish();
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
  // The document in the dialog's language, or the one named when there is
  // none in that language.
  void openDocument(const char* bareName) override {
    const std::wstring name = wideFromCp932(bareName);
    std::wstring path = helpFolder() + text(name);
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) path = helpFolder() + name;
    ShellExecuteW(dialog_, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
  void showWarning(const char* message) override {
    const std::string shown =
        translateMessageLines(message, [this](const std::string& line) { return utf8From(text(wideFromUtf8(line))); });
    MessageBoxW(dialog_, wideFromUtf8(shown).c_str(), windowText(dialog_).c_str(), MB_OK | MB_ICONWARNING);
  }

 private:
  // A text of the dialog in its language.
  std::wstring text(const std::wstring& japanese) const {
    return english_ ? translated(instance_, japanese) : japanese;
  }

  // Where the template's face is missing, as on an English Windows without
  // its Japanese fonts, the controls take an installed Japanese face of the
  // same size, so that no text shows as empty boxes.
  void showInJapaneseFace() {
    const std::wstring wanted = wideFromUtf8(kConfigurationDialog.fontFace);
    const std::wstring face = japaneseFace(wanted, false);
    if (face == wanted) return;
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0)), sizeof font, &font);
    font.lfCharSet = SHIFTJIS_CHARSET;
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    font.lfFaceName[std::min<std::size_t>(face.size(), LF_FACESIZE - 1)] = L'\0';
    font_ = CreateFontIndirectW(&font);
    if (font_ == nullptr) return;
    for (HWND control : dialogControls(dialog_))
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }

  // Every control's text in English; the title is the product's name and
  // stays. A colour button whose name does not fit beside its check mark
  // shows its colour instead and keeps its name for screen readers.
  void showInEnglish() {
    for (HWND control : dialogControls(dialog_))
      SetWindowTextW(control, translated(instance_, windowText(control)).c_str());
    for (std::size_t i = 0; i < std::size(kColourButtonIds); ++i) {
      HWND button = GetDlgItem(dialog_, kColourButtonIds[i]);
      if (button == nullptr || isRandomBackground(kNamedBackgrounds[i].colour)) continue;
      RECT area{};
      GetClientRect(button, &area);
      if (radioContentWidth(button, windowText(button)) <= area.right) continue;
      const int side = std::max<int>(1, std::min<int>(area.right - radioContentWidth(button, L""), area.bottom - 2));
      HBITMAP swatch = colourSwatch(button, kNamedBackgrounds[i].colour, side);
      swatches_.push_back(swatch);
      SetWindowLongPtrW(button, GWL_STYLE, GetWindowLongPtrW(button, GWL_STYLE) | BS_BITMAP);
      SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(swatch));
    }
  }

  HINSTANCE instance_;
  bool english_;
  HWND dialog_ = nullptr;
  HFONT font_ = nullptr;
  std::vector<HBITMAP> swatches_;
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
  Win32DialogHost host(instance, userReadsEnglish());
  // The wide call keeps the template's texts as they are stored, in UTF-16,
  // so that the dialog reads the same on every system locale.
  return static_cast<int>(DialogBoxParamW(instance, MAKEINTRESOURCEW(kConfigurationDialog.resourceId), owner,
                                          configurationDialogProc, reinterpret_cast<LPARAM>(&host)));
}
