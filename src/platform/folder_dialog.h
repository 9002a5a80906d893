#pragma once
// The folder chooser of the main window and the Options dialog.
#include <string>

class QWidget;

class TFolderDialog {
public:
    explicit TFolderDialog(QWidget* owner) : owner_(owner) {}
    // Shows the chooser modally over the owner; true when a folder was confirmed.
    bool Execute();

    std::string Title;       // instruction text; empty in both uses
    std::string FolderPath;  // the confirmed folder, without a trailing "/" except "/"

private:
    QWidget* owner_;
};
