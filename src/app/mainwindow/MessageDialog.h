#pragma once
// The program's message box: a caption, an icon, the text and one OK button,
// modal over every other window. While it is up it can listen to the GUI
// timer's ticks and close itself once a time limit has passed. It runs its
// own modal loop and ends only that loop, once: when its time comes while a
// box opened from inside its loop is still up, it waits until that one is
// gone.
// GUI thread only.

#include "foundation/IdleListeners.h"

#include <wx/dialog.h>

#include <chrono>
#include <string>

class wxModalEventLoop;

namespace zentor::trunel
{

class MessageDialog : public wxDialog, public GuiIdleListener
{
public:
    enum Icon
    {
        Information = 1,
        Error = 2,
    };

    // owner may be null (then the box is modal over the whole application).
    MessageDialog(wxWindow* owner, const std::string& caption, const std::string& text, int icon);
    ~MessageDialog() override;

    void setAutoClose(bool on, int limitMs);
    // Shows the box and returns when it is closed (by OK, the close box,
    // Escape or the time limit).
    void showModal();

    // GUI-idle listener: counts the time and, past the limit, ends the box.
    void onGuiIdle(double elapsedMs) override;

    bool isShowingModal() const { return loop != nullptr; }
    double elapsedMs() const { return elapsed; }
    int iconKind() const { return icon; }

private:
    // Ends the box's loop, once, when it is the running loop.
    void finish();

    int icon;
    bool autoClose = false;
    int limit = 0;
    double elapsed = 0.0;
    std::chrono::steady_clock::time_point openedAt;
    bool exited = false;
    wxModalEventLoop* loop = nullptr;
};

} // namespace zentor::trunel
