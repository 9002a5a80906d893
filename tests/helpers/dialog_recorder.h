#pragma once
// Stands in for the user in tests: records every message box and answers the
// folder chooser from a script, so no test ever waits on a modal window.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/messages.h"

struct RecordedMessage {
    MsgKind kind;
    std::string text;
    bool operator==(const RecordedMessage&) const = default;
};

class DialogRecorder final : public UserDialogs {
public:
    DialogRecorder() : previous_(SetDialogs(this)) {}
    ~DialogRecorder() override { SetDialogs(previous_); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    void ShowMessage(MsgKind kind, const std::string& text) override
    {
        messages.push_back({kind, text});
    }
    std::optional<std::string> ChooseFolder(QWidget*) override
    {
        ++folderRequests;
        if (folderAnswers.empty())
            return std::nullopt;
        auto answer = folderAnswers.front();
        folderAnswers.pop_front();
        return answer;
    }

    std::vector<RecordedMessage> messages;
    std::deque<std::optional<std::string>> folderAnswers;  // nullopt = cancel
    int folderRequests = 0;

private:
    UserDialogs* previous_;
};
