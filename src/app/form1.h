/*
 * Declares TForm1, a QMainWindow whose controls, menus and actions are public pointers, so code
 * outside the class reaches them through the global Form1. Each pointer starts null and must be
 * set before it is used. The public handler methods match the controls and menu items they are
 * named after. ExifInfo1 and FolderDialog1 are owned by value, so they live exactly as long as the
 * window.
 */
#pragma once
// The main window: folder and mask boxes with their histories, the file list,
// the preview with the shooting date, and the rename button.
#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "exif/exif_info.h"
#include "platform/folder_dialog.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QStatusBar;
class TDropDownComboBox;
class TPicture;
class TPreviewImage;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The preview's picture, shared with the viewer.
    std::shared_ptr<TPicture> PreviewPicture() const;
    // The file list's entries, in list order.
    std::vector<std::string> ListEntries() const;

    void GetList();
    void SetJPEGOption();
    void ViewOpen();
    void UpdateHistry();
    void HistLoad();
    void HistSave();

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ListBox1Click();
    void Image1DblClick();
    void ComboBox1DropDown();
    void mnuExitClick();
    void mnuOptionClick();
    void mnuAboutClick();

    // Every widget pointer below stays null until it is assigned; calling a handler earlier would
    // dereference null.
    QLabel* Label2 = nullptr;
    TDropDownComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QFrame* Panel1 = nullptr;
    TPreviewImage* Image1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button4 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuTool = nullptr;
    QAction* mnuOption = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuAbout = nullptr;

    TExifInfo ExifInfo1;
    TFolderDialog FolderDialog1;

private:
    void CreateControls();
    void CreateMenu();
    void SetTabOrder();
    void ConnectHandlers();
    void FormCreate();
    void FormDestroy();
    int SelectedRow() const;
};

// LoadSettings and SaveSettings dereference this pointer, so it must point to a live window before
// either of them runs.
extern TForm1* Form1;
