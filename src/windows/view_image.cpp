/*
 * Holds a shared picture and paints it either scaled by FittedSize into the widget or at its own
 * size from the top-left corner. At natural size the widget is resized to the picture so that a
 * surrounding scroll area can scroll it. A picture whose painting throws is remembered and skipped
 * until SetPicture gives another one.
 */
#include "windows/view_image.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/messages.h"
#include "picture/picture.h"

TViewImage::TViewImage(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // The Ignored policy lets a scroll area shrink or stretch the widget freely while the picture
    // is fitted.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void TViewImage::SetPicture(std::shared_ptr<TPicture> picture)
{
    picture_ = std::move(picture);
    // Cleared so that each new picture is tried at least once, even if it sits at the old failed
    // address.
    failedPicture_ = nullptr;
    if (!proportional_)
        resize(PictureSize());
    update();
}

QSize TViewImage::PictureSize() const
{
    return picture_ ? QSize(picture_->Width(), picture_->Height()) : QSize(0, 0);
}

void TViewImage::SetProportional(bool on)
{
    proportional_ = on;
    update();
}

QSize TViewImage::sizeHint() const { return PictureSize(); }

QSize TViewImage::minimumSizeHint() const { return {0, 0}; }

void TViewImage::paintEvent(QPaintEvent*)
{
    // A picture with a zero or negative size is not drawn at all.
    if (!picture_ || picture_.get() == failedPicture_ || picture_->Width() <= 0 || picture_->Height() <= 0)
        return;
    const QSize drawn = proportional_ ? FittedSize(picture_->Width(), picture_->Height(), width(), height())
                                      : PictureSize();
    try {
        const QImage& image = picture_->Bitmap();
        // Drawn straight from the shared bitmap: no scaled copy of a large picture.
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, proportional_);
        painter.drawImage(QRect(QPoint(0, 0), drawn), image);
    } catch (const std::exception& e) {
        // Remembered so that later repaints return early above instead of failing again.
        failedPicture_ = picture_.get();
        // A modal box must not open inside a paint event: report right after it.
        const std::string message = e.what();
        QMetaObject::invokeMethod(this, [message] { ReportFailure(message); }, Qt::QueuedConnection);
    }
}

void TViewImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
