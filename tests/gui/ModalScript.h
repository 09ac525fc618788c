#pragma once
// Acts inside a modal loop, as a user at the dialog would: once a dialog
// shows modally (or a menu opens, with menuOpened), runs the action once
// from a timer, which also ticks inside the nested loops of dialogs and
// pop-up menus.

#include "support/gui/GuiHarness.h"

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>

namespace zentor::test
{

class WhenModal : public wxTimer
{
public:
    explicit WhenModal(std::function<void(wxDialog&)> action) : action(std::move(action)) { Start(50); }

    void Notify() override
    {
        if (done)
            return;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window);
                dialog && dialog->IsModal() && dialog->IsShown())
            {
                done = true;
                Stop();
                // Let the dialog map and take the focus first.
                pumpEvents(300);
                action(*dialog);
                return;
            }
    }

    bool ran() const { return done; }

private:
    std::function<void(wxDialog&)> action;
    bool done = false;
};

// Runs the action once the flag turns true (a menu's open event sets it).
class WhenFlag : public wxTimer
{
public:
    WhenFlag(const bool& flag, std::function<void()> action) : flag(flag), action(std::move(action))
    {
        Start(50);
    }

    void Notify() override
    {
        if (done || !flag)
            return;
        done = true;
        Stop();
        action();
    }

    bool ran() const { return done; }

private:
    const bool& flag;
    std::function<void()> action;
    bool done = false;
};

} // namespace zentor::test
