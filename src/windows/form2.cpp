#include "windows/form2.h"

#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/messages.h"
#include "picture/picture.h"
#include "platform/ui_metrics.h"
#include "settings/options.h"
#include "windows/view_image.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    Form2 = this;
    BuildControls();
    Guarded([this] { FormCreate(); });
    connect(Image1, &TViewImage::doubleClicked, this, [this] { Guarded([this] { Image1DblClick(); }); });
}

TForm2::~TForm2()
{
    Guarded([this] { FormDestroy(); });
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::BuildControls()
{
    setWindowTitle(QStringLiteral("View"));
    setFont(ProgramFont());
    setSizeGripEnabled(false);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setWidgetResizable(true);
    Image1 = new TViewImage;
    Image1->Hint = QStringLiteral("ダブルクリックでモードの切替");
    ScrollBox1->setWidget(Image1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setFixedHeight(Scaled(21));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ScrollBox1, 1);
    layout->addWidget(StatusBar1);
}

void TForm2::SetPictureSource(std::function<std::shared_ptr<TPicture>()> source)
{
    pictureSource_ = std::move(source);
}

bool TForm2::IsFitted() const { return ScrollBox1->widgetResizable(); }

QRect TForm2::OuterGeometry() const { return isVisible() ? frameGeometry() : outer_; }

void TForm2::FormCreate()
{
    // Until a window manager puts a frame round it, the whole outer size is client.
    outer_ = QRect(vLeft, vTop, vWidth, vHeight);
    move(vLeft, vTop);
    resize(vWidth, vHeight);
}

void TForm2::FormShow()
{
    if (pictureSource_)
        Image1->SetPicture(pictureSource_());
}

void TForm2::Image1DblClick()
{
    if (ScrollBox1->widgetResizable()) {
        ScrollBox1->setWidgetResizable(false);
        Image1->SetProportional(false);
        Image1->resize(Image1->PictureSize());
    } else {
        ScrollBox1->setWidgetResizable(true);
        Image1->SetProportional(true);
    }
}

void TForm2::FormDestroy()
{
    const QRect outer = OuterGeometry();
    vTop = outer.top();
    vLeft = outer.left();
    vWidth = outer.width();
    vHeight = outer.height();
}

// Once the frame's size is known, the client shrinks so that the window with
// its frame has the size it was given.
void TForm2::FitFrameToOuterSize()
{
    if (frameFitted_ || !isVisible())
        return;
    const QRect frame = frameGeometry();
    const int extraWidth = frame.width() - width();
    const int extraHeight = frame.height() - height();
    if (extraWidth == 0 && extraHeight == 0)
        return;
    frameFitted_ = true;
    resize(outer_.width() - extraWidth, outer_.height() - extraHeight);
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
    FitFrameToOuterSize();
}

void TForm2::hideEvent(QHideEvent* event)
{
    outer_ = frameGeometry();
    QDialog::hideEvent(event);
}

void TForm2::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    FitFrameToOuterSize();
}

void TForm2::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FitFrameToOuterSize();
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
