/*
 * Runs a modal wait that leaves its loop through end(), whatever the cause. ShowModal() starts the
 * timer whose ticks call poll(), and poll() ends the box when the caller's flag reads true. The
 * button and the close box tell the listener, if there is one, and then end it as well. waitFor()
 * passes no listener and learns the outcome by reading the flag after the loop.
 */
#include "gui/dialogs/WaitDialogBox.h"

#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "gui/widgets/StaticText.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>

namespace zentor
{

wxBEGIN_EVENT_TABLE(WaitDialogBox, ModalDialog) EVT_BUTTON(wxID_CANCEL, WaitDialogBox::onCancel)
    EVT_CLOSE(WaitDialogBox::onClose) EVT_TIMER(wxID_ANY, WaitDialogBox::onTimer) wxEND_EVENT_TABLE()

        WaitDialogBox::WaitDialogBox(wxWindow* parent, const wxString& title, const wxString& message,
                                     WaitDialogCancelListener* listener, const std::atomic<bool>* done)
    : ModalDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      done(done), listener(listener), timer(this)
{
    logInfo("WaitDialog::");
    auto* main = new wxFlexGridSizer(1, 5, 5);
    main->AddGrowableCol(0);
    main->AddGrowableRow(0);
    main->Add(new StaticText(this, wxID_ANY, message), 1, wxALL, 5);
    main->Add(new wxStaticLine(this, wxID_ANY), 1, wxEXPAND);
    main->Add(new wxButton(this, wxID_CANCEL, wxString::FromUTF8(translate("Cancel"))), 1,
              wxALIGN_CENTER | wxALL, 5);
    SetSizerAndFit(main);
}

int WaitDialogBox::ShowModal()
{
    // end() does nothing once ended is set, so a loop entered after that could not be left through
    // it. A poll() before showing can already have ended the box.
    if (ended)
        return wxID_CANCEL;
    timer.Start(kPollMs);
    const int result = ModalDialog::ShowModal();
    timer.Stop();
    return result;
}

void WaitDialogBox::poll()
{
    if (handled || ended || !done || !done->load(std::memory_order_acquire))
        return;
    handled = true;
    logInfo("WaitDialog::onIdle wait done");
    end();
}

void WaitDialogBox::end()
{
    timer.Stop();
    if (ended)
        return;
    ended = true;
    // EndModal() is valid just while a modal loop runs; otherwise the return code is set by hand
    // and the box hidden.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
    {
        SetReturnCode(wxID_CANCEL);
        Hide();
    }
}

void WaitDialogBox::onCancel(wxCommandEvent&)
{
    logInfo("WaitDialog::onCancel");
    if (listener)
        listener->waitCancelled();
    end();
}

void WaitDialogBox::onClose(wxCloseEvent&)
{
    logInfo("WaitDialog::onClose ");
    if (listener)
        listener->waitCancelled();
    end();
}

void WaitDialogBox::onTimer(wxTimerEvent&)
{
    poll();
}

bool WindowWaitDialog::waitFor(const std::atomic<bool>& flag, const std::string& title,
                               const std::string& message)
{
    WaitDialogBox dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxString::FromUTF8(title),
                         wxString::FromUTF8(message), nullptr, &flag);
    dialog.ShowModal();
    // Read again after the loop, so a flag set between the last tick and a press on Cancel still
    // counts as done.
    return flag.load(std::memory_order_acquire);
}

} // namespace zentor
