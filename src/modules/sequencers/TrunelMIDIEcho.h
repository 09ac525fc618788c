#pragma once
// The MIDI echo: repeats every played note after its release through an
// EchoEngine, at a rate of one "Duration" (the basic variant reads the
// duration in beats from an audio input), losing "Decay" of velocity per
// echo; "Mono Mode" lets one note sound at a time. Other messages pass.
//
// Threads: parameterUpdate stores new values in atomics on the thread that
// changes a parameter; process (processing thread) applies the changed ones
// to the engine at the start of its next block.

#include "model/module/Trunel.h"
#include "modules/sequencers/EchoEngine.h"
#include "modules/sequencers/TempoFollower.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class TrunelMIDIEcho : public Trunel
{
public:
    enum Parameters
    {
        ParameterDuration = 0,
        ParameterSwing = 1,
        ParameterDecay = 2,
        ParameterMonoMode = 3
    };

    static constexpr size_t kOutputRoom = 1024;

    explicit TrunelMIDIEcho(bool basic = false);

    // The duration in beats of a "Duration" choice index (0 when none).
    static double durationOfChoice(int index);

    // Any thread: stores the value for the next block.
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void start() override {}
    void stop() override {}

    bool isBasic() const { return basic; }
    // Processing thread, or a test between blocks.
    const EchoEngine& engine() const { return echo; }

private:
    void applyChanges();
    // A block with a change, a duration input, a sync source, events or a
    // step.
    [[gnu::noinline]] void processBlock(const MIDIEventBuffer& in);
    // A block of steps alone, nothing else to do.
    [[gnu::noinline]] void stepBlock();
    // The part of a block that steps or takes events.
    void processEvents(const MIDIEventBuffer& in, const float* durationIn, uint32_t frames);
    void drain(int32_t limitFrame);
    void append(const MIDIEvent& event);

    static constexpr uint32_t kDSPChanged = 1u << 31;
    // What every block reads, on one line with the engine's first fields:
    // a block in which nothing steps reads no other line of its own.
    alignas(64) std::atomic<uint32_t> changed{0};
    // The DSP settings' block size, copied when they change.
    uint32_t blockSize = 0;
    bool basic = false;
    // Whether the module follows a sync source (the listener keeps it).
    std::atomic<bool> follows{false};
    // The last block followed a sync source: the tempo follower has work.
    bool followed = false;
    EchoEngine echo;
    TempoFollower tempo;
    uint64_t droppedOutput = 0;
    std::atomic<double> values[4];
};

} // namespace zentor
