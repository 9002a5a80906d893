#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QScrollArea;
class QStatusBar;
class TPicture;
class TViewImage;

// The picture viewer: shows the preview's picture fitted to the window or at
// its natural size; a double click switches between the two.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // The main window's preview picture, fetched each time the viewer opens.
    void SetPictureSource(std::function<std::shared_ptr<TPicture>()> source);

    // Whether the picture is drawn fitted into the window (true) or at its
    // natural size with scroll bars (false).
    bool IsFitted() const;

    QScrollArea* ScrollBox1 = nullptr;
    TViewImage* Image1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void FormShow();
    void Image1DblClick();
    void ApplyMode();

    std::function<std::shared_ptr<TPicture>()> pictureSource;
    bool fitted = true;
};

extern TForm2* Form2;
