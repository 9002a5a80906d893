#include "app/app_icons.h"

#include <QPainter>
#include <QPixmap>

namespace {

// Drawn on a 32-unit grid and scaled, so every size is drawn, not stretched.
QPixmap DrawApplicationIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);

    // Camera body with its viewfinder hump.
    p.setPen(QPen(QColor(0x20, 0x20, 0x30), 1));
    p.setBrush(QColor(0x50, 0x58, 0x68));
    p.drawRoundedRect(QRectF(2.5, 9.5, 27, 19), 3, 3);
    p.drawRect(QRectF(10.5, 5.5, 10, 5));
    p.setBrush(QColor(0xe0, 0x40, 0x30));
    p.drawRect(QRectF(4.5, 7.5, 4, 2));

    // The lens as a clock: a photograph named after its moment.
    p.setBrush(QColor(0xf4, 0xf4, 0xf0));
    p.setPen(QPen(QColor(0x20, 0x20, 0x30), 1.5));
    p.drawEllipse(QPointF(16, 19), 8, 8);
    p.setPen(QPen(QColor(0x20, 0x40, 0xa0), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 19), QPointF(16, 13.5));
    p.drawLine(QPointF(16, 19), QPointF(20, 21));
    return pixmap;
}

QPixmap DrawOptionGlyph()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);

    // Window frame with a blue title bar.
    p.fillRect(0, 1, 16, 14, QColor(0x40, 0x40, 0x40));
    p.fillRect(1, 2, 14, 12, QColor(0xf0, 0xf0, 0xf0));
    p.fillRect(1, 2, 14, 3, QColor(0x10, 0x30, 0xb0));
    p.fillRect(12, 3, 2, 1, Qt::white);

    // A few field bars on the left.
    p.fillRect(2, 6, 6, 2, Qt::white);
    p.fillRect(2, 9, 6, 2, Qt::white);
    p.fillRect(2, 12, 4, 1, QColor(0x80, 0x80, 0x80));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(2, 6, 5, 1);
    p.drawRect(2, 9, 5, 1);

    // A tiny bar chart on the right.
    p.fillRect(9, 10, 1, 3, QColor(0xd0, 0x20, 0x20));
    p.fillRect(11, 7, 1, 6, QColor(0x20, 0xa0, 0x20));
    p.fillRect(13, 9, 1, 4, QColor(0xe0, 0xa0, 0x00));
    return pixmap;
}

} // namespace

QIcon ApplicationIcon()
{
    return QIcon(DrawApplicationIcon(32));
}

QPixmap ApplicationIconPixmap(int size)
{
    return DrawApplicationIcon(size);
}

QIcon OptionGlyph()
{
    return QIcon(DrawOptionGlyph());
}
