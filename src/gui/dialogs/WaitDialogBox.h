#pragma once
// The modal form of the slave device's wait: a message and "Cancel", closed
// by itself once the caller's flag, set by another thread, is seen true
// (polled on a 50 ms timer), or by Cancel or the close box, which tell the
// cancel listener. The modal result is Cancel in every case; the flag
// tells the outcome. WindowWaitDialog is the wait the program installs
// where it has a window. GUI thread only.

#include "devices/SlaveWaitDialog.h"
#include "gui/widgets/ModalDialog.h"

#include <wx/timer.h>

#include <atomic>
#include <string>

namespace zentor
{

class WaitDialogCancelListener
{
public:
    virtual ~WaitDialogCancelListener() = default;
    virtual void waitCancelled() = 0;
};

class WaitDialogBox : public ModalDialog
{
public:
    static constexpr int kPollMs = 50;

    // listener may be null; neither it nor the flag is owned.
    WaitDialogBox(wxWindow* parent, const wxString& title, const wxString& message,
                  WaitDialogCancelListener* listener, const std::atomic<bool>* done);

    int ShowModal() override;
    // One look at the flag, what the timer runs.
    void poll();
    bool hasEnded() const { return ended; }

private:
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onTimer(wxTimerEvent& event);
    void end();

    const std::atomic<bool>* done;
    WaitDialogCancelListener* listener;
    bool handled = false;
    bool ended = false;
    wxTimer timer;

    wxDECLARE_EVENT_TABLE();
};

// Shows a WaitDialogBox over the application's top window.
class WindowWaitDialog : public WaitDialog
{
public:
    bool waitFor(const std::atomic<bool>& flag, const std::string& title,
                 const std::string& message) override;
};

} // namespace zentor
