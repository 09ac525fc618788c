#pragma once
// A stand-in main window for the dispatch queue: records each action as a
// line ("open /a.trunel", "save /a.trunel", "copy /b.trunel", ...) and keeps
// a document path that a save without copy changes.

#include "app/mainwindow/DispatchTarget.h"

#include <functional>
#include <string>
#include <vector>

namespace zentor::test
{

class RecordingDispatchTarget : public DispatchTarget
{
public:
    void mediaPoolLoad(const std::string& path) override { record("load " + path); }
    void mediaPoolUnload(const std::string& path) override { record("unload " + path); }
    void openFile(const std::string& path) override { record("open " + path); }
    void togglePlayStop() override { record("play"); }
    void importFile(const std::string& path) override { record("import " + path); }
    void saveTo(const std::string& path, bool copy) override
    {
        record((copy ? "copy " : "save ") + path);
        if (!copy)
            document = path;
    }
    void setOffline(bool offline) override { record(offline ? "offline" : "realtime"); }
    std::string documentPath() const override { return document; }
    bool hasUnsavedChanges() const override { return modified; }
    bool askToSaveChanges() override
    {
        record("ask");
        return answerContinue;
    }

    std::vector<std::string> actions;
    std::string document = "Untitled";
    bool modified = false;
    bool answerContinue = true;
    // Runs after each recorded action (a modal loop, a post from inside).
    std::function<void(const std::string&)> during;

private:
    void record(const std::string& action)
    {
        actions.push_back(action);
        if (during)
            during(action);
    }
};

} // namespace zentor::test
