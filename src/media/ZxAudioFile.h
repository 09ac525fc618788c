#pragma once
// An audio file held in memory as 32-bit float samples, one array per
// channel, with its path and sample rate. Loading from disk belongs to the
// media pool's loader; tests and the pool make files from samples.

#include "media/AudioDataProvider.h"

#include <string>
#include <vector>

namespace zentor
{

class ZxAudioFile : public AudioDataProvider
{
public:
    // Every channel as long as the first.
    ZxAudioFile(std::string path, double sampleRate, std::vector<std::vector<float>> channels);

    const std::string& getPath() const { return path; }
    double getSampleRate() const { return sampleRate; }

    uint64_t getFrameCount() const override;
    uint32_t getChannelCount() const override { return uint32_t(channels.size()); }
    const float* getChannelSamples(uint32_t channel) const override;

private:
    std::string path;
    double sampleRate;
    std::vector<std::vector<float>> channels;
};

} // namespace zentor
