#include "platform/dialogs_qt.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "platform/messages.h"
#include "platform/paths.h"

namespace {

QString CaptionFor(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning: return QStringLiteral("警告");
    case MsgKind::Error: return QStringLiteral("エラー");
    case MsgKind::Information: return QStringLiteral("情報");
    case MsgKind::Plain:
    case MsgKind::Failure: break;
    }
    return QString::fromStdString(ApplicationTitle());
}

QMessageBox::Icon IconFor(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning: return QMessageBox::Warning;
    case MsgKind::Error:
    case MsgKind::Failure: return QMessageBox::Critical;
    case MsgKind::Information: return QMessageBox::Information;
    case MsgKind::Plain: break;
    }
    return QMessageBox::NoIcon;
}

// File names can hold markup; the text must never be read as rich text.
void WrapAtHalfScreen(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        label->setMaximumWidth(screen->availableGeometry().width() / 2);
}

void CentreOnScreen(QMessageBox& box)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    box.adjustSize();
    QRect frame = box.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    box.move(frame.topLeft());
}

class QtDialogs final : public UserDialogs {
public:
    void ShowMessage(MsgKind kind, const std::string& text) override
    {
        QMessageBox box;
        box.setWindowTitle(CaptionFor(kind));
        box.setIcon(IconFor(kind));
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(text));
        box.setWindowModality(Qt::ApplicationModal);
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        WrapAtHalfScreen(box);
        CentreOnScreen(box);
        box.exec();
    }

    std::optional<std::string> ChooseFolder(QWidget* owner) override
    {
        const QString folder = QFileDialog::getExistingDirectory(
            owner, QString(), QString(), QFileDialog::ShowDirsOnly);
        if (folder.isEmpty())
            return std::nullopt;
        return folder.toStdString();
    }
};

} // namespace

void InstallQtDialogs()
{
    static QtDialogs dialogs;
    SetDialogs(&dialogs);
}
