/*
 * Draws the preview picture centred and shrunk, and decodes it outside paint events. A paint that
 * finds no decoded bitmap schedules DecodePicture on a zero-delay timer. The decoder's progress
 * callback grows the shrunk cache band by band and repaints. SetPicture bumps the generation, so a
 * queued decode for an older picture does nothing.
 */
#include "app/preview_image.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "platform/messages.h"
#include "picture/picture.h"
#include "platform/ui_metrics.h"

QRect CentredFitRect(int pw, int ph, int cw, int ch)
{
    const QSize drawn = FittedSize(pw, ph, cw, ch);
    return QRect((cw - drawn.width()) / 2, (ch - drawn.height()) / 2, drawn.width(), drawn.height());
}

// Each target row averages its own band of source rows, so only one band is
// ever converted at a time: a large picture is never copied whole.
void ShrinkInto(QImage& target, const QImage& src, int firstRow, int rows, int& doneRows)
{
    const qint64 sh = src.height();
    const qint64 th = target.height();
    const int tw = target.width();
    int y = firstRow;
    for (; y < th; ++y) {
        // Target row y averages source rows from y*sh/th up to (y+1)*sh/th, at least one row. With
        // sh=1000 and th=300, row 1 takes rows 3 to 5 (y0=3, y1=6). The 64-bit product keeps tall
        // pictures from overflowing.
        const int y0 = static_cast<int>(y * sh / th);
        const int y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sh / th));
        // A band that reaches past the decoded rows stops the loop; doneRows records where to
        // resume when more rows arrive.
        if (y1 > rows)
            break;
        const QImage band = src.copy(0, y0, src.width(), y1 - y0)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage line = band.scaled(tw, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Four bytes per pixel matches ARGB32_Premultiplied, the format of both the line and the
        // target.
        std::memcpy(target.scanLine(y), line.constScanLine(0), static_cast<size_t>(tw) * 4);
    }
    doneRows = y;
}

TPreviewImage::TPreviewImage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TPreviewImage::SetPicture(std::shared_ptr<TPicture> picture)
{
    picture_ = std::move(picture);
    ++generation_;
    // Clearing this flag lets the new picture schedule its own decode while the old picture's
    // timer is still pending.
    decodeScheduled_ = false;
    decodeFailed_ = false;
    ResetCache();
    update();
}

QRect TPreviewImage::DrawnRect() const
{
    if (!picture_)
        return {};
    return CentredFitRect(picture_->Width(), picture_->Height(), width(), height());
}

void TPreviewImage::ResetCache()
{
    cache_ = QImage();
    cacheRows_ = 0;
    cacheIsSource_ = false;
}

void TPreviewImage::ExtendCache(const QImage& source, int rowsReady)
{
    const QRect target = DrawnRect();
    if (target.isEmpty() || source.isNull())
        return;
    if (target.size() == source.size()) {
        cacheIsSource_ = true;
        return;
    }
    // A new picture or a resized control gives a new target size, so the cache restarts empty.
    if (cache_.size() != target.size()) {
        cache_ = QImage(target.size(), QImage::Format_ARGB32_Premultiplied);
        cache_.fill(Qt::transparent);
        cacheRows_ = 0;
    }
    ShrinkInto(cache_, source, cacheRows_, rowsReady, cacheRows_);
}

void TPreviewImage::paintEvent(QPaintEvent*)
{
    if (!picture_ || decodeFailed_)
        return;
    if (!picture_->IsDecoded()) {
        // Decoding can fail and can take long: never inside a paint.
        if (!decoding_)
            ScheduleDecode();
    } else if (!cacheIsSource_ && cacheRows_ < DrawnRect().height()) {
        const QImage& bitmap = picture_->Bitmap();
        ExtendCache(bitmap, bitmap.height());
    }

    QPainter painter(this);
    const QRect target = DrawnRect();
    if (cacheIsSource_ && picture_->IsDecoded())
        painter.drawImage(target.topLeft(), picture_->Bitmap());
    else if (!cache_.isNull())
        painter.drawImage(target.topLeft(), cache_);
}

void TPreviewImage::ScheduleDecode()
{
    if (decodeScheduled_)
        return;
    decodeScheduled_ = true;
    const quint64 generation = generation_;
    QTimer::singleShot(0, this, [this, generation] { DecodePicture(generation); });
}

void TPreviewImage::DecodePicture(quint64 generation)
{
    // For a stale generation, a cleared picture or an already decoded one, the queued call does
    // nothing.
    if (generation != generation_ || !picture_ || picture_->IsDecoded())
        return;
    // The local copy keeps this picture alive while Bitmap runs, even if picture_ is replaced
    // meanwhile.
    const std::shared_ptr<TPicture> picture = picture_;
    decoding_ = true;
    try {
        const QImage& bitmap = picture->Bitmap([this](const QImage& partial, int rowsReady) {
            ExtendCache(partial, rowsReady);
            // repaint paints immediately, unlike update, so each band shows while the decode is
            // still blocking the event loop.
            repaint();
        });
        decoding_ = false;
        ExtendCache(bitmap, bitmap.height());
        update();
    } catch (const std::exception& e) {
        // One report per picture: a broken file is not decoded again on every paint.
        decoding_ = false;
        decodeFailed_ = true;
        ResetCache();
        update();
        ReportFailure(e.what());
    }
}

void TPreviewImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked();
}
