#pragma once
// The main window's preview: the picture centred and shrunk to fit with its
// proportions kept, never enlarged. A JPEG is decoded when first shown, with
// the part decoded so far drawn while it runs.
#include <QImage>
#include <QWidget>
#include <memory>

class TPicture;

// The drawn rectangle of a pw x ph picture in a cw x ch area, centred; shrunk
// with the proportions kept (whole pixels) only when it is larger than the area.
QRect CentredFitRect(int pw, int ph, int cw, int ch);

// An area-averaged copy of the first `rows` rows of src shrunk to size; rows
// of the result whose source rows are not all ready stay transparent.
void ShrinkInto(QImage& target, const QImage& src, int firstRow, int rows, int& doneRows);

class TPreviewImage : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewImage(QWidget* parent = nullptr);

    void SetPicture(std::shared_ptr<TPicture> picture);
    void Clear() { SetPicture(nullptr); }
    const std::shared_ptr<TPicture>& Picture() const { return picture_; }
    bool HasPicture() const { return picture_ != nullptr; }

    // Where the picture is drawn inside this control (empty without one).
    QRect DrawnRect() const;

signals:
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ScheduleDecode();
    void DecodePicture(quint64 generation);
    void ResetCache();
    void ExtendCache(const QImage& source, int rowsReady);

    std::shared_ptr<TPicture> picture_;
    quint64 generation_ = 0;     // changes with every picture set, so stale decodes stop
    bool decodeScheduled_ = false;
    bool decoding_ = false;
    bool decodeFailed_ = false;
    QImage cache_;               // the picture at its drawn size, rows filled as decoded
    int cacheRows_ = 0;
    bool cacheIsSource_ = false; // a picture drawn at its own size needs no copy
};
