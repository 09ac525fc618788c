#include "app/mainwindow/MessageDialog.h"

#include "gui/framework/ModalLoops.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace zentor::trunel
{

MessageDialog::MessageDialog(wxWindow* owner, const std::string& caption, const std::string& text, int icon)
    : wxDialog(owner, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      icon(icon)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const wxArtID art = icon == Error ? wxART_ERROR : wxART_INFORMATION;
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)), 0,
             wxALL | wxALIGN_TOP, 10);
    row->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(text)), 1, wxALL | wxALIGN_CENTER_VERTICAL,
             10);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    column->Add(ok, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizerAndFit(column);
    SetEscapeId(wxID_OK);
    CentreOnScreen();

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { finish(); }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { finish(); });
}

MessageDialog::~MessageDialog() = default;

void MessageDialog::setAutoClose(bool on, int limitMs)
{
    autoClose = on;
    limit = limitMs;
}

void MessageDialog::showModal()
{
    if (loop)
        return;
    exited = false;
    openedAt = std::chrono::steady_clock::now();
    // Every other top-level window is disabled while the box is up.
    wxWindowDisabler others(this);
    Show();
    Raise();
    wxModalEventLoop modal(this);
    loop = &modal;
    const ModalLoops::Scope seen([this] { finish(); });
    modal.Run();
    loop = nullptr;
    Hide();
}

void MessageDialog::onGuiIdle(double elapsedMs)
{
    // Counted from the opening: a tick's period may reach back before it.
    if (loop)
        elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - openedAt).count();
    else
        elapsed += elapsedMs;
    if (autoClose && elapsed >= limit)
        finish();
}

void MessageDialog::finish()
{
    // Exiting a loop that is not the running one would end the innermost
    // loop, which belongs to another window: the next tick tries again.
    if (!loop || exited || wxEventLoopBase::GetActive() != loop)
        return;
    exited = true;
    loop->Exit(wxID_OK);
}

} // namespace zentor::trunel
