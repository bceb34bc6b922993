/*
 * Checks the dialog manager that plays a Windows-style dialog template with Qt widgets, and the
 * search for the help document. The dialog fixture builds a new TemplateDialog from
 * kConfigurationDialog for each of its tests and sends its messages to recordingProcedure, whose
 * file-level records the tests compare with the state of the widgets. Tests that depend on focus
 * or on WM_INITDIALOG call showAndInitialize() first and then drive the dialog with key, mouse and
 * click events. Modal windows block their caller, so a zero timer queued beforehand operates them
 * from inside. The search tests lay out small folder trees in a scratch folder.
 */
#include "hosts/qt_dialog/dialog_manager.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QMouseEvent>
#include <QTimer>

#include <filesystem>
#include <vector>

#include "resources/dialog_template.h"
#include "support/qt_application.h"
#include "support/scratch_folder.h"

namespace {

// At file level because the procedure is a free function that knows nothing of the fixture; the
// fixture's constructor empties it for each test.
std::vector<int> commands;  // control ids of the WM_COMMAND messages delivered
int initialisations = 0;

// Records what the dialog manager delivers; checks "順番" on opening and ends
// the dialog with 7 on Cancel.
bool recordingProcedure(DialogWindow* dialog, Message message, WParam wParam, LParam) {
  if (message == WM_INITDIALOG) {
    ++initialisations;
    // This is why kIdInTurn is the one checked button after showAndInitialize().
    checkDlgButton(dialog, kIdInTurn, true);
    return true;
  }
  if (message == WM_COMMAND) {
    // Recorded before the dialog can end, so the Cancel that ends it is in the list too.
    commands.push_back(commandControlId(wParam));
    if (commandControlId(wParam) == kIdCancel) endDialog(dialog, 7);
    return true;
  }
  return false;
}

class DialogManagerTest : public ::testing::Test {
 protected:
  // A QWidget needs an application object. This runs before the first fixture is made, and so
  // before its dialog member.
  static void SetUpTestSuite() { ensureQtApplication(); }
  // The dialog member is built before this body runs, so a test starts with clean records whatever
  // its construction delivered.
  DialogManagerTest() {
    commands.clear();
    initialisations = 0;
  }

  QAbstractButton* button(int id) { return dialog.button(id); }
  // Shows and activates the window before initialize(), because QApplication::focusWidget()
  // reports a widget only while a window of the application is active. The events are processed on
  // both sides so that activation and focus have settled when the test goes on.
  void showAndInitialize() {
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    dialog.initialize();
    QApplication::processEvents();
  }
  void press(int key) {
    // The target is chosen once, so the release goes to the same widget as the press even if the
    // press moved the focus or ended the dialog. A key the target ignores travels up to its
    // parents, as Qt does with key events.
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &dialog;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
    QApplication::processEvents();
  }
  // Lists the checked buttons in the fixed order below, not in the order of clicking, and covers
  // all three groups, so a comparison also catches a button that should have been unchecked.
  std::vector<int> checkedIds() {
    std::vector<int> ids;
    for (int id : {kIdRandomOrder, kIdInTurn, kIdBlack, kIdRed, kIdGreen, kIdPurple, kIdBlue, kIdRandomColour,
                   kIdShowComments, kIdHideComments}) {
      if (dialog.isButtonChecked(id)) ids.push_back(id);
    }
    return ids;
  }

  TemplateDialog dialog{kConfigurationDialog, recordingProcedure};
};

TEST(DialogUnitsTest, ScaleByAQuarterOfTheBaseWidthAndAnEighthOfTheBaseHeightRounded) {
  struct Case {
    DialogBaseUnits units;
    int x, y, width, height;
    QRect pixels;
  };
  // In the last row one unit at a base of 8 by 16 gives 8 / 4 = 2 by 16 / 8 = 2 pixels, so even
  // the smallest size does not vanish.
  const Case cases[] = {
      {{6, 12}, 131, 12, 40, 17, QRect(197, 18, 60, 26)},    // 196.5 and 25.5 round up
      {{7, 13}, 131, 12, 40, 17, QRect(229, 20, 70, 28)},    // 229.25, 19.5, 27.625
      {{7, 13}, 179, 185, 21, 10, QRect(313, 301, 37, 16)},  // 313.25, 300.625, 36.75, 16.25
      {{8, 16}, 0, 0, 1, 1, QRect(0, 0, 2, 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dialogUnitsToPixels(c.units, c.x, c.y, c.width, c.height), c.pixels) << c.x << "," << c.y;
  }
}

TEST_F(DialogManagerTest, FontIsAJapaneseGothicOfNinePointsThatShowsEveryText) {
  // QFontInfo describes the font that Qt really matched, not the one asked for, so a silent
  // substitute for a font that is not installed fails here.
  const QFontInfo info(dialog.font());
  EXPECT_EQ(info.family(), QStringLiteral("IPAPGothic"));
  EXPECT_EQ(info.pointSize(), 9);
  const QFontMetrics metrics(dialog.font());
  QString texts = QString::fromUtf8(kConfigurationDialog.title);
  for (const DialogControl& control : kConfigurationDialog.controls) texts += QString::fromUtf8(control.text);
  // inFont() takes one UTF-16 unit at a time, which is enough while the texts stay within the
  // Basic Multilingual Plane.
  for (const QChar character : texts) EXPECT_TRUE(metrics.inFont(character)) << static_cast<int>(character.unicode());
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("絵文字Nuvel\u3000Version1.00\u3000"));
}

TEST_F(DialogManagerTest, ControlsStandAtTheirDialogUnitsInPixels) {
  const DialogBaseUnits units = dialog.baseUnits();
  const QFontMetrics metrics(dialog.font());
  EXPECT_EQ(units.height, metrics.height());
  // The 52 letters divided by 26 give twice the average width; adding 1 before halving rounds it.
  // An advance of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7 for an average of 6.5.
  EXPECT_EQ(
      units.width,
      (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2);
  EXPECT_EQ(dialog.size(), dialogUnitsToPixels(units, 0, 0, 179, 185).size());
  ASSERT_EQ(kConfigurationDialog.controls.size(), 16u);
  // control(i) follows the order of the template's list, so one index serves both sides. It also
  // reaches controls that share kNoControlId, which button() cannot find.
  for (std::size_t i = 0; i < kConfigurationDialog.controls.size(); ++i) {
    const DialogControl& control = kConfigurationDialog.controls[i];
    EXPECT_EQ(dialog.control(i)->geometry(),
              dialogUnitsToPixels(units, control.x, control.y, control.width, control.height))
        << control.text;
    // Nothing is clipped: a radio button's indicator and text fit its width.
    if (qobject_cast<QRadioButton*>(dialog.control(i)) != nullptr) {
      EXPECT_LE(dialog.control(i)->sizeHint().width(), dialog.control(i)->width()) << control.text;
    }
  }
}

TEST_F(DialogManagerTest, ControlsHaveTheKindsOfTheTemplate) {
  auto* ok = qobject_cast<QPushButton*>(button(kIdOk));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isDefault());
  EXPECT_FALSE(qobject_cast<QPushButton*>(button(kIdCancel))->isDefault());
  // These two belong to an exclusive group like radio buttons but look like push buttons, so they
  // are checkable QPushButtons.
  for (int id : {kIdRandomOrder, kIdInTurn}) {
    auto* pushLike = qobject_cast<QPushButton*>(button(id));
    ASSERT_NE(pushLike, nullptr) << id;
    EXPECT_TRUE(pushLike->isCheckable());
  }
  for (int id : {kIdBlack, kIdRandomColour, kIdShowComments, kIdHideComments}) {
    EXPECT_NE(qobject_cast<QRadioButton*>(button(id)), nullptr) << id;
  }
  // Neither the id for controls without one nor an id that no control has finds a button, and
  // asking whether such a button is checked answers false.
  EXPECT_EQ(button(kNoControlId), nullptr);
  EXPECT_EQ(button(1234), nullptr);
  EXPECT_FALSE(dialog.isButtonChecked(1234));
}

TEST_F(DialogManagerTest, RadioButtonsAreExclusiveWithinTheirGroupOnly) {
  showAndInitialize();
  EXPECT_EQ(checkedIds(), std::vector<int>{kIdInTurn});
  button(kIdRed)->click();
  button(kIdPurple)->click();
  button(kIdShowComments)->click();
  // Purple has replaced Red, while kIdInTurn, in another group, is still checked.
  EXPECT_EQ(checkedIds(), (std::vector<int>{kIdInTurn, kIdPurple, kIdShowComments}));
  button(kIdRandomOrder)->click();
  button(kIdRandomColour)->click();
  button(kIdHideComments)->click();
  // The second click changes no state but still counts as a command, hence the repeated id at the
  // end of the list.
  button(kIdHideComments)->click();
  EXPECT_EQ(checkedIds(), (std::vector<int>{kIdRandomOrder, kIdRandomColour, kIdHideComments}));
  // Every click is a command to the procedure; the buttons have checked themselves first.
  EXPECT_EQ(commands, (std::vector<int>{kIdRed, kIdPurple, kIdShowComments, kIdRandomOrder, kIdRandomColour,
                                        kIdHideComments, kIdHideComments}));
}

TEST_F(DialogManagerTest, CheckingAndUncheckingFromTheProcedure) {
  dialog.checkButton(kIdBlue, true);
  dialog.checkButton(kIdGreen, true);
  EXPECT_FALSE(dialog.isButtonChecked(kIdBlue));
  // Leaves the colour group with no button checked. Qt's setChecked(false) does nothing to the
  // checked button of an exclusive group, so this case needs more than a plain call.
  dialog.checkButton(kIdGreen, false);
  EXPECT_FALSE(dialog.isButtonChecked(kIdGreen));
  // The group must still take a click after it has been left empty.
  button(kIdRed)->click();
  EXPECT_TRUE(dialog.isButtonChecked(kIdRed));
  // OK is not checkable, so the request has no effect.
  dialog.checkButton(kIdOk, true);
  EXPECT_FALSE(dialog.isButtonChecked(kIdOk));
}

TEST_F(DialogManagerTest, OnlyOkCancelAndHelpAreInTheFocusChainInTemplateOrder) {
  showAndInitialize();
  EXPECT_EQ(initialisations, 1);
  EXPECT_EQ(QApplication::focusWidget(), button(kIdOk));
  std::vector<QWidget*> visited;
  // Four steps for three stops: the last one shows that the chain wraps from OK to Cancel again.
  for (int i = 0; i < 4; ++i) {
    press(Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(visited, (std::vector<QWidget*>{button(kIdCancel), button(kIdHelp), button(kIdOk), button(kIdCancel)}));
  press(Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), button(kIdOk));
  // Moving the focus with Tab must not press the buttons it passes.
  EXPECT_TRUE(commands.empty());
}

// The arrow keys go round the group of the focused control in template
// order, over the group boxes, and check the automatic radio button they
// reach. OK and ｷｬﾝｾﾙ make one group; ヘルプ is alone in its group.
TEST_F(DialogManagerTest, ArrowKeysGoRoundTheGroupInTemplateOrder) {
  struct Case {
    int from;
    Qt::Key key;
    int to;
  };
  // The rows run in turn on one dialog, so each starts from the checks the rows before it left.
  // Right and Down go forward, Left and Up go back, and both wrap at the ends of a group.
  const Case cases[] = {
      {kIdBlack, Qt::Key_Right, kIdRed},
      {kIdRed, Qt::Key_Down, kIdGreen},
      {kIdRandomColour, Qt::Key_Right, kIdBlack},
      {kIdBlack, Qt::Key_Left, kIdRandomColour},
      {kIdGreen, Qt::Key_Up, kIdRed},
      {kIdRandomOrder, Qt::Key_Right, kIdInTurn},
      {kIdInTurn, Qt::Key_Down, kIdRandomOrder},
      {kIdRandomOrder, Qt::Key_Left, kIdInTurn},
      {kIdShowComments, Qt::Key_Right, kIdHideComments},
      {kIdHideComments, Qt::Key_Right, kIdShowComments},
      {kIdOk, Qt::Key_Right, kIdCancel},
      {kIdCancel, Qt::Key_Down, kIdOk},
      {kIdOk, Qt::Key_Up, kIdCancel},
      {kIdHelp, Qt::Key_Right, kIdHelp},
      {kIdHelp, Qt::Key_Left, kIdHelp},
  };
  showAndInitialize();
  for (const Case& c : cases) {
    button(c.from)->setFocus();
    // Emptied after setFocus() so that only what the arrow key causes is counted.
    commands.clear();
    // Read before the key is pressed, as the key may check the button. It is true just for the
    // first step from kIdRandomOrder to kIdInTurn, which WM_INITDIALOG had checked.
    const bool wasChecked = dialog.isButtonChecked(c.to);
    press(c.key);
    EXPECT_EQ(QApplication::focusWidget(), button(c.to)) << c.from << " " << c.key;
    if (button(c.to)->isCheckable()) {
      // A button that was checked already is not clicked again.
      EXPECT_TRUE(dialog.isButtonChecked(c.to)) << c.from << " " << c.key;
      EXPECT_EQ(commands, wasChecked ? std::vector<int>{} : std::vector<int>{c.to}) << c.from << " " << c.key;
    } else {
      // Push buttons only receive the focus; an arrow key does not press them.
      EXPECT_TRUE(commands.empty()) << c.from << " " << c.key;
    }
  }
  // The last row to reach each group decides: kIdGreen Up to kIdRed, kIdRandomOrder Left to
  // kIdInTurn, kIdHideComments Right to kIdShowComments.
  EXPECT_EQ(checkedIds(), (std::vector<int>{kIdInTurn, kIdRed, kIdShowComments}));
}

TEST_F(DialogManagerTest, ARadioButtonTakesAClickAnywhereInItsRectangle) {
  showAndInitialize();
  QWidget* hide = button(kIdHideComments);
  // Two pixels from the right edge. A plain QRadioButton leaves its clickable area to the style,
  // which may end it where the text ends.
  const QPointF beside(hide->width() - 2, hide->height() / 2);
  QMouseEvent down(QEvent::MouseButtonPress, beside, hide->mapToGlobal(beside), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  // The click needs this release as well as the press; no button is held any more by then, hence
  // Qt::NoButton for the state.
  QMouseEvent up(QEvent::MouseButtonRelease, beside, hide->mapToGlobal(beside), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(hide, &down);
  QApplication::sendEvent(hide, &up);
  EXPECT_TRUE(dialog.isButtonChecked(kIdHideComments));
  EXPECT_EQ(commands, std::vector<int>{kIdHideComments});
}

TEST_F(DialogManagerTest, EnterPressesOkUnlessAnotherPushButtonHasTheFocus) {
  showAndInitialize();
  press(Qt::Key_Return);
  // A clicked radio button takes the focus but leaves Enter to OK.
  button(kIdInTurn)->setFocus();
  press(Qt::Key_Enter);
  // Help is a true push button and takes Enter for itself, unlike kIdInTurn above, which is a
  // QPushButton only in its looks.
  button(kIdHelp)->setFocus();
  press(Qt::Key_Return);
  EXPECT_EQ(commands, (std::vector<int>{kIdOk, kIdOk, kIdHelp}));
  // The procedure ends the dialog on Cancel alone, so OK and Help leave it open.
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DialogManagerTest, EscapeAndTheCloseBoxSendCancel) {
  showAndInitialize();
  press(Qt::Key_Escape);
  EXPECT_EQ(commands, std::vector<int>{kIdCancel});
  EXPECT_TRUE(dialog.hasEnded());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 7);

  // A second dialog, since the first has ended. Both write to the same list, so the Cancel of the
  // close box is appended to that of Escape.
  TemplateDialog closed(kConfigurationDialog, recordingProcedure);
  closed.show();
  QApplication::processEvents();
  // close() reports false because the close itself is refused: it becomes a Cancel command, and
  // the procedure's endDialog() hides the window.
  EXPECT_FALSE(closed.close());
  QApplication::processEvents();
  EXPECT_EQ(commands, (std::vector<int>{kIdCancel, kIdCancel}));
  EXPECT_TRUE(closed.hasEnded());
  EXPECT_FALSE(closed.isVisible());
}

// The warning box stands over the dialog with its title and font, shows the
// text with a warning sign, and returns once its OK button is pressed.
TEST_F(DialogManagerTest, WarningBoxSpeaksInTheDialogsTitleAndFontAndReturnsOnOk) {
  showAndInitialize();
  QMessageBox* shown = nullptr;
  QString text;
  QString title;
  QFont font;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Queued before showWarning(), which does not return until the box is closed; the timer fires in
  // the event loop that the box runs.
  QTimer::singleShot(0, [&] {
    shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (shown == nullptr) return;
    // Copied while the box is open. Once showWarning() has returned, the pointer is only compared
    // with null.
    text = shown->text();
    title = shown->windowTitle();
    font = shown->font();
    icon = shown->icon();
    shown->button(QMessageBox::Ok)->click();
  });
  dialog.showWarning("設定を保存できませんでした。\n保存先: /x/Tazuneko.ini\n理由: Permission denied");
  ASSERT_NE(shown, nullptr) << "no modal message box was open";
  EXPECT_EQ(text, QStringLiteral("設定を保存できませんでした。\n保存先: /x/Tazuneko.ini\n理由: Permission denied"));
  EXPECT_EQ(title, dialog.windowTitle());
  EXPECT_EQ(font, dialog.font());
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_FALSE(dialog.hasEnded());
}

TEST_F(DialogManagerTest, RunDialogReturnsTheResultGivenToEndDialog) {
  // runDialog() builds its own dialog, so the timer finds it as the active modal widget; the
  // fixture's dialog is not shown in this test.
  QTimer::singleShot(0, [] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(modal, &escape);
  });
  EXPECT_EQ(runDialog(kConfigurationDialog, recordingProcedure, 0), 7);
  EXPECT_EQ(initialisations, 1);
  EXPECT_EQ(commands, std::vector<int>{kIdCancel});
}

class FindDocumentTest : public ::testing::Test {
 protected:
  // Writes a small document at a path relative to the scratch folder, making its parent folders,
  // and returns the full path that a successful find() must report.
  std::string place(const std::string& relative) {
    const std::filesystem::path file = std::filesystem::path(folder.path()) / relative;
    std::filesystem::create_directories(file.parent_path());
    writeWholeFile(file.string(), "<html></html>");
    return file.string();
  }
  QString find(const std::string& executableFolder, const char* name = "Tazuneko.html") {
    // The folder is made first, so an empty result is not due to the executable's folder being
    // absent.
    std::filesystem::create_directories(folder.file(executableFolder));
    return findDocument(QString::fromStdString(folder.file(executableFolder)), name);
  }

  ScratchFolder folder;
};

TEST_F(FindDocumentTest, LooksInTheInstalledDataFolderAndTheBuildTree) {
  const std::string installed = place("usr/share/tazuneko/Tazuneko.html");
  EXPECT_EQ(find("usr/bin"), QString::fromStdString(installed));
  EXPECT_EQ(find("usr/libexec/xscreensaver"), QString::fromStdString(installed));
  // As deep as the xscreensaver folder, yet nothing is found: going up two levels is tied to that
  // folder's name.
  EXPECT_EQ(find("usr/libexec/other"), QString());
  const std::string built = place("build/help/Tazuneko.html");
  EXPECT_EQ(find("build"), QString::fromStdString(built));
}

TEST_F(FindDocumentTest, FindsNothingThatIsMissingUnusableOrNotABareName) {
  EXPECT_EQ(find("usr/bin"), QString());
  // A folder with the document's name stands where the file should be; the path exists but cannot
  // be shown as a document.
  std::filesystem::create_directories(folder.file("usr/share/tazuneko/Tazuneko.html"));
  EXPECT_EQ(find("usr/bin"), QString());
  // The files and folders exist so that a name is turned down for its form: joined to
  // usr/share/tazuneko, the first name below would reach this file.
  place("usr/share/tazuneko/secret.html");
  place("usr/bin/help/help.html");
  for (const char* name : {"../tazuneko/secret.html", "/usr/share/tazuneko/secret.html", "..", ".", ""}) {
    EXPECT_EQ(find("usr/bin", name), QString()) << name;
  }
  // Root can read a file whose permission bits are all clear, so the check makes sense only where
  // permissions bind the process.
  if (permissionsApply()) {
    const std::string unreadable = place("opt/share/tazuneko/Tazuneko.html");
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    EXPECT_EQ(find("opt/bin"), QString());
  }
}

}  // namespace
