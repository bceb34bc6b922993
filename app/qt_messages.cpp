/*
 * Puts a filter in front of Qt's message handler and forwards what it lets through.
 */
#include "app/qt_messages.h"

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

void passAllButRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: "))) return;
  qtDefaultHandler(type, context, message);
}

}  // namespace

// The handler that was installed before comes back from this call and receives the forwarded
// messages.
void dropQtRuntimeFolderWarning() { qtDefaultHandler = qInstallMessageHandler(passAllButRuntimeFolderWarning); }
