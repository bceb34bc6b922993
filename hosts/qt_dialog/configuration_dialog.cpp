#include "hosts/qt_dialog/configuration_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "config/configure_dialog.h"
#include "config/named_colours.h"
#include "hosts/qt_dialog/dialog_language.h"
#include "hosts/qt_dialog/dialog_manager.h"
#include "hosts/qt_text/text_renderer.h"
#include "platform/resources.h"
#include "resources/dialog_template.h"

namespace {

// A square of the colour, framed so that a dark colour stands out from a
// dark window and a light one from a light window.
QPixmap swatch(const Colour& colour, int side, const QPalette& palette) {
  QPixmap pixmap(side, side);
  pixmap.fill(QColor(colour.red, colour.green, colour.blue));
  QPainter painter(&pixmap);
  painter.setPen(palette.color(QPalette::Mid));
  painter.drawRect(0, 0, side - 1, side - 1);
  return pixmap;
}

}  // namespace

void showColourSwatches(TemplateDialog& dialog) {
  for (std::size_t i = 0; i < std::size(kColourButtonIds); ++i) {
    QAbstractButton* button = dialog.button(kColourButtonIds[i]);
    if (button == nullptr || isRandomBackground(kNamedBackgrounds[i].colour)) continue;
    if (contentWidth(*button) <= button->width()) continue;
    const QString name = button->text();
    const int room = button->width() - (contentWidth(*button) - QFontMetrics(button->font()).horizontalAdvance(name));
    const int side = std::max(1, std::min(room, QFontMetrics(button->font()).ascent()));
    button->setText(QString());
    button->setIcon(QIcon(swatch(kNamedBackgrounds[i].colour, side, button->palette())));
    button->setIconSize(QSize(side, side));
    button->setToolTip(name);
    button->setAccessibleName(name);
  }
}

int runConfigurationDialog(unsigned long ownerWindowId) {
  static int argumentCount = 1;
  static char programName[] = "tazuneko";
  static char* arguments[] = {programName, nullptr};
  // The application made here is never destroyed: the program ends right
  // after the dialog, whose settings are written by then. Destroying it can
  // hang for good on Wayland, where the window system's event thread may wait
  // for a read the main thread prepared and will never do.
  if (QApplication::instance() == nullptr) new QApplication(argumentCount, arguments);
  warnWhenNoJapaneseFont();
  installDialogLanguage(dialogLanguageFromEnvironment());
  RegisterDialogClasses(programResources());
  return runDialog(kConfigurationDialog, ScreenSaverConfigureDialog, ownerWindowId, showColourSwatches);
}
