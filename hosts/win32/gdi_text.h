// Text on the frame through GDI: the code-page-932 bytes go to TextOutA with
// a Japanese font, without antialiasing.
#pragma once

// Installs the GDI text renderer for textOut.
void installGdiTextRenderer();
