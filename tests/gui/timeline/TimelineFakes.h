#pragma once
// Synthetic audio for the waveform layer and a host that records what the
// layer asks of it.

#include "gui/timeline/TLLayer.h"
#include "media/AudioDataProvider.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace zentor::test
{

// Channels of samples set by the test.
class SyntheticAudio : public AudioDataProvider
{
public:
    SyntheticAudio(uint32_t channelCount, uint32_t frameCount)
        : samples(channelCount, std::vector<float>(frameCount, 0.0f))
    {
    }
    uint32_t getNumFrames() const override { return samples.empty() ? 0 : uint32_t(samples[0].size()); }
    uint32_t getNumChannels() const override { return uint32_t(samples.size()); }
    const float* getChannelData(uint32_t channel) const override
    {
        return channel < samples.size() ? samples[channel].data() : nullptr;
    }
    bool tryLockSamples() const override
    {
        ++lockTries;
        return !busy;
    }

    std::vector<std::vector<float>> samples;
    bool busy = false;
    mutable int lockTries = 0;
};

// 64 blocks of 32 frames: block j starts with two extremes j / 64 and
// -(j / 64), the larger first in even blocks, and is 0 after them.
class RampBlocks : public SyntheticAudio
{
public:
    explicit RampBlocks(uint32_t channels = 1) : SyntheticAudio(channels, 64 * 32)
    {
        for (auto& channel : samples)
            for (int j = 0; j < 64; ++j)
            {
                const float v = float(j) / 64.0f;
                channel[size_t(j) * 32] = j % 2 == 0 ? v : -v;
                channel[size_t(j) * 32 + 1] = j % 2 == 0 ? -v : v;
            }
    }
    // The peak byte of block j's positive (sign 1) or negative extreme.
    static int peak(int j, int sign = 1)
    {
        return int(std::floor(double(float(sign) * float(j) / 64.0f) * 127.0 + 0.5));
    }
};

class Cursors : public AudioContextProvider
{
public:
    explicit Cursors(std::vector<float> positions) : positions(std::move(positions)) {}
    uint32_t getNumCursors() const override { return uint32_t(positions.size()); }
    float getCursorPosition(uint32_t i) const override { return positions[i]; }
    std::vector<float> positions;
};

class RecordingWaveHost : public TLLayerWaveParent
{
public:
    void extentChanged() override { ++extents; }
    void captureMouse() override { captured = true; }
    void releaseMouse() override { captured = false; }
    void setCursor(const wxCursor&) override { ++cursors; }
    void selectionChanged(int32_t start, int32_t end) override { reports.emplace_back(start, end); }
    void refresh() override { ++refreshes; }

    int extents = 0;
    bool captured = false;
    int cursors = 0;
    int refreshes = 0;
    std::vector<std::pair<int32_t, int32_t>> reports;
};

} // namespace zentor::test
