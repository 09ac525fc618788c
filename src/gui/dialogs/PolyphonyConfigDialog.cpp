/*
 * Collects the polyphony settings of a module and leaves acting on them to the opener. The
 * constructor fills the controls from the module, or with defaults when it is not polyphonic yet,
 * and keeps only its unique id. While the dialog is open, each change of the voice count goes
 * through typedVoices() to decide whether the retrigger box is enabled. OK checks the typed count
 * and copies it into the spin control before the dialog ends, so the getters should be read after
 * the modal loop has returned.
 */
#include "gui/dialogs/PolyphonyConfigDialog.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"
#include "model/polyphony/PolyphonicTrunel.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

namespace zentor
{

namespace
{

// These limits serve both the spin control and the check in onOK(), so the arrows cannot reach a
// count that OK refuses.
constexpr int kMinimumVoices = 1;
constexpr int kMaximumVoices = 128;
constexpr int kDefaultVoices = 12;

wxString polyphonyTr(const char* text)
{
    return wxString::FromUTF8(translate(text));
}

} // namespace

// The three buttons are taken as menu events; Cancel also comes as a button event, which wxWidgets
// sends for a dialog's close box. The voices field needs two entries: EVT_SPINCTRL for a change of
// its value and EVT_TEXT for edits of its text.
wxBEGIN_EVENT_TABLE(PolyphonyConfigDialog, ModalDialog) EVT_MENU(wxID_OK, PolyphonyConfigDialog::onOK)
    EVT_MENU(wxID_CANCEL, PolyphonyConfigDialog::onCancel)
        EVT_BUTTON(wxID_CANCEL, PolyphonyConfigDialog::onCancel)
            EVT_MENU(PolyphonyConfigDialog::unpolyphonizeId, PolyphonyConfigDialog::onUnpolyphonize)
                EVT_SPINCTRL(PolyphonyConfigDialog::voicesId, PolyphonyConfigDialog::onVoices)
                    EVT_TEXT(PolyphonyConfigDialog::voicesId, PolyphonyConfigDialog::onVoicesText)
                        wxEND_EVENT_TABLE()

                            PolyphonyConfigDialog::PolyphonyConfigDialog(wxWindow* parent, Trunel& module)
    : ModalDialog(parent, wxID_ANY, polyphonyTr("Polyphonic Adapter")), moduleId(module.getUID())
{
    auto* panel = new wxPanel(this);
    applySkinBackground(panel);
    auto* sizer = new wxFlexGridSizer(1, 5, 5);
    sizer->AddGrowableCol(0);
    sizer->AddGrowableRow(0);

    auto* unpolyphonize = new ZButton(panel, unpolyphonizeId, polyphonyTr("UnPolyphonize"), false);
    auto* cancel = new ZButton(panel, wxID_CANCEL, polyphonyTr("Cancel"), false);
    auto* ok = new ZButton(panel, wxID_OK, polyphonyTr("OK"), false);

    // These values stay when the module is not a PolyphonicTrunel, which is also the case where
    // there is nothing to undo and "UnPolyphonize" is disabled.
    int32_t voiceCount = kDefaultVoices;
    int32_t protection = 0;
    int32_t stealing = 0;
    bool retriggered = false;
    if (auto* polyphonic = dynamic_cast<PolyphonicTrunel*>(&module))
    {
        voiceCount = static_cast<int32_t>(polyphonic->getVoiceCount());
        protection = polyphonic->getVoiceAllocationMode();
        stealing = polyphonic->getVoiceStealingMode();
        retriggered = polyphonic->getRetrigger();
    }
    else
        unpolyphonize->Enable(false);

    // The cells fill row by row, so each label must be added directly before its control.
    auto* form = new wxGridSizer(4, 2, 5, 5);
    auto label = [&](const char* text)
    {
        form->Add(new StaticText(panel, wxID_ANY, polyphonyTr(text)), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    };
    label("Number of voices: ");
    voices = new wxSpinCtrl(panel, voicesId, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                            kMinimumVoices, kMaximumVoices, 0);
    voices->SetValue(voiceCount);
    form->Add(voices, 0, wxEXPAND);

    label("Note protection: ");
    // The position in this list is the mode number itself: getVoiceAllocationMode() picks the item
    // and getNoteProtection() returns the index. Mode 2 shows "Lowest", so reordering the texts
    // would change what the user chooses.
    const wxString protections[] = {polyphonyTr("None"), polyphonyTr("All"), polyphonyTr("Lowest"),
                                    polyphonyTr("Highest")};
    noteProtection = new Choice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 4, protections);
    noteProtection->SetSelection(protection);
    form->Add(noteProtection, 0, wxEXPAND);

    label("Stealing priority: ");
    // The same rule holds here, from 0 for "Arbitrary" to 4 for "Newest".
    const wxString priorities[] = {polyphonyTr("Arbitrary"), polyphonyTr("Quietest"),
                                   polyphonyTr("Closest to new"), polyphonyTr("Oldest"),
                                   polyphonyTr("Newest")};
    stealingPriority = new Choice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 5, priorities);
    stealingPriority->SetSelection(stealing);
    form->Add(stealingPriority, 0, wxEXPAND);

    label("Retrigger: ");
    retrigger = new CheckBox(panel, wxID_ANY, wxEmptyString);
    retrigger->SetValue(retriggered);
    form->Add(retrigger, 0, wxALIGN_CENTER);
    // Needs both the spin control and the check box, so it comes after both are created.
    updateRetrigger();

    sizer->Add(form, 1, wxALIGN_CENTER | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (ZButton* button : {unpolyphonize, ok, cancel})
        buttons->Add(button, 1, wxEXPAND | wxALL, 5);
    sizer->Add(buttons, 1, wxALIGN_CENTER | wxALL, 5);
    panel->SetSizer(sizer);
    sizer->Fit(panel);
    sizer->SetSizeHints(this);
    SetClientSize(panel->GetSize());
    centreWindow(this);
}

PolyphonyConfigDialog::~PolyphonyConfigDialog() = default;

// After OK this is the typed count, because onOK() has copied it into the control.
int32_t PolyphonyConfigDialog::getVoiceCount() const
{
    return voices->GetValue();
}

int32_t PolyphonyConfigDialog::getNoteProtection() const
{
    return noteProtection->GetSelection();
}

int32_t PolyphonyConfigDialog::getStealingPriority() const
{
    return stealingPriority->GetSelection();
}

bool PolyphonyConfigDialog::getRetrigger() const
{
    return retrigger->GetValue();
}

long PolyphonyConfigDialog::typedVoices() const
{
    // Reads the text and not the value, so an edit counts while the field still has the focus. "
    // 12 " gives 12; "12a" and an empty field give 0, which is below the minimum and so refused by
    // onOK().
    long typed = 0;
    if (!voices->GetTextValue().Trim().Trim(false).ToLong(&typed))
        return 0;
    return typed;
}

bool PolyphonyConfigDialog::moduleGone() const
{
    // Asking by id avoids touching a pointer to a module that may have been deleted.
    return Trunel::findTrunelById(moduleId) == nullptr;
}

void PolyphonyConfigDialog::updateRetrigger()
{
    // Retrigger is offered for exactly one voice. Typing 16 enables the box at "1" and disables it
    // again at "16"; its tick is kept throughout.
    retrigger->Enable(typedVoices() == 1);
}

void PolyphonyConfigDialog::onOK(wxCommandEvent&)
{
    // A count of 200, 0 or no number at all ends the dialog as Cancel, so an OK result goes with a
    // count from 1 to 128.
    const long typed = typedVoices();
    if (typed < kMinimumVoices || typed > kMaximumVoices || moduleGone())
    {
        EndModal(wxID_CANCEL);
        return;
    }
    // The spin's own value follows the text only once it loses the focus.
    voices->SetValue(int(typed));
    EndModal(wxID_OK);
}

void PolyphonyConfigDialog::onCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void PolyphonyConfigDialog::onUnpolyphonize(wxCommandEvent&)
{
    EndModal(moduleGone() ? wxID_CANCEL : unpolyphonizeId);
}

void PolyphonyConfigDialog::onVoices(wxSpinEvent&)
{
    updateRetrigger();
}

void PolyphonyConfigDialog::onVoicesText(wxCommandEvent& event)
{
    updateRetrigger();
    // Lets the event go on to other handlers after this one.
    event.Skip();
}

} // namespace zentor
