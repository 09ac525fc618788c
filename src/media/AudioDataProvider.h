#pragma once
// How waveform views reach audio that lives elsewhere (an in-memory file, a
// recorder's buffer, a viewer's capture). A data provider lends its frame and
// channel counts and the samples of a channel, and keeps one PeaksModel per
// channel: minimum and maximum per block of 32 frames, built on the first
// request and shared by every view through a count of holders. A context
// provider lends a player's cursors to the same views.
//
// Listeners hear, in registration order: data kind 0 (about to change:
// release your peak models) then kind 1 (changed: read counts and models
// again) from notifyDataChanged, kind 2 when the provider goes away (release
// nothing); context kind 1 when the cursors moved, kind 0 when it goes away.
// GUI thread.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace zentor
{

// Handed to listeners for the length of one call.
struct AudioProviderEvent
{
    int32_t kind = 0;
    const void* provider = nullptr;
};

class AudioDataProviderListener
{
public:
    virtual ~AudioDataProviderListener() = default;
    virtual void audioDataEvent(const AudioProviderEvent& event) = 0;
};

class AudioContextProviderListener
{
public:
    virtual ~AudioContextProviderListener() = default;
    virtual void audioContextEvent(const AudioProviderEvent& event) = 0;
};

// The first and the later extreme of the samples, unscaled (maximum first
// when both come at the same index).
std::pair<float, float> findExtremes(const float* samples, uint32_t count);

// Extremes per whole block, each scaled to -127..127; the frames after the
// last whole block are not summarised.
class PeaksModel
{
public:
    PeaksModel(const float* samples, uint32_t frames, uint32_t blockSize);

    // False, changing nothing, when the counts give another block count or
    // leftover; otherwise recomputes every block.
    bool update(const float* samples, uint32_t frames, uint32_t blockSize);

    uint32_t getFrames() const { return frames; }
    uint32_t getBlockSize() const { return blockSize; }
    uint32_t getBlocks() const { return blocks; }
    uint32_t getLeftover() const { return leftover; }
    // 2 x blocks values: for block i, element 2i comes first in the block.
    const std::vector<int8_t>& getPeaks() const { return peaks; }

private:
    void fill(const float* samples);

    uint32_t frames = 0;
    uint32_t blockSize = 0;
    uint32_t blocks = 0;
    uint32_t leftover = 0;
    std::vector<int8_t> peaks;
};

class AudioDataProvider
{
public:
    static constexpr uint32_t kPeakBlockSize = 32;

    AudioDataProvider() = default;
    // Sends kind 2 to every listener, then deletes the models.
    virtual ~AudioDataProvider();
    AudioDataProvider(const AudioDataProvider&) = delete;
    AudioDataProvider& operator=(const AudioDataProvider&) = delete;

    virtual uint32_t getNumFrames() const = 0;
    virtual uint32_t getNumChannels() const = 0;
    // getNumFrames 32-bit floats, or null for a channel without data.
    virtual const float* getChannelData(uint32_t channel) const = 0;
    // A reader of the samples outside this provider's own notifications (a
    // view zoomed in past the peak blocks) holds this while it reads; false
    // when the samples are being written now: keep what was read before.
    virtual bool tryLockSamples() const { return true; }
    virtual void unlockSamples() const {}

    // Null is ignored; a listener added twice is told twice.
    void addListener(AudioDataProviderListener* listener);
    // Removes the first occurrence; false for null or one not registered.
    bool removeListener(AudioDataProviderListener* listener);
    // Kind 0 to every listener, then kind 1 to every listener.
    void notifyDataChanged();

    // The channel's model, counting one more holder; built on the first
    // request and refreshed from the current samples when nobody holds it.
    // Null when the channel has no data.
    PeaksModel* getPeaksModel(uint32_t channel);
    // One holder less; the model stays cached.
    void releasePeaksModel(uint32_t channel);
    // The holders of a channel's model (0 for a channel never asked for).
    int32_t getPeaksHolders(uint32_t channel) const;

private:
    void tell(int32_t kind);

    std::map<uint32_t, std::unique_ptr<PeaksModel>> peakModels;
    std::map<uint32_t, int32_t> peakReferences;
    std::vector<AudioDataProviderListener*> listeners;
};

class AudioContextProvider
{
public:
    AudioContextProvider() = default;
    // Sends kind 0 to every listener.
    virtual ~AudioContextProvider();
    AudioContextProvider(const AudioContextProvider&) = delete;
    AudioContextProvider& operator=(const AudioContextProvider&) = delete;

    virtual uint32_t getNumCursors() const { return 0; }
    // The cursor's position as a fraction of the data's length.
    virtual float getCursorPosition(uint32_t) const { return 0.0f; }

    void addListener(AudioContextProviderListener* listener);
    bool removeListener(AudioContextProviderListener* listener);
    // Kind 1 to every listener.
    void notifyContextChanged();

private:
    void tell(int32_t kind);

    std::vector<AudioContextProviderListener*> listeners;
};

} // namespace zentor
