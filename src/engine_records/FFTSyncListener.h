#pragma once
// The interface the frame synchroniser (FFTSync) calls at each spectral
// frame boundary.

#include <cstdint>

namespace zentor
{

class FFTSyncListener
{
public:
    virtual ~FFTSyncListener() = default;
    // Processing thread, at each frame boundary, with the sample position of
    // the block just processed. Must not add or remove FFT-sync listeners.
    virtual void onFrameBoundary(uint64_t samplePosition) = 0;
};

} // namespace zentor
