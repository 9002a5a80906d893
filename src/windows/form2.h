#pragma once

#include <QDialog>
#include <QRect>
#include <functional>
#include <memory>

class QScrollArea;
class QStatusBar;
class TPicture;
class TViewImage;

// The picture viewer: shows the preview's picture fitted to the window or at
// its natural size; a double click switches between the two. Created hidden
// once per run; closing only hides it. Like any window (not a dialog), Escape
// leaves it open.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // The main window's preview picture, fetched each time the viewer opens.
    void SetPictureSource(std::function<std::shared_ptr<TPicture>()> source);

    // True while the picture is fitted into the window, false at natural size.
    bool IsFitted() const;
    // Position and size of the window with its frame.
    QRect OuterGeometry() const;

    QStatusBar* StatusBar1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    TViewImage* Image1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void FormShow();
    void Image1DblClick();
    void FormDestroy();
    void FitFrameToOuterGeometry(const QMargins& frame);
    QRect SeenOuterGeometry() const;

    std::function<std::shared_ptr<TPicture>()> pictureSource_;
    // The outer geometry asked for at creation (what goes back when the viewer
    // never opens), then the last one seen while shown.
    QRect outer_;
    // The outer geometry given to the window: the one asked for, within the screen.
    QRect applied_;
    bool frameFitted_ = false;
};

extern TForm2* Form2;
