#pragma once
// The program's own pictures, drawn in code so no resource file is needed.
#include <QIcon>

// The application icon: a camera with a clock face, 32 x 32.
QIcon ApplicationIcon();
// The Options menu glyph: a small settings window, 16 x 16.
QIcon OptionGlyph();
