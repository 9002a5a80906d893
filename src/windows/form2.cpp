#include "windows/form2.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>
#include <QScrollArea>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/messages.h"
#include "picture/picture.h"
#include "platform/ui_metrics.h"
#include "platform/window_place.h"
#include "settings/options.h"
#include "windows/view_image.h"

#include <algorithm>
#include <cstdlib>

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

QRect TForm2::OuterGeometry() const
{
    return isVisible() ? SeenOuterGeometry() : outer_;
}

void TForm2::FormCreate()
{
    outer_ = QRect(vLeft, vTop, vWidth, vHeight);
    applied_ = QRect(vLeft, vTop, vWidth, vHeight);
    // No larger than the screen it starts on: a stored size far beyond it
    // would cost memory in proportion, for a window nobody can see whole.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(vLeft, vTop));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QSize room = screen->availableGeometry().size();
        applied_.setWidth(std::min(vWidth, room.width()));
        applied_.setHeight(std::min(vHeight, room.height()));
    }
    // Until a window manager puts a frame round it, the whole outer size is
    // client (see showEvent); the window exists first (see window_place.h).
    create();
    move(applied_.topLeft());
    resize(applied_.size());
    if (const QWindow* handle = windowHandle(); handle && !handle->frameMargins().isNull())
        FitFrameToOuterGeometry(handle->frameMargins());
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

// Once the frame is known, the client shrinks so that the window with its
// frame has the size it was given, and the frame goes where it was asked for.
void TForm2::FitFrameToOuterGeometry(const QMargins& frame)
{
    // The client area's place and size, told as such: Qt's own copy of the
    // frame may not have caught up yet.
    setGeometry(QRect(applied_.topLeft() + QPoint(frame.left(), frame.top()), applied_.size().shrunkBy(frame)));
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
    if (!frameFitted_) {
        frameFitted_ = true;
        WhenFramed(this, [this](const QMargins& frame) { FitFrameToOuterGeometry(frame); });
    }
}

// Under a scaled display the frame's size comes back rounded: a window left
// where it was put reports the geometry it was given, not a pixel off.
QRect TForm2::SeenOuterGeometry() const
{
    const QRect seen = frameGeometry();
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    if (near(seen.left(), applied_.left()) && near(seen.top(), applied_.top())
        && near(seen.width(), applied_.width()) && near(seen.height(), applied_.height()))
        return applied_;
    return seen;
}

void TForm2::hideEvent(QHideEvent* event)
{
    outer_ = SeenOuterGeometry();
    applied_ = outer_;
    QDialog::hideEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
