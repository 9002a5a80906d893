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
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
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
