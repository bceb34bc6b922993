/*
 * Runs the configuration dialog on elements of the page. The script takes the template as JSON;
 * opening rewrites the settings file from the page's storage and sends WM_INITDIALOG to the dialog
 * procedure, and a click reaches it as WM_COMMAND. The procedure answers through one shared host,
 * which passes its calls on to the script. Opening comes before any command, because
 * saveChangedSettings compares the file with what loadStoredSettings recorded.
 */
#include "hosts/web/page_dialog.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

#include "config/configure_dialog.h"
#include "config/settings.h"
#include "hosts/web/page_settings.h"
#include "resources/dialog_template.h"

// The bodies of these calls are the page's script, not C++: they keep their own layout.
// clang-format off
EM_JS(void, pageScriptCheckButton, (int id, bool checked), { tazunekoPage.checkButton(id, checked); });
EM_JS(bool, pageScriptIsButtonChecked, (int id), { return tazunekoPage.isButtonChecked(id); });
EM_JS(void, pageScriptCloseDialog, (), { tazunekoPage.closeDialog(); });
EM_JS(void, pageScriptOpenDocument, (const char* name), { tazunekoPage.openDocument(UTF8ToString(name)); });
EM_JS(void, pageScriptShowWarning, (const char* text), { tazunekoPage.showWarning(UTF8ToString(text)); });
// clang-format on

namespace {

class PageDialogHost final : public DialogHost {
 public:
  void checkButton(int id, bool checked) override { pageScriptCheckButton(id, checked); }
  bool isButtonChecked(int id) override { return pageScriptIsButtonChecked(id); }
  // The result is dropped: no call here waits for the panel to close.
  void endDialog(int) override { pageScriptCloseDialog(); }
  void openDocument(const char* bareName) override { pageScriptOpenDocument(bareName); }
  void showWarning(const char* text) override { pageScriptShowWarning(text); }
};

PageDialogHost host;
DialogWindow dialog{&host};

void appendJsonText(std::string& json, const char* text) {
  json += '"';
  for (const char* at = text; *at != '\0'; ++at) {
    // Unsigned, because where char is signed the UTF-8 bytes from 0x80 up would be negative and
    // fall into the control branch below; they are copied unchanged instead.
    const unsigned char byte = static_cast<unsigned char>(*at);
    if (byte == '"' || byte == '\\') {
      json += '\\';
      json += *at;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += *at;
    }
  }
  json += '"';
}

std::string templateJson(const DialogTemplate& dialogTemplate) {
  std::string json = "{\"title\": ";
  appendJsonText(json, dialogTemplate.title);
  json += ", \"width\": " + std::to_string(dialogTemplate.width) +
          ", \"height\": " + std::to_string(dialogTemplate.height) + ", \"controls\": [";
  bool first = true;
  for (const DialogControl& control : dialogTemplate.controls) {
    json += first ? "" : ", ";
    first = false;
    json += "{\"id\": " + std::to_string(control.id) + ", \"style\": " + std::to_string(control.style) + ", \"text\": ";
    appendJsonText(json, control.text);
    json += ", \"x\": " + std::to_string(control.x) + ", \"y\": " + std::to_string(control.y) +
            ", \"width\": " + std::to_string(control.width) + ", \"height\": " + std::to_string(control.height) + "}";
  }
  return json + "]}";
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pageDialogTemplate() {
  // Built on the first call and kept, so the pointer stays valid after the return.
  static const std::string json = templateJson(kConfigurationDialog);
  return json.c_str();
}

EMSCRIPTEN_KEEPALIVE void pageDialogOpen() {
  loadStoredSettings();
  ScreenSaverConfigureDialog(&dialog, WM_INITDIALOG, 0, 0);
}

EMSCRIPTEN_KEEPALIVE void pageDialogCommand(int controlId) {
  // The mask keeps the control's id in the low word and leaves the high word, the notification
  // code, at 0, which is BN_CLICKED.
  ScreenSaverConfigureDialog(&dialog, WM_COMMAND, static_cast<WParam>(controlId & 0xFFFF), 0);
  // What the procedure saved goes on to the page's storage, and a storage
  // that refuses it is said to have done so.
  const std::string failure = saveChangedSettings();
  // Empty also when the click left the file unchanged.
  if (!failure.empty()) {
    host.showWarning(settingsNotSavedMessage(ProfileWriteFailure{"localStorage", failure}).c_str());
  }
}
}
