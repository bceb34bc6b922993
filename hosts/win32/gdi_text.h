// Text on the frame through GDI: the code-page-932 bytes are converted to
// UTF-16 and go to TextOutW with a Japanese font, without antialiasing.
#pragma once

// Installs the GDI text renderer for textOut.
void installGdiTextRenderer();
