/*
 * Keeps the channels in one block and turns sizes in milliseconds into sample counts. allocate()
 * drops the old block before it asks for the new one, so the old samples are lost even when the
 * allocator refuses.
 */
#include "modules/audiofile/BufferStorage.h"

#include "foundation/AlignedMemory.h"
#include "foundation/Mutex.h"
#include "foundation/Time.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <cstring>

namespace zentor
{

BufferStorage::Allocator BufferStorage::allocator = alignedAlloc;

bool BufferStorage::allocate(uint32_t count, uint32_t samples)
{
    release();
    // Two channels of 1000 samples give a stride of 1007 and 2 x 1007 x 4 = 8056 bytes.
    const size_t stride = size_t(samples) + kGuardSamples;
    const size_t bytes = stride * count * sizeof(float);
    block = static_cast<float*>(allocator(bytes));
    if (!block)
        return false;
    std::memset(block, 0, bytes);
    channels = count;
    channelStride = uint32_t(stride);
    return true;
}

void BufferStorage::release()
{
    alignedFree(block);
    block = nullptr;
    channels = 0;
    channelStride = 0;
}

void BufferStorage::zero(uint32_t floats) const
{
    if (!block)
        return;
    // Without this limit a larger count would run on into the next channel, and past the block on
    // the last one.
    const uint32_t count = floats < channelStride ? floats : channelStride;
    for (uint32_t c = 0; c < channels; ++c)
        std::memset(channel(c), 0, size_t(count) * sizeof(float));
}

void lockByPolling(Mutex& mutex)
{
    while (!mutex.tryLock())
        sleepMs(10);
}

uint32_t samplesForMs(double ms, double samplesPerMs)
{
    const double samples = ms * samplesPerMs;
    // Negated so that NaN also ends here and never reaches the cast. 10.5 ms at 44.1 samples per
    // ms is 463.05, which gives 463.
    if (!(samples >= 1.0))
        return 0;
    if (samples >= 2147483647.0 - BufferStorage::kGuardSamples)
        return 2147483647u - BufferStorage::kGuardSamples;
    return uint32_t(samples);
}

bool readSizeParameter(Trunel& module, int32_t id, float fallbackMs, double& ms)
{
    Parameter* size = module.getParameter(id);
    if (!size)
        return false;
    ms = 0.0;
    size->getValue(ms);
    if (ms >= size->getMin() && ms <= size->getMax())
        return true;
    module.setParameterFloat(size, fallbackMs);
    module.fireParameterUpdate(size, true);
    return false;
}

} // namespace zentor
