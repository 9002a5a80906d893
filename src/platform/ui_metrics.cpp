/*
 * Converts 96-dpi layout measures to the primary screen's logical resolution and builds the shared
 * font, widget placement and picture fitting on top of that. Each call rereads the screen rather
 * than caching a factor.
 */
#include "platform/ui_metrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

QFont ProgramFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("sans-serif")});
    font.setPixelSize(Scaled(12));
    return font;
}

int Scaled(int px)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the factor is 1, so measures stay as given.
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // Rounds to the nearest pixel: at 144 dpi 12 becomes 18; at 120 dpi 13 gives 16.25, so 16.
    return static_cast<int>(std::lround(px * dpi / 96.0));
}

QRect ScaledRect(int left, int top, int width, int height)
{
    return QRect(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
}

void Place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(ScaledRect(left, top, width, height));
}

QSize FittedSize(int pw, int ph, int cw, int ch)
{
    // A picture that already fits, or has a zero or negative side, comes back unchanged.
    if ((pw <= cw && ph <= ch) || pw <= 0 || ph <= 0)
        return {pw, ph};
    const double r = static_cast<double>(pw) / ph;
    int w, h;
    // Landscape pictures take the full width first, the others the full height, and the other side
    // is cut if it still overflows. 400x300 into 200x200 gives 200x150. 400x100 into 100x10 first
    // gives 100x25, then 40x10.
    if (pw > ph) {
        w = cw;
        h = static_cast<int>(cw / r);
        if (h > ch) {
            h = ch;
            w = static_cast<int>(ch * r);
        }
    } else {
        h = ch;
        w = static_cast<int>(ch * r);
        if (w > cw) {
            w = cw;
            h = static_cast<int>(cw / r);
        }
    }
    return {w, h};
}
