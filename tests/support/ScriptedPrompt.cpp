/*
 * Stands in for a user at the load dialogs: the constructor hands this object to setLoadPrompt and
 * the destructor hands it null. Calls are appended to public lists for a test to inspect, while
 * answers are taken from the front of queues filled beforehand.
 */
#include "support/ScriptedPrompt.h"

namespace zentor::test
{

ScriptedPrompt::ScriptedPrompt()
{
    setLoadPrompt(this);
}

ScriptedPrompt::~ScriptedPrompt()
{
    setLoadPrompt(nullptr);
}

std::vector<std::string> ScriptedPrompt::errorTexts() const
{
    std::vector<std::string> texts;
    for (const Message& message : messages)
        if (message.error)
            texts.push_back(message.text);
    return texts;
}

void ScriptedPrompt::showMessage(const std::string& text, bool error)
{
    messages.push_back({text, error});
}

bool ScriptedPrompt::askYesNo(const std::string& text, const std::string& title)
{
    questions.push_back(title + "|" + text);
    // The question is already recorded here, so one without a scripted answer still shows up in
    // the list.
    if (yesNoAnswers.empty())
        return false;
    const bool yes = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return yes;
}

bool ScriptedPrompt::chooseFile(const std::string& title, const std::string& folder,
                                const std::string& fileName, const std::string& wildcard, std::string& path)
{
    fileRequests.push_back({title, folder, fileName, wildcard});
    if (fileAnswers.empty())
        return false;
    const std::string answer = fileAnswers.front();
    fileAnswers.pop_front();
    // The empty answer has been used up by now, and path keeps whatever the caller had in it.
    if (answer.empty())
        return false;
    path = answer;
    return true;
}

void ScriptedPrompt::beginProgress(const std::string& title, const std::string& message, int maximum)
{
    progress.push_back("begin " + title + "|" + message + "|" + std::to_string(maximum));
}

bool ScriptedPrompt::updateProgress(int value, const std::string& message)
{
    progress.push_back("update " + std::to_string(value) + "|" + message);
    // Updates are numbered from 1, so the default cancelAt of 0 matches none of them. With
    // cancelAt 3 the first two return true, the third false and the fourth true again. A new
    // beginProgress does not restart the numbering.
    return ++updates != cancelAt;
}

void ScriptedPrompt::endProgress()
{
    progress.push_back("end");
}

} // namespace zentor::test
