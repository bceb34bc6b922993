// Text on the frame, rasterised with Qt from code-page-932 bytes.
#pragma once

#include <QString>

// Installs the Qt text renderer for textOut. Needs a QGuiApplication.
void installQtTextRenderer();

// The Unicode form of code-page-932 bytes; undecodable bytes become U+FFFD.
QString decodeCp932(const char* text, int length);
