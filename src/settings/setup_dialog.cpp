/*
 * Builds the options dialog's controls at fixed scaled positions, loads gMoveDir, gMove and
 * gSubFolder into them, and writes them back only from the OK handler. Every handler runs inside
 * Guarded. The radio group's checked id decides whether the folder box is enabled. The box is
 * read-only, so it can only be filled by the "..." button, which opens the folder dialog.
 */
#include "settings/setup_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/folder_dialog.h"
#include "platform/messages.h"
#include "platform/ui_metrics.h"
#include "platform/window_place.h"
#include "settings/options.h"

TfrmSetting::TfrmSetting(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FolderDialog1(std::make_unique<TFolderDialog>(this))
{
    BuildControls();
    // FormCreate runs after BuildControls because it fills controls that must already exist.
    Guarded([this] { FormCreate(); });
    // Centred over the main window's frame; the size is fixed already.
    if (owner) {
        // The native window is created before CentreFrameOn measures it against the owner's frame.
        create();
        CentreFrameOn(this, owner->window()->frameGeometry());
    }
    // idToggled fires for the button turned off as well as for the one turned on; only the checked
    // one runs the handler, so it runs once per change.
    connect(RadioGroup1, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            Guarded([this] { RadioGroup1Click(); });
    });
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
}

TfrmSetting::~TfrmSetting() = default;

void TfrmSetting::BuildControls()
{
    setWindowTitle(QStringLiteral("設定"));
    setFont(ProgramFont());
    setFixedSize(Scaled(305), Scaled(174));

    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Place(Button2, 224, 136, 65, 25);

    GroupBox1 = new QGroupBox(QStringLiteral("リネーム時、画像の基本フォルダの移動"), this);
    Place(GroupBox1, 16, 16, 281, 90);

    RadioGroup1Frame = new QGroupBox(GroupBox1);
    Place(RadioGroup1Frame, 16, 16, 89, 57);
    RadioItem0 = new QRadioButton(QStringLiteral("しない"), RadioGroup1Frame);
    RadioItem1 = new QRadioButton(QStringLiteral("する"), RadioGroup1Frame);
    // Two items share the frame's height below the (empty) caption line.
    Place(RadioItem0, 8, 13, 79, 20);
    Place(RadioItem1, 8, 33, 79, 20);
    RadioGroup1 = new QButtonGroup(this);
    // Ids 0 and 1 are gMove's values, so Button2Click can store checkedId() directly.
    RadioGroup1->addButton(RadioItem0, 0);
    RadioGroup1->addButton(RadioItem1, 1);

    Label1 = new QLabel(QStringLiteral("移動先フォルダ："), GroupBox1);
    Place(Label1, 116, 28, 85, 12);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setReadOnly(true);
    Place(Edit1, 120, 47, 113, 20);
    Button1 = new QPushButton(QStringLiteral("..."), GroupBox1);
    Place(Button1, 238, 47, 29, 19);

    CheckBox1 = new QCheckBox(QStringLiteral("リネーム時フォルダで分類"), this);
    Place(CheckBox1, 24, 113, 177, 17);

    // No default button: Enter presses a button only while it has the focus.
    for (QPushButton* button : {Button2, Button1}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(Button2, RadioItem0);
    setTabOrder(RadioItem0, RadioItem1);
    setTabOrder(RadioItem1, Edit1);
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, CheckBox1);
    Button2->setFocus();
}

void TfrmSetting::FormCreate()
{
    Edit1->setText(QString::fromStdString(gMoveDir));
    SetItemIndex(gMove);
    CheckBox1->setChecked(gSubFolder);
    // Decided by the stored value, so a stored 2 shows "する" with the box disabled.
    Edit1->setEnabled(gMove == 1);
}

// Like a radio group's item index: above the last item chooses the last, below 0 none.
void TfrmSetting::SetItemIndex(int index)
{
    // Exclusivity is lifted for a moment because an exclusive group will not uncheck its last
    // checked button; a negative index leaves both items unchecked.
    if (index < 0) {
        RadioGroup1->setExclusive(false);
        for (QAbstractButton* button : RadioGroup1->buttons())
            button->setChecked(false);
        RadioGroup1->setExclusive(true);
        return;
    }
    // Example: a stored 2 is clamped to 1 and checks "する".
    RadioGroup1->button(std::min(index, 1))->setChecked(true);
}

void TfrmSetting::RadioGroup1Click()
{
    Edit1->setEnabled(RadioGroup1->checkedId() == 1);
}

void TfrmSetting::Button1Click()
{
    if (FolderDialog1->Execute())
        Edit1->setText(QString::fromStdString(FolderDialog1->FolderPath));
}

void TfrmSetting::Button2Click()
{
    gMoveDir = Edit1->text().toStdString();
    // With no item checked (a negative stored gMove), checkedId() is -1, and -1 is stored.
    gMove = RadioGroup1->checkedId();
    gSubFolder = CheckBox1->isChecked();
    accept();
}

void TfrmSetting::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only a focused push button is clicked; Enter on the radio items, the folder box or the
        // check box does nothing.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        return;
    case Qt::Key_Escape:
        // Swallowed so that QDialog's own handling does not reject the dialog.
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

