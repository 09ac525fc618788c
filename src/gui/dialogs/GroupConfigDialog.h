#pragma once
// The "Group Properties" dialog: the group's boundary channels (inputs and
// outputs of samples, MIDI, frequencies and magnitudes), its name, author,
// version and display path. It reads the group while it is built and
// changes nothing; the opener reads the getters after OK. The group is
// kept by its unique id: when it is gone by the time OK is pressed (an
// instance event inside the modal loop deleted it), the dialog ends as
// Cancel. GUI thread only.

#include "gui/widgets/ModalDialog.h"

#include <array>
#include <cstdint>
#include <string>

class wxSpinCtrl;
class wxTextCtrl;

namespace zentor
{
class TrunelGroup;

class GroupConfigDialog : public ModalDialog
{
public:
    GroupConfigDialog(wxWindow* parent, TrunelGroup& group);
    ~GroupConfigDialog() override;

    // Sample, MIDI, frequency and magnitude inputs, then the same outputs.
    void getChannelCounts(int32_t& sampleInputs, int32_t& midiInputs, int32_t& frequencyInputs,
                          int32_t& magnitudeInputs, int32_t& sampleOutputs, int32_t& midiOutputs,
                          int32_t& frequencyOutputs, int32_t& magnitudeOutputs) const;
    std::string getAuthor() const;
    std::string getName() const;
    std::string getDisplayPath() const;
    // Valid after OK.
    void getVersion(uint16_t& major, uint16_t& minor) const;

private:
    void onOK(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    std::string groupId;
    uint16_t versionMajor = 0;
    uint16_t versionMinor = 0;
    // Inputs of the four kinds in the shown order, then the outputs.
    std::array<wxSpinCtrl*, 8> counts{};
    wxTextCtrl* author = nullptr;
    wxTextCtrl* name = nullptr;
    wxTextCtrl* displayPath = nullptr;
    wxSpinCtrl* major = nullptr;
    wxSpinCtrl* minor = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace zentor
