#include "media/ZxAudioFile.h"

#include <utility>

namespace zentor
{

ZxAudioFile::ZxAudioFile(std::string filePath, double rate, std::vector<std::vector<float>> samples)
    : path(std::move(filePath)), sampleRate(rate), channels(std::move(samples))
{
    for (std::vector<float>& channel : channels)
        channel.resize(channels.front().size(), 0.0f);
}

uint64_t ZxAudioFile::getFrameCount() const
{
    return channels.empty() ? 0 : channels.front().size();
}

const float* ZxAudioFile::getChannelSamples(uint32_t channel) const
{
    return channel < channels.size() ? channels[channel].data() : nullptr;
}

} // namespace zentor
