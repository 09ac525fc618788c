#pragma once
// A LoadPrompt whose answers a test scripts in advance and which records every
// call. Installed for its lifetime; the headless prompt comes back after.
// A question or file choice without a scripted answer answers "no" / cancel.

#include "serialization/LoadPrompt.h"

#include <deque>
#include <string>
#include <vector>

namespace zentor::test
{

class ScriptedPrompt : public LoadPrompt
{
public:
    struct Message
    {
        std::string text;
        bool error;
    };
    struct FileRequest
    {
        std::string title, folder, fileName, wildcard;
    };

    ScriptedPrompt();
    ~ScriptedPrompt() override;
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    // Answers, used in order.
    void answerYesNo(bool yes) { yesNoAnswers.push_back(yes); }
    // An empty path scripts a cancelled dialog.
    void answerFile(const std::string& path) { fileAnswers.push_back(path); }
    // The progress update with this number (counting from 1) asks to stop.
    void cancelProgressAtUpdate(int update) { cancelAt = update; }

    std::vector<Message> messages;
    std::vector<std::string> questions;
    std::vector<FileRequest> fileRequests;
    // "begin <title>|<message>|<max>", "update <value>|<message>", "end".
    std::vector<std::string> progress;

    std::vector<std::string> errorTexts() const;

    void showMessage(const std::string& text, bool error) override;
    bool askYesNo(const std::string& text, const std::string& title) override;
    bool chooseFile(const std::string& title, const std::string& folder, const std::string& fileName,
                    const std::string& wildcard, std::string& path) override;
    void beginProgress(const std::string& title, const std::string& message, int maximum) override;
    bool updateProgress(int value, const std::string& message) override;
    void endProgress() override;

private:
    std::deque<bool> yesNoAnswers;
    std::deque<std::string> fileAnswers;
    int cancelAt = 0;
    int updates = 0;
};

} // namespace zentor::test
