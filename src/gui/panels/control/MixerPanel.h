#pragma once
// The strip mixers' panel: a column per strip with pan, mute, solo, the
// strip's name (renamed by a double-click) and its fader, then the master
// fader and the output meters; a mixer with one output per strip shows each
// strip's meter in its column instead. Faders have their loudest end at the
// top (slider value 0). Parameter changes from elsewhere move the controls;
// "MIXERGUI_StripNames_Refresh_All" and "..._<strip>" show the module's
// strip names again; each GUI idle with a new meter reading moves the meters,
// clip lamps and peak labels. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"
#include "gui/widgets/StaticText.h"
#include "model/editors/StripMixerModule.h"

#include <wx/panel.h>

#include <map>
#include <string>

class CheckBox;
class LED2;
class PeakMeter;
class Slider;
class wxFrame;
class wxSizer;

namespace zentor
{

class Trunel;

class MixerGUI : public wxPanel,
                 public ContainedGUI,
                 public ChangeableStaticTextListener,
                 public ControlListener
{
public:
    static constexpr int kMaxMeters = 32;

    // The module must be a StripMixerModule.
    MixerGUI(Trunel& module, StripMixerModule& mixer, wxWindow* window);

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    void idle(double elapsedMs) override;
    bool handleCommand(const std::string& command, const std::string& argument) override;
    void textChanged(int windowId, const std::string& text) override;
    Parameter* getControlParameter(int controlId) override;

    // " +6.0" style text of a held peak: "%+3.1f" dB, "-oo" at or below 1e-6.
    static std::string peakText(float heldPeak);
    // 5 pixels between strips up to 16 strips, else 2.
    static int gapFor(int strips);

    int getGap() const { return gap; }
    wxWindow* control(int parameterId) const;
    ChangeableStaticText* nameLabel(int strip) const;
    LED2* clipLamp(int meter) const { return lamps[meter]; }
    PeakMeter* meter(int index) const { return meters[index]; }
    StaticText* peakLabel(int meter) const { return peakLabels[meter]; }
    int getMeterCount() const { return meterCount; }

private:
    enum class Kind
    {
        Slider = 1,
        CheckBox = 2,
        NameLabel = 10,
    };
    struct Bound
    {
        int controlId = 0;
        Kind kind = Kind::Slider;
        wxWindow* window = nullptr;
    };

    void onSlider(wxCommandEvent& event);
    void onCheckBox(wxCommandEvent& event);
    // A meter column: peak label, clip lamp, level bar.
    wxSizer* meterColumn(int index);
    bool isFader(int controlId) const
    {
        return controlId >= firstVolumeId && controlId <= firstVolumeId + strips;
    }
    void bind(int parameterId, int controlId, Kind kind, wxWindow* window);

    Trunel& module;
    StripMixerModule& mixer;
    wxFrame* frame;
    int strips;
    int meterCount;
    int gap;
    int firstPanId = 0;
    int firstMuteId = 0;
    int firstSoloId = 0;
    int firstVolumeId = 0;
    int firstNameId = 0;
    std::map<int, std::pair<int, Kind>> controls;
    std::map<int, Bound> parameters;
    std::map<int, ChangeableStaticText*> names;
    LED2* lamps[kMaxMeters] = {};
    PeakMeter* meters[kMaxMeters] = {};
    StaticText* peakLabels[kMaxMeters] = {};
    StripMixerModule::MeterRecord readings[kMaxMeters];
};

} // namespace zentor
