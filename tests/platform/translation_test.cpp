// Qt's own dialogs speak Japanese, and the folder chooser starts at home
// with nothing chosen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "platform/dialogs_qt.h"
#include "platform/messages.h"

namespace {

struct SeenChooser {
    bool found = false;
    QStringList buttons;
    QString directory;
    QString nameText;
};

TEST(QtTranslations, FolderChooserSpeaksJapaneseAndStartsAtHome)
{
    ASSERT_TRUE(InstallQtTranslations());
    // Kept so that SetDialogs can put back the dialogs in use before, once ChooseFolder has
    // returned.
    UserDialogs* previous = &Dialogs();
    InstallQtDialogs();
    SeenChooser seen;
    QTimer poll;
    // ChooseFolder blocks inside the dialog's modal loop, so this timer callback, run from that
    // loop, finds the chooser, records its buttons, starting folder and name text, then rejects
    // it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        // Stopped at once, so later ticks never inspect or reject the dialog a second time.
        poll.stop();
        seen.found = true;
        if (auto* box = chooser->findChild<QDialogButtonBox*>())
            for (const QAbstractButton* button : box->buttons())
                seen.buttons << button->text();
        seen.directory = chooser->directory().absolutePath();
        if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            seen.nameText = name->text();
        chooser->reject();
    });
    // Interval zero fires on each pass of the event loop; it is started before the blocking call
    // so that it is already armed when the dialog's loop runs.
    poll.start(0);
    const auto chosen = Dialogs().ChooseFolder(nullptr);
    SetDialogs(previous);

    ASSERT_TRUE(seen.found);
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("選択(&C)"), QStringLiteral("キャンセル")}));
    EXPECT_EQ(seen.directory, QDir::homePath());
    EXPECT_EQ(seen.nameText, QString());
}

} // namespace
