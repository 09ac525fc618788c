/*
 * Shows the group's properties in a modal dialog built afresh on each call and copies the edited
 * fields back after OK. The caller's values both fill the controls and receive the result.
 */
#include "app/GroupPropertiesDialog.h"

#include "foundation/Translation.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>

namespace zentor
{

namespace
{

// Upper limit of each channel count field; the lower one is 0.
constexpr int kMaximumChannels = 256;

// The labels of channelCounts, in its order.
const std::array<const char*, 8> kCountLabels = {
    "Sample inputs",    "Sample outputs",    "MIDI inputs",      "MIDI outputs",
    "Frequency inputs", "Frequency outputs", "Magnitude inputs", "Magnitude outputs",
};

} // namespace

bool GroupPropertiesDialogPort::ask(TrunelGroup&, canvas::GroupProperties& values)
{
    // The dialog lives on the stack and deletes its child controls with it, so their values must
    // be read before this method returns.
    wxDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY,
                    wxString::FromUTF8(translate("Group properties")));
    // Two columns filled in the order of the Add() calls, so each label must be added right before
    // its field.
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    auto label = [&](const std::string& text)
    {
        grid->Add(new wxStaticText(&dialog, wxID_ANY, wxString::FromUTF8(translate(text))), 0,
                  wxALIGN_CENTER_VERTICAL);
    };
    std::array<wxSpinCtrl*, 8> counts{};
    for (size_t i = 0; i < counts.size(); ++i)
    {
        label(kCountLabels[i]);
        counts[i] = new wxSpinCtrl(&dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxSP_ARROW_KEYS, 0, kMaximumChannels, values.channelCounts[i]);
        grid->Add(counts[i]);
    }
    auto text = [&](const std::string& name, const std::string& value)
    {
        label(name);
        auto* field =
            new wxTextCtrl(&dialog, wxID_ANY, wxString::FromUTF8(value), wxDefaultPosition, wxSize(240, -1));
        grid->Add(field, 1, wxEXPAND);
        return field;
    };
    wxTextCtrl* name = text("Name", values.name);
    wxTextCtrl* author = text("Author", values.author);
    wxTextCtrl* path = text("Palette path", values.displayPath);
    label("Version");
    // Both version fields share one grid cell through this inner sizer; added singly they would
    // shift the label and field columns.
    auto* version = new wxBoxSizer(wxHORIZONTAL);
    // The range 0 to 65535 is that of uint16_t, so the casts after OK lose nothing.
    auto* major = new wxSpinCtrl(&dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, 0, 65535, values.versionMajor);
    auto* minor = new wxSpinCtrl(&dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, 0, 65535, values.versionMinor);
    version->Add(major);
    version->Add(minor, 0, wxLEFT, 4);
    grid->Add(version);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxALL | wxEXPAND, 10);
    column->Add(dialog.CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
    dialog.SetSizerAndFit(column);
    dialog.CentreOnParent();
    // Nothing has been written to values up to here, so Cancel leaves the caller's data as it was.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    for (size_t i = 0; i < counts.size(); ++i)
        values.channelCounts[i] = counts[i]->GetValue();
    values.name = name->GetValue().utf8_string();
    values.author = author->GetValue().utf8_string();
    values.displayPath = path->GetValue().utf8_string();
    values.versionMajor = uint16_t(major->GetValue());
    values.versionMinor = uint16_t(minor->GetValue());
    return true;
}

} // namespace zentor
