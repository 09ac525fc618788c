#include "media/AudioDataProvider.h"

#include <algorithm>

namespace zentor
{

AudioDataProvider::~AudioDataProvider()
{
    const std::vector<AudioDataListener*> told = listeners;
    for (AudioDataListener* listener : told)
        listener->audioDataGone(*this);
}

void AudioDataProvider::addListener(AudioDataListener* listener)
{
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void AudioDataProvider::removeListener(AudioDataListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void AudioDataProvider::notifyDataChanged()
{
    const std::vector<AudioDataListener*> told = listeners;
    for (int32_t event : {0, 1})
        for (AudioDataListener* listener : told)
            listener->audioDataChanged(*this, event);
}

} // namespace zentor
