/*
 * Checks that the settings dialog TfrmSetting shows the move choice, target folder and sub-folder
 * flag from the globals gMove, gMoveDir and gSubFolder when it is built, and writes them back only
 * when Button2 (OK) is pressed. The fixture resets those globals before each test. The folder
 * chooser behind Button1 is answered from recorder.folderAnswers, which must be filled before the
 * click. The tests also check that item 1 alone enables Edit1, that the close box and Escape leave
 * the globals unchanged, and the dialog's layout, texts, focus order and placement.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "helpers/dialog_recorder.h"
#include "helpers/param_name.h"
#include "helpers/saved_options.h"
#include "platform/ui_metrics.h"
#include "settings/options.h"
#include "settings/setup_dialog.h"

namespace {

class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ShowsStoredValues and the cancel and stored-two tests expect Edit1 and gMoveDir to still
        // hold this exact path.
        gMoveDir = "/photos/sorted";
        gMove = 0;
        gSubFolder = false;
    }

    // Shows the dialog as the menu does, without waiting in a nested loop.
    void Open(TfrmSetting& dialog)
    {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    SavedOptions savedOptions;
    DialogRecorder recorder;
    // The owner is passed as each dialog's parent, and CentredOverItsOwner also positions it on
    // screen.
    QWidget owner;
};

// stored is put into gMove before the dialog is built. chosenItem is the expected checkedId, where
// -1 means no radio item is checked. editEnabled is the expected state of Edit1.
struct OpeningCase {
    int32_t stored;
    int chosenItem;
    bool editEnabled;
};

class SetupDialogOpening : public SetupDialogTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(SetupDialogOpening, ShowsStoredValues)
{
    const OpeningCase c = GetParam();
    gMove = c.stored;
    // SetUp leaves gSubFolder false, so setting it true shows that CheckBox1 follows the global
    // rather than a default.
    gSubFolder = true;
    TfrmSetting dialog(&owner);

    EXPECT_EQ(dialog.RadioGroup1->checkedId(), c.chosenItem);
    EXPECT_EQ(dialog.Edit1->isEnabled(), c.editEnabled);
    EXPECT_EQ(dialog.Edit1->text().toStdString(), "/photos/sorted");
    EXPECT_TRUE(dialog.CheckBox1->isChecked());
    // Button1 stays enabled even when Edit1 is disabled, so a folder can be picked while item 0 is
    // chosen.
    EXPECT_TRUE(dialog.Button1->isEnabled());
}

// Stored 2 checks item 1 but leaves Edit1 disabled, so Edit1 starts enabled only for exactly 1.
// Stored -1 checks neither item.
INSTANTIATE_TEST_SUITE_P(StoredMove, SetupDialogOpening,
                         ::testing::Values(OpeningCase{0, 0, false}, OpeningCase{1, 1, true},
                                           OpeningCase{2, 1, false}, OpeningCase{-1, -1, false}),
                         [](const auto& info) { return ParamName("stored " + std::to_string(info.param.stored)); });

TEST_F(SetupDialogTest, WindowAndControls)
{
    TfrmSetting dialog(&owner);
    Open(dialog);

    EXPECT_EQ(dialog.windowTitle().toStdString(), "設定");
    // Sizes and rectangles are given in design units and passed through Scaled and ScaledRect, so
    // they follow the same scaling the dialog uses.
    EXPECT_EQ(dialog.size(), QSize(Scaled(305), Scaled(174)));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.Button2->geometry(), ScaledRect(224, 136, 65, 25));
    EXPECT_EQ(dialog.Edit1->geometry(), ScaledRect(120, 47, 113, 20));
    EXPECT_EQ(dialog.Edit1->parentWidget(), dialog.GroupBox1);
    EXPECT_TRUE(dialog.Edit1->isReadOnly());
    EXPECT_EQ(dialog.GroupBox1->title().toStdString(), "リネーム時、画像の基本フォルダの移動");
    EXPECT_TRUE(dialog.RadioGroup1Frame->title().isEmpty());
    EXPECT_EQ(dialog.RadioGroup1->button(0)->text().toStdString(), "しない");
    EXPECT_EQ(dialog.RadioGroup1->button(1)->text().toStdString(), "する");
    EXPECT_EQ(dialog.CheckBox1->text().toStdString(), "リネーム時フォルダで分類");
    // OK holds the focus when the dialog opens.
    EXPECT_EQ(dialog.focusWidget(), dialog.Button2);

    // Keyboard order: OK, the two items, the folder box, "...", the check box.
    const std::vector<QWidget*> order = {dialog.Button2, dialog.RadioItem0, dialog.RadioItem1,
                                         dialog.Edit1, dialog.Button1, dialog.CheckBox1};
    // Each control is compared with the next focusable widget after it; widgets with NoFocus, such
    // as the group box, are skipped. The message names the pair that broke the order.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << "after control " << i;
    }
}

// The radio items change Edit1's enabled state on click, with no OK needed.
TEST_F(SetupDialogTest, ChoosingAnItemSwitchesTheFolderBoxAtOnce)
{
    TfrmSetting dialog(&owner);
    Open(dialog);

    QTest::mouseClick(dialog.RadioItem1, Qt::LeftButton);
    EXPECT_EQ(dialog.RadioGroup1->checkedId(), 1);
    EXPECT_TRUE(dialog.Edit1->isEnabled());

    QTest::mouseClick(dialog.RadioItem0, Qt::LeftButton);
    EXPECT_EQ(dialog.RadioGroup1->checkedId(), 0);
    EXPECT_FALSE(dialog.Edit1->isEnabled());
}

TEST_F(SetupDialogTest, CloseBoxKeepsValuesAfterChoosingAFolder)
{
    gMove = 1;
    TfrmSetting dialog(&owner);
    Open(dialog);
    // The answer is queued first because the chooser takes it while Button1's click is being
    // handled.
    recorder.folderAnswers.push_back("/mnt/new");

    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    // Switching to item 0 after choosing keeps the new path in Edit1 but disables it.
    QTest::mouseClick(dialog.RadioItem0, Qt::LeftButton);
    EXPECT_EQ(dialog.Edit1->text().toStdString(), "/mnt/new");
    dialog.close();

    // Closing through the close box rejects the dialog, so neither the chosen folder nor the item
    // change reaches the globals, and no message is shown.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(gMoveDir, "/photos/sorted");
    EXPECT_EQ(gMove, 1);
    EXPECT_TRUE(recorder.messages.empty());
}

// A folder chosen while item 0 is selected is still stored on OK, and Edit1 stays disabled
// throughout.
TEST_F(SetupDialogTest, OkStoresFolderChosenWhileNotMoving)
{
    gMove = 1;
    TfrmSetting dialog(&owner);
    Open(dialog);
    QTest::mouseClick(dialog.RadioItem0, Qt::LeftButton);
    recorder.folderAnswers.push_back("/mnt/new");
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);

    EXPECT_FALSE(dialog.Edit1->isEnabled());
    EXPECT_EQ(dialog.Edit1->text().toStdString(), "/mnt/new");
    // This click toggles CheckBox1 from false, as set in SetUp, to true, and OK stores the new
    // value.
    QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton);
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(gMove, 0);
    EXPECT_EQ(gMoveDir, "/mnt/new");
    EXPECT_TRUE(gSubFolder);
}

TEST_F(SetupDialogTest, CancelledChooserLeavesTheFolder)
{
    TfrmSetting dialog(&owner);
    Open(dialog);
    // An empty optional answers the chooser as cancelled; the request is still counted and Edit1
    // keeps its text.
    recorder.folderAnswers.push_back(std::nullopt);

    QTest::mouseClick(dialog.Button1, Qt::LeftButton);

    EXPECT_EQ(recorder.folderRequests, 1);
    EXPECT_EQ(dialog.Edit1->text().toStdString(), "/photos/sorted");
}

// Stored 2 opens with item 1 checked, so OK writes back 1 rather than the original 2.
TEST_F(SetupDialogTest, OkTurnsAStoredTwoIntoOne)
{
    gMove = 2;
    TfrmSetting dialog(&owner);
    Open(dialog);
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_EQ(gMove, 1);
    EXPECT_EQ(gMoveDir, "/photos/sorted");
}

// An out-of-range value leaves both items unchecked, and OK stores checkedId's -1 instead of -5.
TEST_F(SetupDialogTest, OkWithNoItemChosenStoresMinusOne)
{
    gMove = -5;
    TfrmSetting dialog(&owner);
    Open(dialog);
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_EQ(gMove, -1);
}

// The root path is stored as "/", with no separator removed.
TEST_F(SetupDialogTest, RootFolderKeepsItsSeparator)
{
    gMove = 1;
    TfrmSetting dialog(&owner);
    Open(dialog);
    recorder.folderAnswers.push_back("/");

    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.Edit1->text().toStdString(), "/");
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_EQ(gMoveDir, "/");
}

// Escape does not reject this dialog; it stays open.
TEST_F(SetupDialogTest, EscapeDoesNothing)
{
    TfrmSetting dialog(&owner);
    Open(dialog);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
}

// There is no default button: Return only presses the focused push button. On the check box it
// does nothing, on Button1 it opens the chooser, and on Button2 it accepts.
TEST_F(SetupDialogTest, EnterPressesOnlyTheFocusedButton)
{
    gMove = 1;
    TfrmSetting dialog(&owner);
    Open(dialog);

    dialog.CheckBox1->setFocus();
    QTest::keyClick(dialog.CheckBox1, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());

    recorder.folderAnswers.push_back("/mnt/by-key");
    dialog.Button1->setFocus();
    QTest::keyClick(dialog.Button1, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Edit1->text().toStdString(), "/mnt/by-key");

    dialog.Button2->setFocus();
    QTest::keyClick(dialog.Button2, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(gMoveDir, "/mnt/by-key");
}

// The owner is shown at a known place first. One pixel of difference is allowed for rounding when
// halving odd sizes.
TEST_F(SetupDialogTest, CentredOverItsOwner)
{
    owner.setGeometry(100, 120, 600, 500);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    TfrmSetting dialog(&owner);
    Open(dialog);

    const QPoint ownerCentre = owner.frameGeometry().center();
    const QPoint dialogCentre = dialog.frameGeometry().center();
    EXPECT_LE(std::abs(ownerCentre.x() - dialogCentre.x()), 1);
    EXPECT_LE(std::abs(ownerCentre.y() - dialogCentre.y()), 1);
}

} // namespace
