#pragma once
// The audio file player: plays a media-pool file at the sample position that
// arrives on its "Play Position" input, frame by frame, with one of the six
// interpolation kinds, times the "Play Amplitude" input, one output per
// channel, started by a trigger of 1 (up to 2) while the gate is open and
// stopped when the gate closes. Two outputs tell the file's length in frames
// and its sample rate; the player never converts the rate.
//
// The choice variant plays the file its "Audio File" parameter names
// (MediaPoolFileChoice hands it to the processing thread). The indexed
// variant plays the file at the position its first input names in the pool's
// audio list; it looks the file up and references it on the processing
// thread with the pool's try-locked acquire (a busy pool gives silence and a
// new try at the next block) and releases it with the lock-free removeRef.
// It starts with no index looked up, so an index of 0 plays the first file.

#include "foundation/IdleListeners.h"
#include "media/MediaPool.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/audiofile/MediaPoolFileChoice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace zentor
{

class ZxAudioFile;

class BasicAudioFilePlayer : public Trunel, public MediaPoolUser, public NonGuiIdleListener
{
public:
    static constexpr int32_t ParameterAudioFile = 0;
    static constexpr int32_t ParameterMediaPoolShortcut = 1;
    static constexpr int32_t ParameterInterpolation = 2;
    static constexpr int32_t kMaxChannels = 8;

    // variant 0 chooses by parameter, 1 by index input; 2, 4, 6 or 8 channels.
    explicit BasicAudioFilePlayer(int32_t variant = 0, uint32_t channels = 2);
    ~BasicAudioFilePlayer() override;

    void initialize() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;

    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;
    // GUI thread: a choice the processing has not taken over is taken here.
    void onIdle() override;

    bool isIndexed() const { return variant == 1; }
    uint32_t getChannels() const { return channels; }

private:
    struct Playback
    {
        const float* data[kMaxChannels] = {};
        float frames = 0.0f;
        float rate = 0.0f;
    };

    void setUp(const ZxAudioFile* file);
    void lookUpIndex(int64_t index);
    void render(uint32_t from, uint32_t to);
    void writeInfo(uint32_t from, uint32_t to);
    void silence(uint32_t from, uint32_t to);
    float engineRate() const;

    const int32_t variant;
    const uint32_t channels;
    // Input numbers of the trigger, gate, position and amplitude.
    const int32_t firstInput;
    std::atomic<int32_t> interpolation{5};
    std::unique_ptr<MediaPoolFileChoice> choice;
    // With the choice's claim (choice variant) or on the processing thread.
    Playback playback;
    bool latch = false;
    // Indexed variant, processing thread.
    ZxAudioFile* indexed = nullptr;
    int64_t lastIndex;
    bool retryIndex = false;
    NonGuiIdleSubscription idle;
};

} // namespace zentor
