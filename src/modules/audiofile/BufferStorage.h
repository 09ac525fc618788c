#pragma once
// The sample memory of the RAM buffer modules: channels of `samples` floats
// plus 7 guard samples each, one after the other in one aligned, zeroed
// block. Allocation, freeing and the lock polling belong to the idle side;
// the processing side only reads and writes samples under the buffer lock.

#include <cstddef>
#include <cstdint>

namespace zentor
{

class Mutex;
class Trunel;

class BufferStorage
{
public:
    static constexpr uint32_t kGuardSamples = 7;
    // The allocator of the sample blocks; tests replace it to refuse memory.
    using Allocator = void* (*)(size_t bytes);
    static Allocator allocator;

    BufferStorage() = default;
    ~BufferStorage() { release(); }
    BufferStorage(const BufferStorage&) = delete;
    BufferStorage& operator=(const BufferStorage&) = delete;

    // Frees the old block, then allocates and zeroes channels x (samples + 7)
    // floats. False, holding nothing, when the memory cannot be had.
    bool allocate(uint32_t channels, uint32_t samples);
    void release();
    bool valid() const { return block != nullptr; }
    // Floats per channel, guards included.
    uint32_t stride() const { return channelStride; }
    float* channel(uint32_t c) const { return block + size_t(c) * channelStride; }
    // Zeroes the first `floats` floats of every channel (at most the stride).
    void zero(uint32_t floats) const;

private:
    float* block = nullptr;
    uint32_t channels = 0;
    uint32_t channelStride = 0;
};

// Takes the lock by polling: try-lock, else sleep 10 ms and try again. Not
// for the processing thread.
void lockByPolling(Mutex& mutex);

// Samples for a size in milliseconds: ms x samples per millisecond,
// truncated, 0 for anything not positive and capped to what an int32 holds.
uint32_t samplesForMs(double ms, double samplesPerMs);

// The idle side of a resize: the size in milliseconds that parameter id of
// module asks for into ms. A size outside the parameter's range is set back
// to fallbackMs, its update fired, and false returned; so is false when the
// module has no such parameter.
bool readSizeParameter(Trunel& module, int32_t id, float fallbackMs, double& ms);

} // namespace zentor
