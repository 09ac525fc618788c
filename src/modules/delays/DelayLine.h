#pragma once
// The delay line: delays its audio input by a length in samples read from an
// audio input at every frame (length mode 0, "Delay Line") or by a length in
// milliseconds from a parameter (length mode 1, "Delay Line 2"), reading the
// delayed signal with one of six interpolations. A clear trigger (1.0 or
// NaN) empties the memory at once, or, with "Immediate buffer clearing" off,
// silences the output and stops the writing until the next non-GUI idle pass
// has emptied it.
//
// The memory is a DelayRing that grows when a longer delay is asked for. The
// processing thread never allocates: it asks for the larger ring and plays
// silence while it waits; the next idle pass (GUI thread) makes the zeroed
// ring and hands it over under the lock, or, when memory cannot be had,
// keeps the old one and logs one error line.
//
// Threads: process and computeValues run on the processing thread and only
// try the lock (a held lock gives a silent block or value); the idle
// pass waits for it in steps of 10 ms. parameterUpdate may run on any thread
// and writes single atomic words. initialize, start and stop run while the
// module is not processing.

#include "foundation/IdleListeners.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/common/DelayRing.h"
#include "modules/delays/DelayLock.h"

#include <atomic>

namespace zentor
{

class DelayLine : public Trunel, public NonGuiIdleListener
{
public:
    enum Parameters
    {
        ParameterInterpolation = 0,
        ParameterDelayTime = 1,
        ParameterImmediateClearing = 2
    };
    enum LengthMode
    {
        LengthFromInput = 0,
        LengthFromParameter = 1
    };
    // The longest length the length input is taken at.
    static constexpr float kLongestLength = 4194304.0f;

    DelayLine() : DelayLine(LengthFromInput) {}
    explicit DelayLine(int lengthMode);
    ~DelayLine() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void start() override;
    void stop() override;
    // Processing thread: one frame on the value inputs.
    void computeValues() override;
    void initialize() override;
    // Non-GUI idle pass (GUI thread): a pending clear, then a pending growth.
    void onIdle() override;

    // Zeroes the ring under the lock, waiting for it in steps of 10 ms.
    void clearBuffer();

    int getLengthMode() const { return lengthMode; }
    Lockable& getLock() { return lock; }
    // For tests: the ring (null while stopped) and the pending clear.
    const DelayRing* getRing() const { return ring.valid() ? &ring : nullptr; }
    bool isClearPending() const { return clearPending.load(std::memory_order_acquire); }

private:
    // Processing thread: true when the ring holds `samples` (or cannot grow
    // any more); otherwise asks the idle pass for a larger one.
    bool ringHolds(const DelayRing& memory, int64_t samples);
    // Outside the processing thread: makes the ring when there is none and
    // grows it to the size asked for.
    void serveRingRequest();
    // One block of process with the interpolation fixed.
    template <int32_t Kind> void renderFrames(DelayRing& memory, uint32_t frames, float* out);
    void readLength();
    void takeLockWaiting();

    // What every block reads comes first, the ring held in the module, so
    // that a block finds it in the module's first lines.
    const int lengthMode;
    std::atomic<int32_t> interpolation{0};
    // No samples while stopped; swapped whole under the lock.
    DelayRing ring{DelayRing::NoSamples{}};
    std::atomic<float> length{0.0f};
    std::atomic<bool> clearPending{false};
    std::atomic<bool> immediateClearing{false};
    // The ring size the processing thread asked for; 0 for none.
    std::atomic<uint64_t> requestedSamples{0};
    DelayLock lock;
    uint64_t refusedSamples = 0;
    NonGuiIdleSubscription idle;
};

} // namespace zentor
