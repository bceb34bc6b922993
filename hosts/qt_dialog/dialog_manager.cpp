#include "hosts/qt_dialog/dialog_manager.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>

#include "hosts/qt_dialog/dialog_language.h"
#include "hosts/qt_dialog/x11_dialog_window.h"

namespace {

// Proportional gothic faces that show Japanese text, tried in this order when
// the template's face is not installed.
constexpr const char* kGothicSubstitutes[] = {"MS PGothic", "IPAPGothic", "VL PGothic", "Noto Sans CJK JP"};

// A group box draws its title on the top line of its frame, the frame's top
// half a line below the top of the box.
constexpr const char* kGroupBoxStyle =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 2px; }";

constexpr const char* kBaseUnitLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Folders, relative to the program's own, that may hold its documents: the
// installed data folder beside bin/, and the help folder a build puts beside
// the program.
constexpr const char* kDocumentFolders[] = {"../share/tazuneko", "help"};
// A program installed as a screen-saver hack in <prefix>/libexec/xscreensaver/
// finds the data folder two levels up.
constexpr const char* kHackFolder = "libexec/xscreensaver";
constexpr const char* kHackDocumentFolder = "../../share/tazuneko";

// value × numerator / denominator, rounded half away from zero.
int scaleRounded(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>((product >= 0 ? product + half : product - half) / denominator);
}

// A radio button that takes a click anywhere in its control rectangle, also
// right of its text, as the control's window does.
class WholeRectangleRadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

QAbstractButton* makeButton(const DialogControl& control, QWidget* parent) {
  const QString text = dialogText(control.text);
  if (control.style & kAutoRadioButton) {
    QAbstractButton* radio;
    if (control.style & kPushLike) {
      auto* pushLike = new QPushButton(text, parent);
      // A radio button never takes Enter from the dialog's default button.
      pushLike->setAutoDefault(false);
      radio = pushLike;
    } else {
      radio = new WholeRectangleRadioButton(text, parent);
    }
    radio->setCheckable(true);
    // Exclusivity comes from the button group of the control's group.
    radio->setAutoExclusive(false);
    return radio;
  }
  auto* push = new QPushButton(text, parent);
  push->setDefault((control.style & kDefaultPushButton) != 0);
  return push;
}

Qt::WindowFlags dialogWindowFlags(std::uint32_t style) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if (style & kCaption) flags |= Qt::WindowTitleHint;
  if (style & kSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  return flags;
}

// Puts the dialog at the template's position, measured from the top left of
// the owner's client area, and keeps it on the owner's screen. Without an
// owner the window manager places it: the dialog is marked as moved so that
// it does not centre itself on the screen.
void placeDialog(TemplateDialog& dialog, const DialogTemplate& dialogTemplate, unsigned long owner) {
  const std::optional<QPoint> origin = clientOrigin(owner);
  QScreen* screen = origin ? QGuiApplication::screenAt(*origin) : nullptr;
  if (origin && screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    dialog.setAttribute(Qt::WA_Moved);
    return;
  }
  const QRect offset = dialogUnitsToPixels(dialog.baseUnits(), dialogTemplate.x, dialogTemplate.y, 0, 0);
  const QRect available = screen->availableGeometry();
  QPoint place = *origin + offset.topLeft();
  place.setX(
      std::clamp(place.x(), available.left(), std::max(available.left(), available.right() + 1 - dialog.width())));
  place.setY(
      std::clamp(place.y(), available.top(), std::max(available.top(), available.bottom() + 1 - dialog.height())));
  dialog.move(place);
}

bool isArrowKey(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

QFont dialogFont(const DialogTemplate& dialogTemplate) {
  QString family = QString::fromUtf8(dialogTemplate.fontFace);
  if (!QFontDatabase::hasFamily(family)) {
    for (const char* substitute : kGothicSubstitutes) {
      if (QFontDatabase::hasFamily(QString::fromLatin1(substitute))) {
        family = QString::fromLatin1(substitute);
        break;
      }
    }
  }
  QFont font(family, dialogTemplate.fontPointSize);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

DialogBaseUnits dialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QString::fromLatin1(kBaseUnitLetters));
  return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect dialogUnitsToPixels(DialogBaseUnits units, int x, int y, int width, int height) {
  return QRect(scaleRounded(x, units.width, 4), scaleRounded(y, units.height, 8), scaleRounded(width, units.width, 4),
               scaleRounded(height, units.height, 8));
}

TemplateDialog::TemplateDialog(const DialogTemplate& dialogTemplate, DialogProc procedure)
    : QDialog(nullptr, dialogWindowFlags(dialogTemplate.style)),
      template_(dialogTemplate),
      procedure_(procedure),
      window_{this},
      baseUnits_{} {
  setWindowTitle(QString::fromUtf8(dialogTemplate.title));
  setFont(dialogFont(dialogTemplate));
  setModal(true);
  baseUnits_ = dialogBaseUnits(font());
  setFixedSize(dialogUnitsToPixels(baseUnits_, 0, 0, dialogTemplate.width, dialogTemplate.height).size());

  QButtonGroup* radioGroup = nullptr;
  QWidget* previous = nullptr;
  for (const DialogControl& control : dialogTemplate.controls) {
    if (control.style & kStartsGroup) radioGroup = nullptr;
    QWidget* widget;
    if (control.style & kGroupBox) {
      widget = new QGroupBox(dialogText(control.text), this);
      widget->setFocusPolicy(Qt::NoFocus);
      widget->setStyleSheet(QString::fromLatin1(kGroupBoxStyle));
    } else {
      QAbstractButton* button = makeButton(control, this);
      button->setFocusPolicy((control.style & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
      if (control.style & kAutoRadioButton) {
        if (radioGroup == nullptr) radioGroup = new QButtonGroup(this);
        radioGroup->addButton(button, control.id);
      }
      const int id = control.id;
      connect(button, &QAbstractButton::clicked, this, [this, id] { sendCommand(id); });
      button->installEventFilter(this);
      if (previous != nullptr) setTabOrder(previous, button);
      previous = button;
      widget = button;
    }
    widget->setGeometry(dialogUnitsToPixels(baseUnits_, control.x, control.y, control.width, control.height));
    widget->setVisible((control.style & kVisible) != 0);
    controls_.push_back(widget);
  }
}

QAbstractButton* TemplateDialog::button(int id) const {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (template_.controls[i].id == id) return qobject_cast<QAbstractButton*>(controls_[i]);
  }
  return nullptr;
}

bool TemplateDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (!isArrowKey(key->key()) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    return QDialog::eventFilter(watched, event);
  }
  const auto at = std::find(controls_.begin(), controls_.end(), watched);
  if (at != controls_.end()) {
    const bool forward = key->key() == Qt::Key_Right || key->key() == Qt::Key_Down;
    moveInGroup(static_cast<std::size_t>(at - controls_.begin()), forward);
  }
  return true;
}

// The group of a control runs from the nearest control at or before it that
// starts a group (the first control always does) up to the next one that
// starts a group. The arrow keys go round it in template order, over the
// controls that cannot take the focus (group boxes, hidden or disabled
// controls), and an automatic radio button reached is checked as by a click.
void TemplateDialog::moveInGroup(std::size_t from, bool forward) {
  const auto& controls = template_.controls;
  std::size_t first = from;
  while (first > 0 && !(controls[first].style & kStartsGroup)) --first;
  std::size_t end = from + 1;
  while (end < controls.size() && !(controls[end].style & kStartsGroup)) ++end;
  const std::size_t size = end - first;
  for (std::size_t step = 1; step < size; ++step) {
    const std::size_t offset = forward ? (from - first + step) % size : (from - first + size - step) % size;
    QWidget* target = controls_[first + offset];
    if (target->focusPolicy() == Qt::NoFocus || !target->isVisibleTo(this) || !target->isEnabled()) continue;
    target->setFocus(Qt::OtherFocusReason);
    auto* radio = qobject_cast<QAbstractButton*>(target);
    if ((controls[first + offset].style & kAutoRadioButton) && radio != nullptr && !radio->isChecked()) radio->click();
    return;
  }
}

void TemplateDialog::initialize() {
  if (!procedure_(&window_, WM_INITDIALOG, 0, 0)) return;
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (template_.controls[i].style & kTabStop) {
      controls_[i]->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void TemplateDialog::checkButton(int id, bool checked) {
  QAbstractButton* target = button(id);
  if (target == nullptr || !target->isCheckable()) return;
  // An exclusive group keeps one button checked; unchecking it needs the
  // group's exclusivity lifted for the moment.
  QButtonGroup* group = target->group();
  const bool lift = group != nullptr && !checked;
  if (lift) group->setExclusive(false);
  target->setChecked(checked);
  if (lift) group->setExclusive(true);
}

bool TemplateDialog::isButtonChecked(int id) {
  const QAbstractButton* target = button(id);
  return target != nullptr && target->isChecked();
}

void TemplateDialog::endDialog(int result) {
  ended_ = true;
  done(result);
}

void TemplateDialog::openDocument(const char* bareName) {
  // The document in the dialog's language, or the one named when there is
  // none in that language.
  const QByteArray translated = dialogText(bareName).toUtf8();
  QString path = findDocument(QCoreApplication::applicationDirPath(), translated.constData());
  if (path.isEmpty()) path = findDocument(QCoreApplication::applicationDirPath(), bareName);
  if (path.isEmpty()) return;
  // The desktop's opener, started on its own with its output thrown away: a
  // document that cannot be opened leaves the dialog silent.
  QProcess opener;
  opener.setProgram(QStringLiteral("xdg-open"));
  opener.setArguments({QUrl::fromLocalFile(path).toString()});
  opener.setStandardOutputFile(QProcess::nullDevice());
  opener.setStandardErrorFile(QProcess::nullDevice());
  opener.startDetached();
}

void TemplateDialog::showWarning(const char* text) {
  QMessageBox box(QMessageBox::Warning, windowTitle(), dialogWarningText(text), QMessageBox::Ok, this);
  // A window does not take its parent's font by itself; the box speaks the
  // dialog's language in the dialog's font.
  box.setFont(font());
  box.exec();
}

void TemplateDialog::reject() { sendCommand(kIdCancel); }

void TemplateDialog::closeEvent(QCloseEvent* event) {
  if (ended_) {
    event->accept();
    return;
  }
  event->ignore();
  // Delivered after the close request has been turned down, so that ending
  // the dialog does not start a second close inside this one.
  QMetaObject::invokeMethod(
      this, [this] { sendCommand(kIdCancel); }, Qt::QueuedConnection);
}

void TemplateDialog::sendCommand(int id) {
  // The notification code in the high 16 bits is BN_CLICKED, 0.
  procedure_(&window_, WM_COMMAND, static_cast<WParam>(id) & 0xFFFFu, 0);
}

QString findDocument(const QString& executableFolder, const char* bareName) {
  const QString name = QString::fromUtf8(bareName);
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
    return {};
  }
  const QDir folder(executableFolder);
  QStringList candidates;
  for (const char* documents : kDocumentFolders) candidates << QString::fromLatin1(documents);
  if (QDir::cleanPath(folder.absolutePath()).endsWith(QLatin1Char('/') + QLatin1String(kHackFolder))) {
    candidates << QString::fromLatin1(kHackDocumentFolder);
  }
  for (const QString& documents : candidates) {
    const QFileInfo file(folder.filePath(documents + QLatin1Char('/') + name));
    if (file.isFile() && file.isReadable()) return file.canonicalFilePath();
  }
  return {};
}

int contentWidth(const QAbstractButton& button) {
  const QFontMetrics metrics(button.font());
  const int label = button.text().isEmpty() ? button.iconSize().width() : metrics.horizontalAdvance(button.text());
  if (qobject_cast<const QRadioButton*>(&button) == nullptr) return label;
  const QStyle* style = button.style();
  return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &button) +
         style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &button) + label;
}

int runDialog(const DialogTemplate& dialogTemplate, DialogProc procedure, unsigned long ownerWindowId,
              const std::function<void(TemplateDialog&)>& prepare) {
  TemplateDialog dialog(dialogTemplate, procedure);
  if (prepare) prepare(dialog);
  std::unique_ptr<QWindow> owner;
  if (ownerWindowId != 0) owner.reset(QWindow::fromWinId(static_cast<WId>(ownerWindowId)));
  dialog.winId();
  if (owner != nullptr) dialog.windowHandle()->setTransientParent(owner.get());
  describeDialogWindow(dialog.winId(), dialog.windowTitle());
  // The owner's end closes the dialog as Cancel does.
  OwnerWatch ownerWatch(ownerWindowId, [&dialog] {
    QMetaObject::invokeMethod(
        &dialog, [&dialog] { dialog.reject(); }, Qt::QueuedConnection);
  });
  placeDialog(dialog, dialogTemplate, ownerWindowId);
  dialog.initialize();
  if (dialog.hasEnded()) return dialog.result();
  return dialog.exec();
}
