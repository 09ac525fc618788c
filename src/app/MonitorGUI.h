#pragma once
// The two views of signal levels. MonitorGUI, the monitor window, shows a
// meter column for each audio input and output of one module and a column
// of sixteen activity lamps for each MIDI input and output; while it is open
// the module measures its channels. AudioLevelMeterGUI is the level meter
// module's panel: one meter column per input channel. Both read the
// module's PeakMeterStates and MIDI activity records on GUI idle and change
// a text only when what it shows changed. MonitorWindows is the program's
// MonitorWindowService. GUI thread only.

#include "foundation/IdleListeners.h"
#include "model/MonitorWindowService.h"
#include "model/TrunelGroupListener.h"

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

// "%+3.1f" of the held peak in decibels, "-oo" at 0.000001 and below.
std::string meterLevelText(float heldPeak);
// The signed sample with the given decimals; the two float limits show as
// "-oo  " and "+oo  ".
std::string meterValueText(float value, int decimals);

// One audio channel's column.
struct MeterRow
{
    LED2* clip = nullptr;
    PeakMeter* meter = nullptr;
    wxStaticText* level = nullptr;
    wxStaticText* name = nullptr;
    wxStaticText* value = nullptr;
    float lastValue = 0.0f;
    float lastLevel = 0.0f;
};

// One MIDI port's column.
struct MIDIRow
{
    LED2* lights[16] = {};
    wxStaticText* label = nullptr;
};

// Builds a column under parent: name, value, level, clip lamp, meter.
MeterRow makeMeterRow(wxWindow* parent, const std::string& name, const std::string& toolTip);
// Shows one reading of state, when one is pending; decimals of the value text.
void showMeterReading(MeterRow& row, PeakMeterState& state, double elapsedMs, int decimals);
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

// What the level meter panel reads of its module.
class LevelMeterSource
{
public:
    virtual ~LevelMeterSource() = default;
    virtual int32_t getMeterCount() const = 0;
    // Null for a channel out of range.
    virtual PeakMeterState* getMeterState(int32_t channel) = 0;
};

class AudioLevelMeterGUI : public wxPanel, public GuiIdleListener
{
public:
    // The module registers the panel's idle listener with context; the
    // panel removes it when it goes (context may be null).
    AudioLevelMeterGUI(LevelMeterSource& source, TrunelContext* context, wxWindow* parent);
    ~AudioLevelMeterGUI() override;

    void onGuiIdle(double elapsedMs) override;
    std::vector<MeterRow>& getRows() { return rows; }

private:
    LevelMeterSource& source;
    TrunelContext* context;
    std::vector<MeterRow> rows;
};

// Opens monitor windows for the module commands.
class MonitorWindows : public MonitorWindowService
{
public:
    void openMonitor(Trunel& module, int32_t audioInputs, int32_t audioOutputs, int32_t midiInputs,
                     int32_t midiOutputs, int32_t x, int32_t y, int32_t width, int32_t height) override;
};

} // namespace zentor
