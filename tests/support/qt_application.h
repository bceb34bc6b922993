// The one Qt application object of the test binary, made by the first test
// that needs widgets (the offscreen platform, chosen by the binary's main).
#pragma once

#include <QApplication>

inline void ensureQtApplication() {
  static int argumentCount = 1;
  static char programName[] = "tazuneko_tests";
  static char* arguments[] = {programName, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argumentCount, arguments);
}
