#pragma once
// Layouts are given in pixels at 96 dpi; every window shares one font.
#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

// The program font: "ＭＳ Ｐゴシック", then its stand-ins, 12 pixels high.
QFont ProgramFont();
// A 96-dpi pixel measure scaled to the screen's logical resolution.
int Scaled(int px);
QRect ScaledRect(int left, int top, int width, int height);
// Places a child control at its 96-dpi position and size.
void Place(QWidget* widget, int left, int top, int width, int height);
// A picture shrunk into an area with its proportions kept, never enlarged;
// each side cut to whole pixels.
QSize FittedSize(int pw, int ph, int cw, int ch);
