#pragma once
// The base of audio data sources for waveform views: frame and channel
// counts and the samples of a channel. Listeners hear of changes (event 0,
// then event 1, from notifyDataChanged) and of the provider going away.
// GUI thread.

#include <cstdint>
#include <vector>

namespace zentor
{

class AudioDataProvider;

class AudioDataListener
{
public:
    virtual ~AudioDataListener() = default;
    virtual void audioDataChanged(AudioDataProvider& provider, int32_t event) = 0;
    virtual void audioDataGone(AudioDataProvider& provider) = 0;
};

class AudioDataProvider
{
public:
    virtual ~AudioDataProvider();

    virtual uint64_t getFrameCount() const = 0;
    virtual uint32_t getChannelCount() const = 0;
    // The channel's 32-bit floats, or null for a channel it does not have.
    virtual const float* getChannelSamples(uint32_t channel) const = 0;

    void addListener(AudioDataListener* listener);
    void removeListener(AudioDataListener* listener);
    // Each listener gets event 0 and then event 1.
    void notifyDataChanged();

private:
    std::vector<AudioDataListener*> listeners;
};

} // namespace zentor
