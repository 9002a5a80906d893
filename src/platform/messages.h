#pragma once
// The one way the program talks to the user in modal boxes and asks for a folder.
// The window build installs a Qt implementation; tests install a recorder.
#include <optional>
#include <string>

class QWidget;

enum class MsgKind {
    Warning,      // caption "警告", warning icon
    Error,        // caption "エラー", critical icon
    Information,  // caption "情報", information icon
    Plain,        // application title, no icon
    Failure,      // default failure report: application title, critical icon
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // Shows a modal box with one "OK" button and returns when it is closed.
    virtual void ShowMessage(MsgKind kind, const std::string& text) = 0;
    // Modal folder chooser; the chosen folder's path, or nothing when cancelled.
    virtual std::optional<std::string> ChooseFolder(QWidget* owner) = 0;
};

// The installed service; never null (a silent default until one is installed).
UserDialogs& Dialogs();
// Installs a service and returns the previous one; does not take ownership.
UserDialogs* SetDialogs(UserDialogs* dialogs);

// Convenience for the common kinds.
void ShowMessage(MsgKind kind, const std::string& text);

// The text of the default failure report: "." appended when the last
// character's code is above that of "." (0x2E).
std::string FailureReportText(const std::string& message);

// Shows a failure that no handler caught.
void ReportFailure(const std::string& message);

// Runs a handler; a failure that escapes it goes to the default failure report.
template <class F>
void Guarded(F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ReportFailure(e.what());
    }
}
