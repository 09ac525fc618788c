/*
 * Puts a real main window in front of a test and replaces what would wait for a user or watch real
 * devices. A test opens a document, queues replies in the dialogs, calls build(), sends commands
 * and then reads what the doubles recorded. The window is handed pointers to members of the
 * fixture, so it has to be destroyed before they are.
 */
#pragma once
// The main window under the harness's X server over a document world, with
// scripted dialogs, no bus and a port-watch double.

#include "../DocumentFixture.h"
#include "canvas/SkinFixture.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/MainWindowDialogs.h"
#include "app/startup/SystemMessages.h"
#include "app/windows/MediaPoolGUI.h"
#include "foundation/Prefs.h"
#include "media/MediaPoolWindow.h"
#include "support/gui/GuiHarness.h"

#include <wx/statusbr.h>

#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace zentor::test
{

// Answers for the user, in order; records what was asked.
class ScriptedDialogs : public MainWindowDialogs
{
public:
    bool chooseFile(wxWindow*, const FileRequest& request, std::string& path, std::string& folder) override
    {
        requests.push_back(request);
        // An empty queue cancels just as nullopt does, with path and folder left untouched. Only
        // an entry that exists is consumed.
        if (files.empty() || !files.front())
        {
            if (!files.empty())
                files.pop_front();
            return false;
        }
        path = *files.front();
        files.pop_front();
        // The folder is the path up to its last slash, without it: "/p/a.trunel" gives "/p".
        folder = path.substr(0, path.find_last_of('/'));
        return true;
    }
    Answer ask(wxWindow*, const std::string& message, const std::string& caption) override
    {
        questions.push_back(caption + "|" + message);
        // An unexpected question is still recorded, then answered with Cancel, so a test never
        // blocks on it.
        if (answers.empty())
            return Cancel;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showError(const std::string& text, bool quiet) override
    {
        errors.push_back(text + (quiet ? "|quiet" : "|logged"));
    }

    // nullopt cancels the dialog.
    std::deque<std::optional<std::string>> files;
    std::deque<Answer> answers;
    std::vector<FileRequest> requests;
    std::vector<std::string> questions;
    std::vector<std::string> errors;
};

class CountingPortWatch : public MIDIPortWatch
{
public:
    bool takePortsChanged() override
    {
        // Reading clears the flag, so one change is reported once.
        const bool was = changed;
        changed = false;
        return was;
    }
    void refreshDevices() override { ++refreshes; }
    bool changed = false;
    int refreshes = 0;
};

class MainWindowTest : public SkinFixture, public DocumentWorld
{
protected:
    MainWindowTest()
    {
        // Software rendering without its worker threads: the leak checker's
        // exit scan can crash on them.
        setenv("LP_NUM_THREADS", "0", 0);
        writeSkin(base, "default", std::string(kDefaultSkin) + "background.color = 30,60,90,255\n");
        makeSkin();
        // The palette stays hidden unless a test shows it.
        Prefs::writeInt("Palette.shown", 0);
        // The media pool window as the program makes it.
        setMediaPoolWindowMaker(&mediaPoolFrames);
    }
    ~MainWindowTest() override
    {
        // Runs before the members are destroyed, while the dialogs and ports the window points to
        // are still alive. The pointer is null if no window was built or a test already destroyed
        // it.
        if (window)
            window->Destroy();
        pumpEvents(20);
        // The maker is a member of this fixture, so it is withdrawn before it goes out of
        // existence.
        setMediaPoolWindowMaker(nullptr);
    }

    // The doubles are set before buildGUI(), so that they are in place for whatever it starts. A
    // second call overwrites the window pointer without destroying the old window; destroy that
    // one first.
    TrunelMainWindow& build()
    {
        window = new TrunelMainWindow(nullptr, wxID_ANY, "Zentor Trunel", wxDefaultPosition, wxDefaultSize,
                                      wxDEFAULT_FRAME_STYLE, *instance, application);
        window->setDialogs(&dialogs);
        SystemMessages::Options options;
        options.watchBus = false;
        options.portWatch = &ports;
        window->setSystemMessageOptions(options);
        window->buildGUI();
        window->Show();
        settle();
        return *window;
    }
    void destroyWindow()
    {
        window->Destroy();
        // Cleared so that the destructor does not destroy the window a second time.
        window = nullptr;
        pumpEvents(20);
    }

    std::string field(int index) const { return window->GetStatusBar()->GetStatusText(index).utf8_string(); }
    void command(int id)
    {
        // ProcessEvent runs the handler before it returns, so a test can check the result without
        // pumping.
        wxCommandEvent event(wxEVT_MENU, id);
        window->GetEventHandler()->ProcessEvent(event);
    }

    ScriptedDialogs dialogs;
    CountingPortWatch ports;
    TrunelMainWindow* window = nullptr;

private:
    MediaPoolFrames mediaPoolFrames;
};

} // namespace zentor::test
