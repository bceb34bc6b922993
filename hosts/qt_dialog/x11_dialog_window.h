// What the dialog tells an X11 window manager beyond what Qt sets: a frame
// that can be moved and closed but neither resized, minimised nor maximised,
// a legacy window name that readers in every locale decode, and the end of
// the owner window.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

// The text as COMPOUND_TEXT: ASCII as it is, Latin-1 letters and the
// characters of JIS X 0208 each in the right half after their designation;
// nothing when a character is in none of those sets.
std::optional<QByteArray> compoundText(const QString& text);

// Gives the dialog window `window` Motif hints of a frame with a title, a
// window menu and a close function only, and its title as WM_NAME in
// COMPOUND_TEXT (as UTF8_STRING when the title cannot be written so). Does
// nothing when the application does not run on X11.
void describeDialogWindow(unsigned long window, const QString& title);

// The top left of the client area of the X11 window `window` on the screen,
// or nothing when it does not exist or the application does not run on X11.
std::optional<QPoint> clientOrigin(unsigned long window);

// Calls `ended` once when the X11 window `owner` is destroyed, while it
// lives. Does nothing when the application does not run on X11 or the owner
// does not exist.
class OwnerWatch : public QAbstractNativeEventFilter {
 public:
  OwnerWatch(unsigned long owner, std::function<void()> ended);
  ~OwnerWatch() override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  unsigned long owner_;
  std::function<void()> ended_;
  bool watching_ = false;
};
