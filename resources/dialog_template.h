// Dialog templates carried in the program: every control of a dialog with its
// id, styles, text and geometry in dialog units, in the order of keyboard
// navigation. The Qt dialog manager builds widgets from this data, and a
// Windows build writes its resource script from the same table.
#pragma once

#include <cstdint>
#include <span>

// Style flags of a control, one bit each. The first four name the kind of
// button control; the others modify it.
enum ControlStyle : std::uint32_t {
  kDefaultPushButton = 1u << 0,  // BS_DEFPUSHBUTTON
  kPushButton = 1u << 1,         // BS_PUSHBUTTON
  kGroupBox = 1u << 2,           // BS_GROUPBOX
  kAutoRadioButton = 1u << 3,    // BS_AUTORADIOBUTTON
  kPushLike = 1u << 4,           // BS_PUSHLIKE: a radio button drawn as a push button
  kNotify = 1u << 5,             // BS_NOTIFY
  kStartsGroup = 1u << 6,        // WS_GROUP
  kTabStop = 1u << 7,            // WS_TABSTOP
  kChild = 1u << 8,              // WS_CHILD
  kVisible = 1u << 9,            // WS_VISIBLE
};

// Style flags of the dialog window itself.
enum DialogStyle : std::uint32_t {
  kModalFrame = 1u << 0,  // DS_MODALFRAME
  kCaption = 1u << 1,     // WS_CAPTION
  kSystemMenu = 1u << 2,  // WS_SYSMENU
  kPopup = 1u << 3,       // WS_POPUP
  kSetFont = 1u << 4,     // DS_SETFONT
};

// The id of a control that has no id of its own (a group box).
inline constexpr int kNoControlId = -1;

struct DialogControl {
  int id;
  std::uint32_t style;  // ControlStyle flags
  const char* text;     // UTF-8
  int x, y, width, height;
};

struct DialogTemplate {
  int resourceId;
  std::uint16_t languageId;  // Windows language identifier of the resource
  std::uint32_t style;       // DialogStyle flags
  int x, y, width, height;
  const char* title;     // UTF-8
  const char* fontFace;  // UTF-8
  int fontPointSize;
  std::span<const DialogControl> controls;
};

// Control ids of the configuration dialog.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdHelp = 1066;
inline constexpr int kIdRandomOrder = 1070;
inline constexpr int kIdInTurn = 1071;
inline constexpr int kIdBlack = 1074;
inline constexpr int kIdRed = 1075;
inline constexpr int kIdGreen = 1076;
inline constexpr int kIdPurple = 1077;
inline constexpr int kIdBlue = 1078;
inline constexpr int kIdRandomColour = 1079;
inline constexpr int kIdShowComments = 1080;
inline constexpr int kIdHideComments = 1081;

// Dialog 2003, the configuration dialog.
extern const DialogTemplate kConfigurationDialog;
