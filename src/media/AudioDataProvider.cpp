/*
 * Shares block peaks of audio samples between holders and tells listeners when data or cursors
 * change. getPeaksModel builds a channel's model from getChannelData, or recomputes a cached one
 * nobody holds, and counts the caller; releasePeaksModel takes that count back but keeps the
 * model. A change is announced in two rounds, so that holders release before anyone asks again.
 * Models, counts and listeners are plain members without a lock.
 */
#include "media/AudioDataProvider.h"

#include "foundation/Log.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{

int8_t peakByte(float value)
{
    const float clamped = std::min(1.0f, std::max(-1.0f, value));
    // Rounds to the nearest step, halves upwards: 0.5 gives 64, -0.5 gives -63, and -1 gives -127,
    // so -128 does not occur.
    return int8_t(std::floor(double(clamped) * 127.0 + 0.5));
}

template <class Listener> bool removeFirst(std::vector<Listener*>& listeners, Listener* listener)
{
    if (!listener)
        return false;
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it == listeners.end())
        return false;
    listeners.erase(it);
    return true;
}

} // namespace

// Returns the extremes in order of time: 0.2, -0.5, 0.7 gives -0.5 then 0.7. Strict comparisons
// keep the earliest of equal samples. A count of 0 returns the start values, -9999 and 9999.
std::pair<float, float> findExtremes(const float* samples, uint32_t count)
{
    float maximum = -9999.0f, minimum = 9999.0f;
    uint32_t maximumAt = 0, minimumAt = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (samples[i] > maximum)
            maximum = samples[i], maximumAt = i;
        if (samples[i] < minimum)
            minimum = samples[i], minimumAt = i;
    }
    if (minimumAt < maximumAt)
        return {minimum, maximum};
    return {maximum, minimum};
}

// 100 frames in blocks of 32 give 3 blocks, a leftover of 4 and 6 peak values. A size of 0 gives
// no blocks and leaves all frames over. The initialisers rely on the members' declaration order,
// since leftover and peaks use blocks.
PeaksModel::PeaksModel(const float* samples, uint32_t frameCount, uint32_t size)
    : frames(frameCount), blockSize(size), blocks(size ? frameCount / size : 0),
      leftover(frameCount - blocks * size), peaks(size_t(blocks) * 2, 0)
{
    fill(samples);
}

bool PeaksModel::update(const float* samples, uint32_t frameCount, uint32_t size)
{
    const uint32_t newBlocks = size ? frameCount / size : 0;
    // Equal block counts mean the peaks vector already has the right length, so fill can overwrite
    // it in place.
    if (newBlocks != blocks || frameCount - newBlocks * size != leftover)
        return false;
    frames = frameCount;
    blockSize = size;
    fill(samples);
    return true;
}

void PeaksModel::fill(const float* samples)
{
    for (uint32_t block = 0; block < blocks; ++block)
    {
        const auto pair = findExtremes(samples + size_t(block) * blockSize, blockSize);
        peaks[2 * size_t(block)] = peakByte(pair.first);
        peaks[2 * size_t(block) + 1] = peakByte(pair.second);
    }
}

AudioDataProvider::~AudioDataProvider()
{
    // Sent while the lists still exist, so a listener may remove itself. The derived part is
    // already destroyed, so a listener must not ask for counts, samples or a model here.
    tell(2);
    peakModels.clear();
    peakReferences.clear();
    listeners.clear();
}

void AudioDataProvider::addListener(AudioDataProviderListener* listener)
{
    if (listener)
        listeners.push_back(listener);
}

bool AudioDataProvider::removeListener(AudioDataProviderListener* listener)
{
    return removeFirst(listeners, listener);
}

void AudioDataProvider::tell(int32_t kind)
{
    // Iterates over a copy, as a listener may add or remove listeners during its call. Such
    // changes count from the next round; one removed meanwhile is still told in this one.
    const std::vector<AudioDataProviderListener*> told = listeners;
    const AudioProviderEvent event{kind, this};
    for (AudioDataProviderListener* listener : told)
        listener->audioDataEvent(event);
}

void AudioDataProvider::notifyDataChanged()
{
    // Once every holder has released on the first round, the counts are 0, and the first request
    // in the second round recomputes the model.
    tell(0);
    tell(1);
}

PeaksModel* AudioDataProvider::getPeaksModel(uint32_t channel)
{
    auto model = peakModels.find(channel);
    if (model == peakModels.end())
    {
        const float* samples = getChannelData(channel);
        if (!samples)
        {
            logErrorLine() << "AudioDataProvider::getPeaksModel - no data for channel: " << channel;
            return nullptr;
        }
        peakReferences[channel] = 1;
        auto& made = peakModels[channel];
        made = std::make_unique<PeaksModel>(samples, getNumFrames(), kPeakBlockSize);
        return made.get();
    }
    int32_t count = 0;
    const auto held = peakReferences.find(channel);
    if (held == peakReferences.end())
        logErrorLine() << "AudioDataProvider::getPeaksModel - cannot find refCount for: " << channel;
    else
        count = held->second;
    // A held model is returned as it is, because its holders may be reading it. With no holder
    // left it can be recomputed or, if the counts differ, replaced, which ends the old pointer's
    // life.
    if (count == 0)
    {
        const float* samples = getChannelData(channel);
        if (!samples)
        {
            logErrorLine() << "AudioDataProvider::getPeaksModel - no data for channel: " << channel;
            // The count stays as it was, so a null result must not be released.
            return nullptr;
        }
        if (!model->second->update(samples, getNumFrames(), kPeakBlockSize))
            model->second = std::make_unique<PeaksModel>(samples, getNumFrames(), kPeakBlockSize);
    }
    peakReferences[channel] = count + 1;
    return model->second.get();
}

void AudioDataProvider::releasePeaksModel(uint32_t channel)
{
    const auto held = peakReferences.find(channel);
    if (held == peakReferences.end())
    {
        logErrorLine() << "AudioDataProvider::releasePeaksModel - invalid channel request: " << channel;
        return;
    }
    int32_t count = held->second - 1;
    // A release too many is logged and held at 0; a negative count would keep the refresh test for
    // 0 from matching.
    if (count < 0)
    {
        logError("AudioDataProvider::releasePeaksModel - ref count is below 0?!?");
        count = 0;
    }
    held->second = count;
}

int32_t AudioDataProvider::getPeaksHolders(uint32_t channel) const
{
    const auto held = peakReferences.find(channel);
    return held == peakReferences.end() ? 0 : held->second;
}

AudioContextProvider::~AudioContextProvider()
{
    // Only the base part is left by now, so cursor calls from a listener reach the defaults of
    // this class.
    tell(0);
    listeners.clear();
}

void AudioContextProvider::addListener(AudioContextProviderListener* listener)
{
    if (listener)
        listeners.push_back(listener);
}

bool AudioContextProvider::removeListener(AudioContextProviderListener* listener)
{
    return removeFirst(listeners, listener);
}

void AudioContextProvider::tell(int32_t kind)
{
    const std::vector<AudioContextProviderListener*> told = listeners;
    const AudioProviderEvent event{kind, this};
    for (AudioContextProviderListener* listener : told)
        listener->audioContextEvent(event);
}

void AudioContextProvider::notifyContextChanged()
{
    tell(1);
}

} // namespace zentor
