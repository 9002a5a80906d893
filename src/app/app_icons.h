#pragma once
// The program's own pictures, drawn in code so no resource file is needed.
#include <QIcon>
#include <QPixmap>

// The application icon: a camera with a clock face, 32 x 32.
QIcon ApplicationIcon();
// The same drawing at size x size pixels (the launcher's icon sizes).
QPixmap ApplicationIconPixmap(int size);
// The Options menu glyph: a small settings window, 16 x 16.
QIcon OptionGlyph();
