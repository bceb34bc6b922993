// Text on the frame, rasterised with Qt from code-page-932 bytes.
#pragma once

#include <QGuiApplication>
#include <QString>

#include "platform/raster.h"

// Draws code-page-932 text through Qt straight onto the surface's bitmap.
void renderTextWithQt(Surface* surface, int x, int y, const char* text, int length);
// The ink of a text as renderTextWithQt draws it, measured once for each
// text; null for a text whose ink cannot be measured (it is then drawn
// through Qt each time).
const InkMask* qtTextInk(const char* text, int length);

// Installs the Qt text renderer for textOut, warning as
// warnWhenNoJapaneseFont does. Needs a QGuiApplication.
void installQtTextRenderer();

// Prints one warning on stderr when no installed font has Japanese glyphs:
// the captions and the dialog would then show empty boxes. The program runs
// on. Needs a QGuiApplication.
void warnWhenNoJapaneseFont();

// The Unicode form of code-page-932 bytes; undecodable bytes become U+FFFD.
QString decodeCp932(const char* text, int length);

// Qt on its off-screen platform with the text renderer installed: the event
// loop and the text of the live and headless hosts, which reach their window
// system through connections of their own.
class OffscreenQt {
 public:
  OffscreenQt(int& argc, char** argv);

 private:
  static int& choosePlatform(int& argc);
  QGuiApplication application_;
};
