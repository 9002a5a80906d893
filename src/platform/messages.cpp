/*
 * Holds the process-wide dialog service behind a pointer that falls back to a silent
 * implementation. Until a real service is installed, messages are dropped and every folder request
 * comes back cancelled. The file also builds message texts and the default failure report.
 */
#include "platform/messages.h"

#include "platform/exception.h"

namespace {

class SilentDialogs final : public UserDialogs {
public:
    void ShowMessage(MsgKind, const std::string&) override {}
    std::optional<std::string> ChooseFolder(QWidget*) override { return std::nullopt; }
};

SilentDialogs gSilentDialogs;
UserDialogs* gDialogs = &gSilentDialogs;

} // namespace

std::string FormatMessage(const std::string& templ, const std::string& arg)
{
    // Only the first "%s" is replaced: "a %s b %s" with "x" gives "a x b %s".
    const auto pos = templ.find("%s");
    if (pos == std::string::npos)
        return templ;
    return templ.substr(0, pos) + arg + templ.substr(pos + 2);
}

UserDialogs& Dialogs() { return *gDialogs; }

UserDialogs* SetDialogs(UserDialogs* dialogs)
{
    UserDialogs* previous = gDialogs;
    // Passing null restores the silent default, so Dialogs() can always dereference the pointer.
    gDialogs = dialogs ? dialogs : &gSilentDialogs;
    return previous;
}

void ShowMessage(MsgKind kind, const std::string& text) { Dialogs().ShowMessage(kind, text); }

std::string FailureReportText(const std::string& message)
{
    // Checks a byte, not a character: "Disk full" becomes "Disk full.", "Done." and "Why?" stay.
    // The last byte of a UTF-8 multibyte character is above 0x2E too, so such endings also get a
    // ".".
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E)
        return message + ".";
    return message;
}

void ReportFailure(const std::string& message)
{
    Dialogs().ShowMessage(MsgKind::Failure, FailureReportText(message));
}
