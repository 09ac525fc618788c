#pragma once
// "Level Meter": passes its two channels through unchanged and measures each
// into a PeakMeterState, which its editor panel and the main window's
// monitor panel read.
//
// Reading interface: getChannelCount and getChannelMeter(i) give the meter
// record of input i (null when i is not below the count). The records exist
// from initialize to the module's destruction. process updates them on the
// processing thread; a reader calls PeakMeterState::takeReading on the GUI
// thread, at the GUI-idle rate, without a lock: the record's fields are
// atomics and its new-reading flag hands each block's reading over once.

#include "foundation/PeakMeterState.h"
#include "model/editors/LevelMeterSource.h"
#include "model/module/Trunel.h"

#include <cstdint>
#include <memory>

namespace zentor
{

class AudioLevelMeter : public Trunel, public LevelMeterSource
{
public:
    static constexpr int32_t channels = 2;

    AudioLevelMeter();

    // Processing thread.
    void process() override;
    // GUI thread: the "AudioLevelMeterGUI" panel from the panel factory.
    ContainedGUI* createGUI(wxWindow* window) override;
    void initialize() override;

    // Any thread.
    int32_t getChannelCount() const { return meters ? channels : 0; }
    PeakMeterState* getChannelMeter(int32_t index) const;

    // GUI thread: the panel's view of the meters.
    int32_t getMeterCount() const override { return getChannelCount(); }
    PeakMeterState* getMeterState(int32_t channel) override { return getChannelMeter(channel); }

private:
    std::unique_ptr<PeakMeterState[]> meters;
};

} // namespace zentor
