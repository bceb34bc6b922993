#include "hosts/qt_dialog/configuration_dialog.h"

#include <QApplication>

#include <memory>

#include "config/configure_dialog.h"
#include "hosts/qt_dialog/dialog_manager.h"
#include "hosts/qt_text/text_renderer.h"
#include "platform/resources.h"
#include "resources/dialog_template.h"

int runConfigurationDialog(unsigned long ownerWindowId) {
  static int argumentCount = 1;
  static char programName[] = "tazuneko";
  static char* arguments[] = {programName, nullptr};
  std::unique_ptr<QApplication> application;
  if (QApplication::instance() == nullptr) {
    application = std::make_unique<QApplication>(argumentCount, arguments);
  }
  warnWhenNoJapaneseFont();
  RegisterDialogClasses(programResources());
  return runDialog(kConfigurationDialog, ScreenSaverConfigureDialog, ownerWindowId);
}
