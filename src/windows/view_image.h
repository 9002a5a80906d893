#pragma once
// The viewer's picture control: draws a shared picture either fitted into the
// control (proportional) or at its own size from the top-left corner.
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

#include "platform/ui_metrics.h"

class TPicture;


class TViewImage : public QWidget {
    Q_OBJECT
public:
    explicit TViewImage(QWidget* parent = nullptr);

    void SetPicture(std::shared_ptr<TPicture> picture);
    const std::shared_ptr<TPicture>& Picture() const { return picture_; }
    // The picture's own size, or an empty size without a picture.
    QSize PictureSize() const;

    bool Proportional() const { return proportional_; }
    void SetProportional(bool on);

    // Kept for the picture but not shown as a tooltip.
    QString Hint;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<TPicture> picture_;
    bool proportional_ = true;
    // A picture whose decoding has failed is reported once, not at every repaint.
    TPicture* failedPicture_ = nullptr;
};
