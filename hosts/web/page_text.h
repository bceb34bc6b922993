// Captions drawn by the browser's own text engine, in the Japanese font the
// page ships beside itself.
#pragma once

// Makes the browser's text engine the program's text renderer.
void installPageTextRenderer();
// Clears the page's record of where the texts of the frames so far were
// drawn, which the page keeps for the texts of the frame it shows.
void forgetTextBoxes();
