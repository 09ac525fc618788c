#pragma once
// One channel of audio in RAM, written and read at positions that arrive on
// audio inputs, sample by sample: the input is recorded at the record
// position under the record gate, the buffer is read at the play position
// with one of the six interpolation kinds under the play gate, and a trigger
// clears it. Gates and triggers count only at exactly 1.0.
//
// Threads: process runs on a DSP thread and try-locks the buffer lock once
// per block (a busy lock gives a silent block). Growing the storage and the
// deferred clear run on the idle side, which waits for the lock by polling;
// a shrink only lowers the sample count, which process reads once per block.
// Storage that cannot be had leaves no storage: silence and a count of 0.

#include "foundation/IdleListeners.h"
#include "foundation/Mutex.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/audiofile/BufferStorage.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class BasicAudioBuffer : public Trunel, public NonGuiIdleListener
{
public:
    static constexpr int32_t ParameterSize = 0;
    static constexpr int32_t ParameterInterpolation = 1;
    static constexpr int32_t ParameterImmediateClear = 2;

    enum Input : int32_t
    {
        InputAudio = 0,
        InputPlayPosition = 1,
        InputPlayGate = 2,
        InputRecordGate = 3,
        InputRecordPosition = 4,
        InputClear = 5
    };

    BasicAudioBuffer();
    ~BasicAudioBuffer() override;

    void initialize() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    void process() override;
    // Idle side: a pending resize, then a pending clear.
    void onIdle() override;

    int32_t getSampleCount() const { return sampleCount.load(std::memory_order_acquire); }
    float getAllocatedMs() const { return allocatedMs; }
    Mutex& getBufferLock() { return bufferLock; }

private:
    void resizeBuffer();
    void clearBuffer();

    BufferStorage storage;
    Mutex bufferLock;
    std::atomic<bool> resizePending{false};
    std::atomic<bool> clearPending{false};
    std::atomic<int32_t> interpolation{5};
    std::atomic<int32_t> sampleCount{0};
    std::atomic<bool> immediateClear{false};
    float allocatedMs = 0.0f;
    NonGuiIdleSubscription idle;
};

} // namespace zentor
