#pragma once
// MonitorGUI, the monitor window, shows a meter column for each audio input
// and output of one module (gui/widgets/MeterRow.h, as the level meter panel
// does) and a column of sixteen activity lamps for each MIDI input and
// output; while it is open the module measures its channels. It reads the
// module's PeakMeterStates and MIDI activity records on GUI idle and changes
// a text only when what it shows changed. MonitorWindows is the program's
// MonitorWindowService. GUI thread only.

#include "foundation/IdleListeners.h"
#include "gui/widgets/MeterRow.h"
#include "model/groups/TrunelGroupListener.h"
#include "model/services/MonitorWindowService.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdint>
#include <string>
#include <vector>

class LED2;
class PeakMeter;
class wxStaticText;

namespace zentor
{

class PeakMeterState;
class Trunel;
class TrunelContext;
struct MidiActivityFlags;

inline constexpr int kMonitorCloseId = 5101;

// One MIDI port's column.
struct MIDIRow
{
    LED2* lights[16] = {};
    wxStaticText* label = nullptr;
};

// Lights the lamps of the channels a pending record names; advances all.
void showMIDIActivity(MIDIRow& row, MidiActivityFlags& flags, double elapsedMs);

class MonitorGUI : public wxFrame, public GuiIdleListener, public TrunelGroupListener
{
public:
    // x and y -1: centred, and the position is written back into them.
    MonitorGUI(wxWindow* parent, Trunel& module, int32_t audioInputs, int32_t audioOutputs,
               int32_t midiInputs, int32_t midiOutputs, int& x, int& y);
    ~MonitorGUI() override;

    void onGuiIdle(double elapsedMs) override;
    void groupChanged(const TrunelGroupEvent& event) override;

    std::vector<MeterRow>& getAudioInRows() { return audioInRows; }
    std::vector<MeterRow>& getAudioOutRows() { return audioOutRows; }
    std::vector<MIDIRow>& getMIDIInRows() { return midiInRows; }
    std::vector<MIDIRow>& getMIDIOutRows() { return midiOutRows; }
    // The column labels of the inputs and outputs rows, left to right.
    std::vector<std::string> inputColumns() const { return inputLabels; }
    std::vector<std::string> outputColumns() const { return outputLabels; }
    bool isModuleGone() const { return moduleGone; }

private:
    void buildRow(wxWindow* panel, wxSizer* row, int32_t direction, int32_t audioCount, int32_t midiCount,
                  std::vector<MeterRow>& audioRows, std::vector<MIDIRow>& midiRows,
                  std::vector<std::string>& labels);
    void onClose(wxCommandEvent& event);
    void leave();

    Trunel* module;
    TrunelGroup* parentGroup = nullptr;
    std::string moduleUID;
    std::string parentUID;
    TrunelContext* context = nullptr;
    bool moduleGone = false;
    std::vector<MeterRow> audioInRows;
    std::vector<MeterRow> audioOutRows;
    std::vector<MIDIRow> midiInRows;
    std::vector<MIDIRow> midiOutRows;
    std::vector<std::string> inputLabels;
    std::vector<std::string> outputLabels;
};

// Opens monitor windows for the module commands.
class MonitorWindows : public MonitorWindowService
{
public:
    void openMonitor(Trunel& module, int32_t audioInputs, int32_t audioOutputs, int32_t midiInputs,
                     int32_t midiOutputs, int32_t x, int32_t y, int32_t width, int32_t height) override;
};

} // namespace zentor
