#include "platform/dialogs_qt.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLayout>
#include <QLibraryInfo>
#include <QTranslator>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "platform/messages.h"
#include "platform/window_place.h"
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

// A message box laid out as the program's boxes are: the text wrapped so that
// the whole box is at most half the screen wide, and the box centred on the
// screen once its size is final (QMessageBox sizes itself only when shown).
class TMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        FitToHalfScreen();
        if (const QScreen* screen = this->screen())
            CentreFrameOn(this, screen->availableGeometry());
    }

private:
    void FitToHalfScreen()
    {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const QScreen* screen = this->screen();
        if (!label || !screen)
            return;
        label->setWordWrap(false);
        const int natural = label->sizeHint().width();
        const int besides = width() - label->width();
        const int room = screen->availableGeometry().width() / 2 - besides;
        label->setWordWrap(true);
        label->setFixedWidth(std::max(1, std::min(natural, room)));
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        adjustSize();
        setFixedSize(size());
    }
};

class QtDialogs final : public UserDialogs {
public:
    void ShowMessage(MsgKind kind, const std::string& text) override
    {
        TMessageBox box;
        box.setWindowTitle(CaptionFor(kind));
        box.setIcon(IconFor(kind));
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(text));
        box.setWindowModality(Qt::ApplicationModal);
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        // File names can hold markup; the text must never be read as rich text.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setTextFormat(Qt::PlainText);
        box.exec();
    }

    std::optional<std::string> ChooseFolder(QWidget* owner) override
    {
        // At the top of the user's own tree, with nothing chosen beforehand.
        const QString folder = QFileDialog::getExistingDirectory(
            owner, QString(), QDir::homePath(), QFileDialog::ShowDirsOnly);
        if (folder.isEmpty())
            return std::nullopt;
        return folder.toStdString();
    }
};

} // namespace

bool InstallQtTranslations()
{
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

void InstallQtDialogs()
{
    static QtDialogs dialogs;
    SetDialogs(&dialogs);
}
