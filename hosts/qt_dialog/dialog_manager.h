// The dialog manager of the Linux host: builds Qt widgets from a dialog
// template, delivers WM_INITDIALOG and WM_COMMAND to the dialog procedure and
// carries out the operations the procedure calls.
#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

#include "platform/dialog.h"
#include "resources/dialog_template.h"

class QAbstractButton;

// The horizontal and vertical base units of a dialog font in pixels: the
// average width of the 52 letters A-Z a-z, and the font's height.
struct DialogBaseUnits {
  int width;
  int height;
};

// The template's font, or a font of the same kind that shows Japanese text
// when the named family is not installed.
QFont dialogFont(const DialogTemplate& dialogTemplate);
DialogBaseUnits dialogBaseUnits(const QFont& font);
// A rectangle in dialog units as pixels: x and width by a quarter of the base
// width, y and height by an eighth of the base height, each rounded.
QRect dialogUnitsToPixels(DialogBaseUnits units, int x, int y, int width, int height);

class TemplateDialog : public QDialog, public DialogHost {
  Q_OBJECT

 public:
  TemplateDialog(const DialogTemplate& dialogTemplate, DialogProc procedure);

  // The widget of the control at `index` in template order.
  QWidget* control(std::size_t index) const { return controls_[index]; }
  // The button with the id `id`, or nullptr.
  QAbstractButton* button(int id) const;
  DialogBaseUnits baseUnits() const { return baseUnits_; }

  // Sends WM_INITDIALOG and, when the procedure asks for it, gives the focus
  // to the first tab stop.
  void initialize();
  bool hasEnded() const { return ended_; }

  void checkButton(int id, bool checked) override;
  bool isButtonChecked(int id) override;
  void endDialog(int result) override;
  void openDocument(const char* bareName) override;
  void showWarning(const char* text) override;

  // The arrow keys on a control: to the next or previous control of its
  // group, round its ends.
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Escape: the command of the Cancel button, as the dialog procedure decides
  // what closing means.
  void reject() override;

 protected:
  // The close box: the Cancel command as well; the dialog only closes through endDialog.
  void closeEvent(QCloseEvent* event) override;

 private:
  void sendCommand(int id);
  void moveInGroup(std::size_t from, bool forward);

  const DialogTemplate& template_;
  DialogProc procedure_;
  DialogWindow window_;
  DialogBaseUnits baseUnits_;
  std::vector<QWidget*> controls_;
  bool ended_ = false;
};

// Where the document `bareName` lies for a program installed in or built into
// `executableFolder`, or an empty string when it is in none of those places
// or is not a bare file name.
QString findDocument(const QString& executableFolder, const char* bareName);

// Runs the dialog modally, owned by the X11 window `ownerWindowId` when it is
// not 0, and returns the result the procedure gave to endDialog. An owned
// dialog opens at the template's position in the owner's client area and
// ends as Cancel does when the owner is destroyed; without an owner the
// window manager places it.
// `prepare`, when given, finishes the widgets before the dialog is shown.
int runDialog(const DialogTemplate& dialogTemplate, DialogProc procedure, unsigned long ownerWindowId,
              const std::function<void(TemplateDialog&)>& prepare = {});

// The width a button's content takes inside its rectangle: a radio
// button's indicator and the gap after it, then its text or icon.
int contentWidth(const QAbstractButton& button);
