#pragma once
// MIDI delays. MIDIDelay holds events back by "Delay time" milliseconds,
// MIDIBasicDelay by the frames its audio input gives at each event's frame
// (a negative or non-finite value means none, a huge one is limited), and
// MIDISyncedDelay by "Delay time" quarter notes at the tempo of its sync
// source (120 bpm without one); the synced delay drops input while the
// source stands and ends the notes it started when the source stops.
//
// Threads: the delay values go from the parameter side to process through
// atomics. Pending events wait in storage reserved outside the processing
// thread; beyond its room they are dropped and counted, and the idle call
// logs the count.

#include "model/module/Trunel.h"
#include "modules/midibuffers/DropReport.h"
#include "modules/midibuffers/HeldNotes.h"
#include "modules/midibuffers/TimedEventList.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

// The machinery of MIDIDelay and MIDIBasicDelay: a queue in frames.
class MIDIFrameDelay : public Trunel
{
public:
    static constexpr size_t kInputRoom = 1024;
    static constexpr size_t kOutputRoom = 1024;
    static constexpr size_t kQueueRoom = 8192;
    // The longest delay, in frames.
    static constexpr int64_t kLongestDelay = int64_t(1) << 31;

    ~MIDIFrameDelay() override;
    void initialize() override;
    void postDSPInfoChanged() override;
    void start() override;
    // Processing thread.
    void process() override;

    size_t pendingCount() const { return queue.size(); }
    uint64_t droppedCount() const { return queue.droppedCount() + droppedOutput.load(); }

protected:
    MIDIFrameDelay();
    // Processing thread: the delay of an input event, 0 to kLongestDelay.
    virtual int64_t delayOf(const MIDIEvent& event) = 0;

private:
    TimedEventList<int64_t> queue;
    // Frames processed since the start: the first frame of the block.
    int64_t blockStart = 0;
    std::atomic<uint64_t> droppedOutput{0};
    DropReport report;
};

class MIDIDelay : public MIDIFrameDelay
{
public:
    static constexpr int32_t ParameterDelayTime = 0;

    MIDIDelay();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    int32_t delayFrames() const { return frames.load(std::memory_order_relaxed); }

protected:
    int64_t delayOf(const MIDIEvent& event) override;

private:
    void computeDelay();
    std::atomic<int32_t> frames{0};
};

class MIDIBasicDelay : public MIDIFrameDelay
{
public:
    MIDIBasicDelay();
    void nameChannels() override;
    // The delay in frames of an input value.
    static int64_t framesOfValue(float value);

protected:
    int64_t delayOf(const MIDIEvent& event) override;
};

class MIDISyncedDelay : public Trunel
{
public:
    static constexpr int32_t ParameterDelayTime = 0;
    static constexpr size_t kInputRoom = 1024;
    static constexpr size_t kOutputRoom = 1024;
    static constexpr size_t kPendingRoom = 8192;

    MIDISyncedDelay();
    ~MIDISyncedDelay() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    void start() override;
    void process() override;

    size_t pendingCount() const { return pending.size(); }
    size_t heldNoteCount() const { return held.size(); }
    uint64_t droppedCount() const
    {
        return pending.droppedCount() + droppedOutput.load() + held.droppedCount();
    }

private:
    TimedEventList<double> pending;
    HeldNotes held;
    std::atomic<double> delay{0.0};
    double clock = 0.0;
    std::atomic<uint64_t> droppedOutput{0};
    DropReport report;
};

} // namespace zentor
