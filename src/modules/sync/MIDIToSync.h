#pragma once
// An incoming MIDI clock as a sync source. The post-block tick reads the
// clock (0xF8, 24 a quarter note), start, continue, stop and song position
// messages of the one MIDI input, keeps the playing flag and the position,
// estimates the tempo from the clocks' time stamps over a window of
// intervals, and fills the source's record, which followers get at the next
// cycle's sync-source update. Between hard resynchronisations the position
// runs freely at the tempo; "Override tempo" fixes the tempo instead.
//
// A window whose mean interval is not above 0 keeps the estimate, and a
// clock whose time stamp is not after the previous one (clocks without time
// stamps, a driver clock that wrapped) is left out of the window.
//
// Threads: the tick runs on the processing thread and owns the estimate, the
// counts and the record. Parameter updates (GUI thread) write atomics that
// the tick reads. The tick shows the tempo in "Tempo" by posting a module
// command; the GUI thread writes and fires the parameter.

#include "engine_records/ClockListener.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class MIDIToSync : public Trunel, public SyncSource, public ClockListener
{
public:
    enum Parameters
    {
        ParameterOverrideTempo = 0,
        ParameterTempo = 1,
        ParameterNumerator = 2,
        ParameterDenominator = 3,
        ParameterResync = 4,
        ParameterWindow = 5,
        ParameterRoundTempo = 6
    };

    static constexpr char kShowTempoCommand[] = "MIDITOSYNC_showTempo";

    MIDIToSync();
    // Leaves the registry and the post-block list. GUI thread.
    ~MIDIToSync() override;

    const std::string& getUID() const override { return Trunel::getUID(); }
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void process() override {}
    void initialize() override;
    // Processing thread, from the post-block list.
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    bool handleCommand(const std::string& command, const std::string& argument) override;

    // Processing-thread state, for tests between cycles.
    double getTempoEstimate() const { return estimate; }
    uint64_t getClockCount() const { return clockCount; }

private:
    void clock(uint64_t timeStamp);

    // Written by parameter updates.
    std::atomic<bool> overrideTempo{false};
    std::atomic<double> fixedTempo{120.0};
    std::atomic<int32_t> numerator{4};
    std::atomic<int32_t> denominator{4};
    std::atomic<int32_t> measures{1};
    std::atomic<int32_t> window{30};
    std::atomic<bool> rounding{false};
    // The tempo to show in "Tempo" and whether a command to show it is out.
    std::atomic<double> shownTempo{120.0};
    std::atomic<bool> showPosted{false};

    // Processing thread.
    double estimate = 120.0;
    int32_t intervalCount = 0;
    double intervalSum = 0.0;
    uint64_t clockCount = 0;
    uint64_t lastResyncCount = 0;
    uint64_t lastClockTime = 0;
    double barLength = 4.0;
    double lastShown = 120.0;
    bool registered = false;
};

} // namespace zentor
