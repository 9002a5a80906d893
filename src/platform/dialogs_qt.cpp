#include "platform/dialogs_qt.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLayout>
#include <QLibraryInfo>
#include <QTranslator>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/window_place.h"

#include <algorithm>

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
// QMessageBox re-measures its own label whenever its layout changes and
// wraps it at its own width, so the text sits in a label of ours.
class TMessageBox : public QMessageBox {
public:
    TMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text)
    {
        // Exists before anything places it (see window_place.h).
        create();
        setWindowTitle(caption);
        setIcon(icon);
        auto* grid = qobject_cast<QGridLayout*>(layout());
        QLabel* own = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!grid || !own) {
            // Not laid out as expected: Qt's label, as plain text.
            setTextFormat(Qt::PlainText);
            setText(text);
            return;
        }
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(own), &row, &column, &rowSpan, &columnSpan);
        own->hide();
        // File names can hold markup; the text must never be read as rich text.
        text_ = new QLabel(this);
        text_->setObjectName(QStringLiteral("MessageText"));
        text_->setTextFormat(Qt::PlainText);
        text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text_->setText(text);
        grid->addWidget(text_, row, column, rowSpan, columnSpan);
    }

    // Wraps the text so that the box fits into half the screen's width.
    void FitToHalfScreen(const QScreen* screen)
    {
        if (!text_ || !screen)
            return;
        const int natural = text_->sizeHint().width();
        text_->setFixedWidth(1);
        layout()->activate();
        const int besides = layout()->minimumSize().width() - 1;
        const int room = screen->availableGeometry().width() / 2 - besides;
        text_->setWordWrap(true);
        text_->setFixedWidth(std::max(1, std::min(natural, room)));
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (const QScreen* screen = this->screen())
            CentreFrameOn(this, screen->availableGeometry());
    }

private:
    QLabel* text_ = nullptr;
};

class QtDialogs final : public UserDialogs {
public:
    void ShowMessage(MsgKind kind, const std::string& text) override
    {
        TMessageBox box(IconFor(kind), CaptionFor(kind), QString::fromStdString(text));
        box.setWindowModality(Qt::ApplicationModal);
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.FitToHalfScreen(QGuiApplication::primaryScreen());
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
