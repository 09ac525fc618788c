#pragma once
// A 32-bit linear feedback shift register stepped every "Period" samples,
// its lowest "Length" bits put on 32 audio outputs as 0.0 or 1.0. Any bit
// can be a feedback tap; the register shifts right or left; a reset input
// above 0 reloads the reset value.
//
// Threads: a change of a tap, "Length", "Direction" or "LeftResetVal"
// rebuilds the register's settings on the parameter's thread into a spare
// slot and hands the finished set over as one unit (a three-slot exchange
// without locks; of writers on several threads at once one builds, and
// builds again for the others' requests). The processing thread takes a new set at its next block or
// value, and with it restarts the register from the reset value and clears
// the outputs, so no sample sees half of a rebuild. The register, outputs,
// period and counter belong to the processing thread.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class LFSR : public Trunel
{
public:
    static constexpr int32_t kBits = 32;

    enum Parameters
    {
        ParameterFirstTap = 0,
        ParameterLength = 32,
        ParameterDirection = 33,
        ParameterLeftResetValue = 34
    };

    // What a rebuild makes.
    struct Settings
    {
        // One bit per active tap.
        uint32_t taps = 0;
        uint32_t feedbackMask = 0;
        uint32_t resetValue = 0;
        bool left = false;
        int32_t length = kBits;
    };

    LFSR();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    ContainedGUI* createGUI(wxWindow* window) override;
    // Processing thread.
    void process() override;
    void computeValues() override;

    // The settings the parameters give now. Parameter thread.
    Settings buildSettings() const;

private:
    // Publishes a rebuild. Parameter thread.
    void rebuild();
    // Takes a published rebuild, if any. Processing thread.
    void adoptSettings();
    // One sample: writes the outputs through `out` (32 pointers, or null
    // for the value path), then the period, the reset and the step.
    void stepOnce(float period, bool reset);

    // The three-slot exchange: the writer fills slots[back], then swaps it
    // with the middle index, marking it fresh; the reader swaps its front
    // with a fresh middle.
    static constexpr uint32_t kFresh = 4;
    Settings slots[3];
    uint32_t back = 1;
    std::atomic<uint32_t> middle{2};
    uint32_t front = 0;
    // A rebuild was asked for; a writer is building.
    std::atomic<bool> requested{false};
    std::atomic<bool> building{false};

    // Processing-thread state.
    Settings current;
    uint32_t shiftRegister = 0;
    float bits[kBits] = {};
    uint64_t periodSamples = 1;
    int64_t lastPeriodInput = 0;
    uint64_t counter = 0;
};

} // namespace zentor
