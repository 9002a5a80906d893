/*
 * Builds the About box: a logo drawn in code, labels at fixed places and an OK button. FormCreate
 * then replaces the version label's text with the FileVersion read from the running executable's
 * version block. GetVersionText throws an Exception with an assertion-style text when the block,
 * the table or the entry is missing, and FormCreate calls it inside Guarded. Escape is ignored,
 * and the close box accepts the dialog as OK does.
 */
#include "windows/about_box.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "platform/exception.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_metrics.h"
#include "platform/window_place.h"
#include "platform/version_block.h"

namespace {

std::string AssertionFailureText(const char* unit, int line)
{
    // Example: ("About", 51) gives "Assertion failure (About, 51 行)".
    return std::string("Assertion failure (") + unit + ", " + std::to_string(line) + " 行)";
}

// The program's 32 x 32 logo in 24-bit colour; its bottom-left pixel's colour
// is the background, which is left unpainted.
QImage ProgramLogo()
{
    QImage logo(32, 32, QImage::Format_RGB888);
    // The fill colour is the background: no shape below reaches the bottom-left pixel, so
    // TransparentByBottomLeft makes every pixel left in this colour transparent.
    logo.fill(QColor(255, 0, 255));
    QPainter p(&logo);
    // With antialiasing off, edge pixels are exactly pen or brush colours, so no blend of the
    // background colour survives outside the mask.
    p.setRenderHint(QPainter::Antialiasing, false);
    // camera body
    p.setPen(QColor(40, 40, 48));
    p.setBrush(QColor(70, 78, 92));
    p.drawRect(2, 9, 27, 18);
    p.drawRect(8, 5, 9, 4);
    // lens
    p.setBrush(QColor(20, 24, 30));
    p.drawEllipse(QPoint(13, 18), 7, 7);
    p.setBrush(QColor(60, 130, 210));
    p.drawEllipse(QPoint(13, 18), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 230, 255));
    p.drawRect(11, 16, 2, 2);
    // flash
    p.setBrush(QColor(250, 220, 90));
    p.drawRect(23, 11, 4, 3);
    // renaming arrow
    p.setBrush(QColor(230, 90, 40));
    const QPoint arrow[] = {{21, 19}, {26, 19}, {26, 16}, {31, 21}, {26, 26}, {26, 23}, {21, 23}};
    // Seven points: a shaft from x 21 to 26 between y 19 and 23, and a head whose tip is at (31,
    // 21).
    p.drawPolygon(arrow, 7);
    p.end();
    return logo;
}

QPixmap TransparentByBottomLeft(const QImage& picture)
{
    QPixmap pixmap = QPixmap::fromImage(picture);
    const QColor background = picture.pixelColor(0, picture.height() - 1);
    // MaskInColor hides the pixels that match the colour and keeps every other pixel visible.
    pixmap.setMask(pixmap.createMaskFromColor(background, Qt::MaskInColor));
    return pixmap;
}

} // namespace

TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    BuildControls();
    Guarded([this] { FormCreate(); });
    // Centred over the main window's frame; the size is fixed already.
    if (owner) {
        create();
        CentreFrameOn(this, owner->window()->frameGeometry());
    }
}

QLabel* TAboutBox::AddLabel(const QString& text, int left, int top, int width, int height)
{
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    Place(label, left, top, width, height);
    // Labels size themselves to their text, keeping their place.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    return label;
}

void TAboutBox::BuildControls()
{
    setWindowTitle(QStringLiteral("デジカメ画像のリネームツール"));
    setFont(ProgramFont());
    setFixedSize(Scaled(279), Scaled(186));

    ProgramIcon = new QLabel(this);
    // The pixmap is stretched to whatever size Place gives the label.
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(TransparentByBottomLeft(ProgramLogo()));
    Place(ProgramIcon, 18, 6, 32, 32);

    QFont bold = ProgramFont();
    bold.setBold(true);
    ProductName = AddLabel(QStringLiteral("Kaltemor"), 64, 16, 59, 12);
    ProductName->setFont(bold);
    Version = AddLabel(QStringLiteral("Version 1.00"), 128, 16, 75, 12);
    Version->setFont(bold);
    Rights = AddLabel(QStringLiteral("Copyright (C) 2026 Kaltemor の作者"), 24, 48, 97, 12);
    Label10 = AddLabel(QStringLiteral("プログラム"), 40, 72, 54, 12);
    Label1 = AddLabel(QStringLiteral("Kaltemor の作者 (連絡先: README.md)"), 56, 88, 198, 12);
    Label6 = AddLabel(QStringLiteral("C++20 と Qt " QT_VERSION_STR " で作成"), 24, 112, 159, 12);
    Label2 = AddLabel(QStringLiteral("Using"), 24, 128, 29, 12);
    Label3 = AddLabel(QStringLiteral("libjpeg-turbo (JPEG の展開)"), 32, 144, 85, 12);
    Label4 = AddLabel(QStringLiteral("libwmf (WMF)、ICU (並べ替え)"), 32, 160, 145, 12);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    Place(OKButton, 199, 152, 58, 21);
    // As the default button, OK is pressed by Enter wherever the focus is in the box.
    OKButton->setDefault(true);
    OKButton->setFocus();
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::FormCreate()
{
    Version->setText(QString::fromStdString("Version " + GetVersionText()));
    // Sized again because the text read from the version block can be longer than the "Version
    // 1.00" that AddLabel measured; the width never shrinks.
    Version->resize(std::max(Version->width(), Version->sizeHint().width()), Version->height());
}

std::string TAboutBox::GetVersionText()
{
    const auto tables = ReadVersionBlock(ExePath());
    if (!tables)
        throw Exception(AssertionFailureText("About", 51));
    // Only this one table name is looked up, so a block without it counts as a failure.
    const auto table = tables->find("041103A4");
    if (table == tables->end())
        throw Exception(AssertionFailureText("About", 53));
    const auto entry = table->second.find("FileVersion");
    if (entry == table->second.end())
        throw Exception(AssertionFailureText("About", 53));
    // The text ends at its first zero byte, if it holds one.
    return entry->second.substr(0, entry->second.find('\0'));
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // Escape would otherwise reject the dialog through QDialog.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void TAboutBox::closeEvent(QCloseEvent* event)
{
    // A visible box is accepted, so closing gives the same result as OK; the event is then
    // accepted so the close goes ahead.
    if (isVisible())
        accept();
    event->accept();
}

