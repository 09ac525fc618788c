/*
 * Lets the user edit a group's channel counts, name, author, version and display path, and offers
 * the results through getters without changing the group itself. The constructor copies the
 * group's data into the controls and keeps only the group's id, which onOK uses to check that the
 * group still exists. The version is taken into members on OK, but the counts and texts are read
 * from the controls at the time of the call, so their getters need the dialog's windows to be
 * alive. One order, four kinds for the inputs and then four for the outputs, runs through the
 * arrays.
 */
#include "gui/dialogs/GroupConfigDialog.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/ZButton.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/ChannelEntry.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace zentor
{

namespace
{

constexpr int kMaximumChannels = 128;
constexpr int kMaximumVersion = 99;

wxString groupConfigTr(const char* text)
{
    return wxString::FromUTF8(translate(text));
}

// The shown kinds in order: samples, MIDI, frequencies, magnitudes.
constexpr int32_t kShownKinds[4] = {ChannelKindAudio, ChannelKindMIDI, ChannelKindFrequency,
                                    ChannelKindMagnitude};
// Matches kShownKinds entry by entry. A change of order has to be made in both arrays and in the
// list of getChannelCounts.
const char* const kKindLabels[4] = {"Samples: ", "MIDI: ", "Frequencies: ", "Magnitudes: "};

// The MIDI kind gives 1. A kind that is not among the four is counted in slot 0, with the samples.
int shownSlot(int32_t kind)
{
    for (int i = 0; i < 4; ++i)
        if (kShownKinds[i] == kind)
            return i;
    return 0;
}

// GTK takes typed text into the value only when the field loses the focus;
// OK takes it as that would.
void takeTypedText(wxSpinCtrl* spin)
{
    long typed = 0;
    // Only a whole number is taken: with a top of 128, " 200 " becomes 128 and "-3" becomes 0,
    // while "12a" or an empty field keeps the previous value.
    if (spin->GetTextValue().Trim().Trim(false).ToLong(&typed))
        spin->SetValue(int(std::clamp<long>(typed, spin->GetMin(), spin->GetMax())));
}

wxSpinCtrl* makeSpin(wxWindow* parent, int maximum, int value)
{
    auto* spin = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, 0, maximum, value);
    spin->SetMinSize(wxSize(50, spin->GetCharHeight() + 8));
    return spin;
}

} // namespace

// The two ZButtons are answered as menu events under their ids; cancel is accepted as an ordinary
// button event too.
wxBEGIN_EVENT_TABLE(GroupConfigDialog, ModalDialog) EVT_MENU(wxID_OK, GroupConfigDialog::onOK)
    EVT_MENU(wxID_CANCEL, GroupConfigDialog::onCancel) EVT_BUTTON(wxID_CANCEL, GroupConfigDialog::onCancel)
        EVT_CLOSE(GroupConfigDialog::onClose) wxEND_EVENT_TABLE()

            GroupConfigDialog::GroupConfigDialog(wxWindow* parent, TrunelGroup& group)
    : ModalDialog(parent, wxID_ANY, groupConfigTr("Group Properties")), groupId(group.getUID())
{
    auto* panel = makeSkinnedPanel(this);
    auto* ok = new ZButton(panel, wxID_OK, groupConfigTr("OK"), false);
    auto* cancel = new ZButton(panel, wxID_CANCEL, groupConfigTr("Cancel"), false);

    // Counted from the channel lists, per direction in the shown order.
    int values[8] = {};
    // Inputs use slots 0 to 3 and outputs 4 to 7, so each MIDI output adds one to slot 4 + 1 = 5.
    for (int32_t direction : {ChannelDirectionInput, ChannelDirectionOutput})
        for (const ChannelEntry& entry : group.getChannelList(direction))
            ++values[(direction == ChannelDirectionOutput ? 4 : 0) + shownSlot(entry.kind)];
    // A group whose channels were never configured is offered two sample and one MIDI channel in
    // each direction, in place of the counts in those slots.
    if (!group.areChannelsConfigured())
    {
        values[0] = values[4] = 2;
        values[1] = values[5] = 1;
    }
    // A group without a parent shows its channel counts but does not let them be edited; the name,
    // author, version and path stay open.
    const bool editable = group.getParentGroup() != nullptr;

    auto* grid = new wxFlexGridSizer(1, 5, 5);
    grid->AddGrowableCol(0);
    for (int box = 0; box < 2; ++box)
    {
        auto* frame =
            new wxStaticBoxSizer(wxHORIZONTAL, panel, groupConfigTr(box == 0 ? "Inputs" : "Outputs"));
        for (int i = 0; i < 4; ++i)
        {
            frame->Add(new wxStaticText(frame->GetStaticBox(), wxID_ANY, groupConfigTr(kKindLabels[i])), 0,
                       wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
            // A reference into counts, so the assignment below fills the member array that onOK
            // and getChannelCounts go through. Outputs start at 4, as in values.
            wxSpinCtrl*& spin = counts[size_t(box * 4 + i)];
            spin = makeSpin(frame->GetStaticBox(), kMaximumChannels, values[box * 4 + i]);
            spin->Enable(editable);
            frame->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        }
        grid->Add(frame, 0, wxEXPAND);
    }

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Returns the titled frame for the sizer and hands the text control back through field, which
    // refers to the member the getters read later.
    auto textBox = [&](const char* title, const std::string& value, wxTextCtrl*& field)
    {
        auto* frame = new wxStaticBoxSizer(wxHORIZONTAL, panel, groupConfigTr(title));
        field = new wxTextCtrl(frame->GetStaticBox(), wxID_ANY, wxString::FromUTF8(value), wxDefaultPosition,
                               wxSize(150, -1));
        frame->Add(field, 1, wxEXPAND | wxALL, 5);
        return frame;
    };
    row->Add(textBox("Name", group.getName(), name), 0, wxEXPAND | wxRIGHT, 5);
    row->Add(textBox("Author", group.getAuthor(), author), 0, wxEXPAND | wxRIGHT, 5);
    uint16_t storedMajor = 0;
    uint16_t storedMinor = 0;
    group.getVersion(storedMajor, storedMinor);
    auto* version = new wxStaticBoxSizer(wxHORIZONTAL, panel, groupConfigTr("Version"));
    // The range takes in a stored number above the usual top, so OK without
    // a touch gives it back.
    auto versionSpin = [&](const char* label, uint16_t value)
    {
        version->Add(new wxStaticText(version->GetStaticBox(), wxID_ANY, groupConfigTr(label)), 0,
                     wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        // A stored 7 gets the range 0 to 99, a stored 150 the range 0 to 150.
        wxSpinCtrl* spin = makeSpin(version->GetStaticBox(), std::max<int>(kMaximumVersion, value), value);
        version->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return spin;
    };
    major = versionSpin("Major: ", storedMajor);
    minor = versionSpin("Minor: ", storedMinor);
    row->Add(version, 0, wxEXPAND);
    grid->Add(row, 0, wxEXPAND);

    grid->Add(new wxStaticLine(panel), 0, wxEXPAND);
    // The doubled backslash makes the label show the two characters \t. This class passes the
    // path's text on as it is and turns no such pair into a tab.
    grid->Add(textBox("Display path (use \\t as separator)", group.getDisplayPath(), displayPath), 0,
              wxEXPAND);
    grid->Add(new wxStaticLine(panel), 0, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    grid->Add(buttons, 0, wxALIGN_CENTER);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 1, wxEXPAND | wxALL, 5);
    // The panel is fitted before the dialog, whose own sizer takes its size from the panel;
    // centring comes last, when the size is final.
    panel->SetSizerAndFit(outer);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(whole);
    centreWindow(this);
}

GroupConfigDialog::~GroupConfigDialog() = default;

void GroupConfigDialog::getChannelCounts(int32_t& sampleInputs, int32_t& midiInputs, int32_t& frequencyInputs,
                                         int32_t& magnitudeInputs, int32_t& sampleOutputs,
                                         int32_t& midiOutputs, int32_t& frequencyOutputs,
                                         int32_t& magnitudeOutputs) const
{
    // Has the order in which the constructor filled counts, so entry 5 is the MIDI outputs. The
    // loop runs over counts, which must not hold more than these eight entries.
    int32_t* outputs[8] = {&sampleInputs,  &midiInputs,  &frequencyInputs,  &magnitudeInputs,
                           &sampleOutputs, &midiOutputs, &frequencyOutputs, &magnitudeOutputs};
    for (size_t i = 0; i < counts.size(); ++i)
        *outputs[i] = counts[i]->GetValue();
}

std::string GroupConfigDialog::getAuthor() const
{
    return author->GetValue().utf8_string();
}

std::string GroupConfigDialog::getName() const
{
    return name->GetValue().utf8_string();
}

std::string GroupConfigDialog::getDisplayPath() const
{
    return displayPath->GetValue().utf8_string();
}

void GroupConfigDialog::getVersion(uint16_t& majorOut, uint16_t& minorOut) const
{
    // These members are set in onOK, so edits in the two version fields do not show here before
    // the dialog is confirmed.
    majorOut = versionMajor;
    minorOut = versionMinor;
}

void GroupConfigDialog::onOK(wxCommandEvent&)
{
    // Events are still handled while the dialog is open, so the group can disappear in the
    // meantime. The dialog then ends as cancelled, and the caller does not get an OK for a group
    // that is gone.
    if (!Trunel::findTrunelById(groupId))
    {
        EndModal(wxID_CANCEL);
        return;
    }
    // Must come before the values are read; a number typed just before OK could otherwise be
    // missed.
    for (wxSpinCtrl* spin : counts)
        takeTypedText(spin);
    takeTypedText(major);
    takeTypedText(minor);
    // The cast loses nothing: the field's range starts at 0 and ends at 99 or at the stored 16-bit
    // number, whichever is larger.
    versionMajor = uint16_t(major->GetValue());
    versionMinor = uint16_t(minor->GetValue());
    EndModal(wxID_OK);
}

void GroupConfigDialog::onCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void GroupConfigDialog::onClose(wxCloseEvent&)
{
    // EndModal is valid only while ShowModal is running, so a close request at another time must
    // not reach it.
    if (IsModal())
        EndModal(wxID_CANCEL);
}

} // namespace zentor
