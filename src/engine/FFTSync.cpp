/*
 * Counts blocks and calls the listeners on the last block of each frame, then starts counting
 * again.
 */
#include "engine/FFTSync.h"

#include <cmath>

namespace zentor
{

FFTSync::FFTSync(int fftSize, int overlap, int blockSize) : listeners("FFTS")
{
    // 2048 / 4 / 256 gives 2 blocks per frame; 1024 / 4 / 512 gives 0.5 and leaves the default.
    const double x = static_cast<double>(fftSize) / overlap / blockSize;
    // Also guards against a zero divisor (infinite or NaN x).
    if (std::isfinite(x) && x > 1.0)
    {
        const double whole = std::ceil(x);
        blocksPerFrame = whole < 2147483647.0 ? static_cast<int32_t>(whole) : 2147483647;
    }
}

FFTSync::~FFTSync()
{
    listeners.clear();
}

void FFTSync::tick(uint64_t samplePosition, bool)
{
    ++blockCount;
    if (blockCount != static_cast<uint32_t>(blocksPerFrame))
        return;
    listeners.forEach([samplePosition](FFTSyncListener* listener)
                      { listener->onFrameBoundary(samplePosition); });
    // Reset after the calls, so a listener asking for the block count still sees the full frame.
    blockCount = 0;
}

void FFTSync::addListener(FFTSyncListener* listener)
{
    if (listener)
        listeners.append(listener);
}

bool FFTSync::removeListener(FFTSyncListener* listener)
{
    return listener && listeners.removeFirst(listener);
}

} // namespace zentor
