#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

// The About box: program name, version from the executable's version block,
// rights and credits. Enter presses "OK", Escape does nothing and the close
// box closes it as "OK" does.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner);

    // "FileVersion" of table "041103A4" in the running executable's version block.
    std::string GetVersionText();

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Rights = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    QLabel* AddLabel(const QString& text, int left, int top, int width, int height);
    void FormCreate();
};
