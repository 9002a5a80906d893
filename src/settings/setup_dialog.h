#pragma once

#include <QDialog>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TFolderDialog;

// The Options dialog: edits gMove, gMoveDir and gSubFolder; only "OK" stores.
// Enter presses the focused button only and Escape does nothing; the close box
// leaves without storing.
class TfrmSetting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetting(QWidget* owner);
    ~TfrmSetting() override;

    QPushButton* Button2 = nullptr;        // "OK"
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* RadioGroup1Frame = nullptr;  // the radio group's frame, no caption
    QButtonGroup* RadioGroup1 = nullptr;   // ids are the item indexes
    QRadioButton* RadioItem0 = nullptr;    // "しない"
    QRadioButton* RadioItem1 = nullptr;    // "する"
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;        // "..."
    QCheckBox* CheckBox1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void SetItemIndex(int index);
    void RadioGroup1Click();
    void Button1Click();
    void Button2Click();

    std::unique_ptr<TFolderDialog> FolderDialog1;
};
