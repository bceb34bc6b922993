// Writes the resource script of the configuration dialog from the dialog
// template the program carries, so that the Windows resource and the Qt
// dialog come from one table. Built and run on the build machine:
//   dialog_resource_script OUTPUT.rc
#include <cstdio>
#include <string>

#include "resources/dialog_template.h"

namespace {

struct StyleName {
  std::uint32_t flag;
  const char* name;
};

// The kind of button first, then what modifies it.
constexpr StyleName kControlStyles[] = {
    {kDefaultPushButton, "BS_DEFPUSHBUTTON"},
    {kPushButton, "BS_PUSHBUTTON"},
    {kGroupBox, "BS_GROUPBOX"},
    {kAutoRadioButton, "BS_AUTORADIOBUTTON"},
    {kPushLike, "BS_PUSHLIKE"},
    {kNotify, "BS_NOTIFY"},
    {kChild, "WS_CHILD"},
    {kVisible, "WS_VISIBLE"},
    {kStartsGroup, "WS_GROUP"},
    {kTabStop, "WS_TABSTOP"},
};

constexpr StyleName kDialogStyles[] = {
    {kSetFont, "DS_SETFONT"}, {kModalFrame, "DS_MODALFRAME"}, {kPopup, "WS_POPUP"},
    {kCaption, "WS_CAPTION"}, {kSystemMenu, "WS_SYSMENU"},
};

template <std::size_t N>
std::string styleText(std::uint32_t style, const StyleName (&names)[N]) {
  std::string text;
  for (const StyleName& entry : names) {
    if ((style & entry.flag) == 0) continue;
    if (!text.empty()) text += " | ";
    text += entry.name;
  }
  return text.empty() ? "0" : text;
}

// A string literal of the resource compiler: quotes are doubled and a
// backslash is an escape of its own.
std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at == '"')
      out += "\"\"";
    else if (*at == '\\')
      out += "\\\\";
    else
      out += *at;
  }
  return out + "\"";
}

// The language by its names where the template's is Japanese, else by its
// primary and sub-language numbers.
std::string languageStatement(std::uint16_t languageId) {
  constexpr std::uint16_t kJapanese = 0x0411;
  if (languageId == kJapanese) return "LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT";
  return "LANGUAGE " + std::to_string(languageId & 0x3FF) + ", " + std::to_string(languageId >> 10);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: dialog_resource_script OUTPUT.rc\n", stderr);
    return 2;
  }
  const DialogTemplate& dialog = kConfigurationDialog;
  std::string script =
      "// Made by tools/dialog_resource_script from resources/dialog_template.cpp; do not edit.\n"
      "#pragma code_page(65001)\n"
      "#include <windows.h>\n\n";
  script += languageStatement(dialog.languageId) + "\n";
  script += std::to_string(dialog.resourceId) + " DIALOG " + std::to_string(dialog.x) + ", " +
            std::to_string(dialog.y) + ", " + std::to_string(dialog.width) + ", " + std::to_string(dialog.height) +
            "\n";
  script += "STYLE " + styleText(dialog.style, kDialogStyles) + "\n";
  script += "CAPTION " + quoted(dialog.title) + "\n";
  script += "FONT " + std::to_string(dialog.fontPointSize) + ", " + quoted(dialog.fontFace) + "\n";
  script += "BEGIN\n";
  for (const DialogControl& control : dialog.controls) {
    script += "  CONTROL " + quoted(control.text) + ", " + std::to_string(control.id) + ", \"Button\", " +
              styleText(control.style, kControlStyles) + ", " + std::to_string(control.x) + ", " +
              std::to_string(control.y) + ", " + std::to_string(control.width) + ", " + std::to_string(control.height) +
              "\n";
  }
  script += "END\n";

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(script.data(), 1, script.size(), out) == script.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
