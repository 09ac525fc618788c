#pragma once
// A followed transport as DIN sync: a pulse train on "Pulse for beat", one
// pulse every period of the chosen note value ("1/96" is DIN sync's 24 a
// quarter note), and 1.0 on "Playing gate" while the source plays. The phase
// toggles on every half period the position passes and a pulse starts on
// every second such line, lasting half a period or the user's length.
// Without a playing source both outputs are 0 and nothing changes.
//
// Threads: process runs on the processing thread and owns the pulse state.
// Parameter updates write atomics it reads. The pulse lengths it computes
// ("Calculated Maximum Pulse Length", and "User-set Pulse Length" when it
// clamps it) reach their parameters through a posted module command, which
// the GUI thread carries out.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class SyncToDINSync : public Trunel
{
public:
    enum Parameters
    {
        ParameterPulseAt = 0,
        ParameterMaximumLength = 1,
        ParameterOverride = 2,
        ParameterUserLength = 3
    };

    static constexpr char kShowLengthsCommand[] = "DINSYNC_showLengths";

    SyncToDINSync();

    void nameChannels() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;
    bool handleCommand(const std::string& command, const std::string& argument) override;

private:
    void updatePulsePeriod();
    void requestShow();

    // Written by parameter updates.
    std::atomic<double> period{1.0};
    std::atomic<bool> override{false};
    std::atomic<int32_t> userLengthSetting{0};
    // What the command shows, and whether one is out.
    std::atomic<int32_t> shownMaximum{1000};
    std::atomic<int32_t> shownUserLength{-1};
    std::atomic<bool> showPosted{false};

    // Processing thread.
    int32_t seenUserLengthSetting = -1;
    bool highPhase = true;
    float level = 0.0f;
    int32_t maximumLength = 0;
    int32_t userLength = 0;
    int32_t count = 0;
    bool ended = false;
};

} // namespace zentor
