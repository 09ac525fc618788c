#pragma once
// The bin delay: delays every bin of a frequency and magnitude stream pair
// by its own number of frames, up to five seconds of frames (L), each bin's
// delay a drawn value from 0 to 5000 standing for 0 to L - 1 frames. "Bin
// Delay" rounds L up to a power of two; "Bin Delay (wrong)" keeps L as
// computed and still wraps its positions with the mask L - 1, so that only
// some rows of its history are ever used.
//
// Threads: parameterUpdate and setValue store each delay as one atomic on
// the thread that changed the value; process reads them on a processing
// thread. The histories are allocated per settings, on the GUI thread.

#include "modules/spectral/SpectralUsingGraph.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace zentor
{

class SpectralBinDelay : public SpectralUsingGraph
{
public:
    static constexpr float kTopValue = 5000.0f;

    explicit SpectralBinDelay(bool powerOfTwo);

    float getDisplayMinimum() const override { return 0.0f; }
    float getDisplayMaximum() const override { return kTopValue; }
    float getMaximum() const override { return kTopValue; }
    float getMinimum() const override { return 0.0f; }

    void initialize() override;
    void postDSPInfoChanged() override;
    void start() override;
    // Processing thread.
    void process() override;

    uint32_t getHistoryLength() const { return length; }
    // The history row the next frame is written to.
    int64_t getWritePosition() const { return writePosition; }
    // The delay of a bin in whole frames; 0 outside the bins.
    int32_t getDelayFrames(int32_t bin) const;

protected:
    void entryChanged(int32_t row, int32_t bin) override;

private:
    const bool powerOfTwo;
    uint32_t length = 0;
    uint32_t mask = 0;
    int64_t writePosition = 0;
    std::unique_ptr<std::atomic<int32_t>[]> delays;
    AlignedArray<float> frequencyHistory;
    AlignedArray<float> magnitudeHistory;
};

} // namespace zentor
