#pragma once
// The arpeggiator module: plays the notes held on its MIDI input one by one
// through an ArpeggiatorEngine and passes every other message through.
// Variant 0 steps by its "Duration" at the tempo of its sync source,
// variant 1 reads the duration in beats from an audio input, variant 2 takes
// one step for every sample of exactly 1.0 on its trigger input.
//
// Threads: parameterUpdate runs on the thread that changes a parameter and
// only stores the new values in atomics; process (processing thread) applies
// the changed ones to the engine at the start of its next block, so the
// engine belongs to the processing thread alone.

#include "model/module/Trunel.h"
#include "modules/sequencers/ArpeggiatorEngine.h"
#include "modules/sequencers/TempoFollower.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class TrunelArpeggiator : public Trunel
{
public:
    enum Parameters
    {
        ParameterArpMode = 2,
        ParameterPlayMode = 3,
        ParameterDuration = 4,
        ParameterOctaveRange = 5,
        ParameterVelocity = 7,
        ParameterGateRatio = 8,
        ParameterOneNoteRepeat = 9,
        ParameterProportionalDivision = 10,
        ParameterSwing = 11,
        ParameterNoteOffOutput = 12,
        ParameterNoteOffInput = 13
    };

    static constexpr size_t kOutputRoom = 1024;

    explicit TrunelArpeggiator(int variant = 0);

    // The duration in beats of a "Duration" choice index.
    static double durationOfChoice(int index);

    // Any thread: stores the value for the next block.
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override
    {
        // Most blocks of a steady run bring no change and no event and take
        // no step: they only count down, on the first line alone.
        if (steady && changed.load(std::memory_order_relaxed) == 0 &&
            !follows.load(std::memory_order_acquire) && readMIDIIn(0).empty())
        {
            if (!arpeggiator.countDownBlock())
                stepSteadyBlock();
            return;
        }
        processBlock();
    }
    void start() override {}
    void stop() override {}

    int getVariant() const { return variant; }
    // Processing thread, or a test between blocks.
    const ArpeggiatorEngine& engine() const { return arpeggiator; }
    uint64_t getDroppedOutputEvents() const { return droppedOutput; }

private:
    [[gnu::noinline]] void processBlock();
    // A block of a steady run without events whose step falls in it.
    [[gnu::noinline]] void stepSteadyBlock();
    void applyChanges();
    [[gnu::noinline]] void applyChanged();
    void followSource();
    void drain(int32_t atFrame, bool repeatOnNoteOff);
    void triggerAndDrain(uint32_t frame);
    void append(const MIDIEvent& event);
    // A block of events or steps, apart from the short way of the others.
    [[gnu::noinline]] void processTimed(uint32_t frames, const float* durationIn, const MIDIEventBuffer& in);
    [[gnu::noinline]] void processTriggered();

    static constexpr int kParameterSlots = 14;
    static constexpr uint32_t kDSPChanged = 1u << 31;
    // What every block reads first, next to the engine's own: one line,
    // its own, for a block without a step.
    alignas(64) std::atomic<uint32_t> changed{0};
    // Whether the module follows a sync source (the listener keeps it);
    // with the variant in the word after changed, the engine's first fields
    // stay on this line.
    std::atomic<bool> follows{false};
    uint8_t variant = 0;
    // Set after a block of variant 0 that leaves the engine in a steady run
    // with nothing queued, not following a source: the blocks after it may
    // only count down.
    bool steady = false;
    TempoFollower tempo;
    ArpeggiatorEngine arpeggiator;
    bool noteOffOutput = false;
    bool noteOffInput = true;
    int32_t lastOutputNote = -1;
    uint64_t droppedOutput = 0;
    std::atomic<double> values[kParameterSlots];
    // The steps of a steady run go straight to the output, through one of
    // these made where the block steps (on the stack: no line of the
    // module's own to read).
    struct Output final : ArpeggiatorEngine::EventTaker
    {
        explicit Output(TrunelArpeggiator& module) : module(module) {}
        void take(int32_t status, int32_t note, float velocity, int32_t frame, int32_t channel) override;
        TrunelArpeggiator& module;
    };
};

} // namespace zentor
