/*
 * Describes the configuration dialog as constant data: a table of controls and the template that
 * points to it. The template's span refers to the table without copying it, so the table must live
 * as long as the program, as it does at namespace scope.
 */
#include "resources/dialog_template.h"

namespace {

constexpr std::uint32_t kShown = kChild | kVisible;

// Row order carries meaning. By the Windows rule a group runs from a kStartsGroup row up to the
// next one, and auto radio buttons exclude each other within it. The six colour buttons from
// kIdBlack form one choice; without its own flag, kIdShowComments would join them.
constexpr DialogControl kConfigurationControls[] = {
    {kIdOk, kDefaultPushButton | kTabStop | kShown, "OK", 131, 12, 40, 17},
    {kIdCancel, kPushButton | kTabStop | kShown, "ｷｬﾝｾﾙ", 131, 34, 40, 16},
    {kNoControlId, kGroupBox | kStartsGroup | kShown, "絵文字出現パターン", 7, 7, 122, 40},
    {kIdRandomOrder, kAutoRadioButton | kPushLike | kShown, "ランダム", 16, 22, 48, 18},
    {kIdInTurn, kAutoRadioButton | kPushLike | kNotify | kShown, "順番", 72, 22, 48, 18},
    {kNoControlId, kGroupBox | kStartsGroup | kShown, "背景色の設定", 7, 50, 122, 39},
    {kIdHelp, kPushButton | kTabStop | kShown, "ヘルプ", 131, 131, 41, 25},
    {kIdBlack, kAutoRadioButton | kStartsGroup | kShown, "黒", 14, 62, 21, 10},
    {kIdRed, kAutoRadioButton | kShown, "赤", 14, 74, 21, 10},
    {kIdGreen, kAutoRadioButton | kShown, "緑", 39, 62, 21, 10},
    {kIdPurple, kAutoRadioButton | kShown, "紫", 39, 74, 21, 10},
    {kIdBlue, kAutoRadioButton | kShown, "青", 63, 62, 21, 10},
    {kIdRandomColour, kAutoRadioButton | kShown, "ランダム", 63, 74, 45, 11},
    {kNoControlId, kGroupBox | kShown, "各絵文字のコメント", 7, 93, 122, 27},
    {kIdShowComments, kAutoRadioButton | kStartsGroup | kNotify | kShown, "表示する", 14, 105, 42, 12},
    {kIdHideComments, kAutoRadioButton | kNotify | kShown, "表示しない", 63, 105, 55, 12},
};

}  // namespace

// Japanese (LANG_JAPANESE, SUBLANG_DEFAULT); the title ends in an ideographic
// space and has another one between its two words.
const DialogTemplate kConfigurationDialog = {
    2003,
    0x0411,
    kModalFrame | kCaption | kSystemMenu | kPopup | kSetFont,
    0,
    0,
    179,
    185,
    "絵文字Nuvel\u3000Version1.00\u3000",
    "ＭＳ Ｐゴシック",
    9,
    kConfigurationControls,
};
