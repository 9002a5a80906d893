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
class QFrame;
class TFolderDialog;

// The Options dialog: edits gMove, gMoveDir and gSubFolder; only "OK" stores.
class TfrmSetting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetting(QWidget* owner);
    ~TfrmSetting() override;

    QPushButton* Button2 = nullptr;     // OK
    QGroupBox* GroupBox1 = nullptr;
    QFrame* RadioGroup1Frame = nullptr;
    QButtonGroup* RadioGroup1 = nullptr;
    QRadioButton* RadioNo = nullptr;    // index 0
    QRadioButton* RadioYes = nullptr;   // index 1
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;     // "..."
    QCheckBox* CheckBox1 = nullptr;

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void RadioGroup1Click();
    void Button1Click();
    void Button2Click();

    std::unique_ptr<TFolderDialog> FolderDialog1;
};
