#pragma once
// Tells spectral modules when a spectral frame boundary is reached, so that
// set-up changes of every spectral module of a patch land on the same frame.
// When the FFT size divided by the overlap spans several blocks, a frame
// starts only every few blocks; FFTSync counts the blocks from the clock's
// post-block list and calls its listeners after every blocksPerFrame-th.

#include "engine_records/ClockListener.h"
#include "engine_records/FFTSyncListener.h"
#include "foundation/SnapshotList.h"

#include <cstdint>

namespace zentor
{

class FFTSync : public ClockListener
{
public:
    // blocksPerFrame = fftSize / overlap / blockSize rounded up, at least 1.
    FFTSync(int fftSize, int overlap, int blockSize);
    ~FFTSync() override;
    FFTSync(const FFTSync&) = delete;
    FFTSync& operator=(const FFTSync&) = delete;

    // Driving thread, once per cycle from the post-block list; beforeBlock is unused.
    void tick(uint64_t samplePosition, bool beforeBlock) override;

    // GUI thread. Null is ignored; a listener already listed is added again.
    void addListener(FFTSyncListener* listener);
    // GUI thread. Removes the first occurrence; false for null or when absent.
    bool removeListener(FFTSyncListener* listener);

    int getBlocksPerFrame() const { return blocksPerFrame; }
    uint32_t getBlockCount() const { return blockCount; }
    size_t listenerCount() const { return listeners.size(); }

private:
    SnapshotList<FFTSyncListener> listeners;
    uint32_t blockCount = 0;
    int32_t blocksPerFrame = 1;
};

} // namespace zentor
