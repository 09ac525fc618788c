#pragma once
// The "Polyphonic Adapter" dialog: the number of voices, the note
// protection, the stealing priority and the retrigger of a polyphonic
// module, or of a group about to become one. It ends with OK (5100),
// Cancel (5101) or "UnPolyphonize" (1000) and changes nothing; the opener
// reads the getters. OK reads the voices as typed (the spin control would
// clamp them only when it loses the focus): outside 1 to 128 it ends as
// Cancel. The module is kept by its unique id: gone at OK or
// "UnPolyphonize" (an instance event inside the modal loop), it ends as
// Cancel. GUI thread only.

#include "gui/widgets/ModalDialog.h"

#include <cstdint>
#include <string>

class CheckBox;
class Choice;
class wxSpinCtrl;
class wxSpinEvent;

namespace zentor
{
class Trunel;

class PolyphonyConfigDialog : public ModalDialog
{
public:
    static constexpr int unpolyphonizeId = 1000;
    // The toolkit takes ids below 32767 only.
    static constexpr int voicesId = 30000;

    PolyphonyConfigDialog(wxWindow* parent, Trunel& module);
    ~PolyphonyConfigDialog() override;

    int32_t getVoiceCount() const;
    int32_t getNoteProtection() const;
    int32_t getStealingPriority() const;
    // Also while the box is disabled.
    bool getRetrigger() const;

private:
    void onOK(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onUnpolyphonize(wxCommandEvent& event);
    void onVoices(wxSpinEvent& event);
    void onVoicesText(wxCommandEvent& event);
    void updateRetrigger();
    // The typed voices, or 0 when the text is no number.
    long typedVoices() const;
    bool moduleGone() const;

    std::string moduleId;
    wxSpinCtrl* voices = nullptr;
    Choice* noteProtection = nullptr;
    Choice* stealingPriority = nullptr;
    CheckBox* retrigger = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace zentor
