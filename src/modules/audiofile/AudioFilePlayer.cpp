/*
 * Fills output blocks by reading a media-pool file at a position given per sample. Both variants
 * share one Playback record, one latch and the same render loop, and differ in how the file
 * arrives. In the choice variant process must hold the choice's claim before it touches Playback,
 * because onIdle can run setUp too. In the indexed variant process cuts the block into runs of
 * equal index and looks up a file where the index changes.
 */
#include "modules/audiofile/AudioFilePlayer.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Singleton.h"
#include "foundation/TriggerSample.h"
#include "media/ZxAudioFile.h"
#include "model/parameters/Parameter.h"
#include "modules/MediaPoolShortcut.h"
#include "modules/audiofile/SampleInterpolation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zentor
{

namespace
{
// indexOf cannot return this value, so storing it in lastIndex forces a lookup, even for -1.
constexpr int64_t kNoIndex = INT64_MIN;

// The input truncated toward zero; a value that is no number or beyond any
// index is -1.
int64_t indexOf(float x)
{
    // The negated comparison sends NaN here as well, and the bound keeps the cast defined. -0.5
    // passes and becomes 0, the first file; -1.0 becomes -1, no file.
    if (!(std::fabs(x) < 2147483648.0f))
        return -1;
    return int64_t(x);
}

// Truncated to anything but 0; no number counts as closed.
bool isOpen(float x)
{
    // 0.9 and -0.9 truncate to 0 and are closed; -1 is open. Both comparisons are false for NaN.
    return x >= 1.0f || x <= -1.0f;
}
} // namespace

// A variant other than 1 becomes 0. Input 0 carries the index in the indexed variant, which moves
// trigger, gate, position and amplitude up by one.
BasicAudioFilePlayer::BasicAudioFilePlayer(int32_t variant, uint32_t channels)
    : variant(variant == 1 ? 1 : 0), channels(std::clamp<uint32_t>(channels, 2, kMaxChannels)),
      firstInput(variant == 1 ? 1 : 0), lastIndex(kNoIndex)
{
    setTypeName(isIndexed() ? "Basic Audio File Player 2" : "Basic Audio File Player");
    addAudioInputs(firstInput + 4);
    addAudioOutputs(int32_t(this->channels) + 2);
    if (isIndexed())
        Singleton<MediaPool>::instance().addUser(this, MediaPool::kAudio);
    else
    {
        choice = std::make_unique<MediaPoolFileChoice>(this);
        Parameter& file = addText(ParameterAudioFile, "Audio File")
                              .defaultValue(MediaPoolFileChoice::kNone)
                              .control(GuiType::Choice)
                              .parameter();
        MediaPoolFileChoice::prepareParameter(file);
    }
    Parameter& shortcut =
        mediaPoolShortcut(addNumber(ParameterMediaPoolShortcut, kMediaPoolShortcutName)).parameter();
    shortcut.setExposed(false);
    shortcut.setEnabled(true);
    addChoice(ParameterInterpolation, "Interpolation", sampleInterpolationChoices())
        .decimals(0)
        .defaultValue(InterpolationSpline6)
        .mirrorInRange(interpolation);
}

BasicAudioFilePlayer::~BasicAudioFilePlayer()
{
    // Left before choice is destroyed, because onIdle dereferences it.
    idle.leave();
    // No block runs any more.
    choice.reset();
    if (isIndexed())
    {
        if (MediaPool* pool = Singleton<MediaPool>::get())
        {
            if (indexed)
                pool->removeRef(indexed->getPath());
            pool->removeUser(this, MediaPool::kAudio);
        }
        indexed = nullptr;
    }
}

float BasicAudioFilePlayer::engineRate() const
{
    return getDSPInfo() ? float(getDSPInfo()->sampleRate) : 44100.0f;
}

void BasicAudioFilePlayer::initialize()
{
    playback.rate = engineRate();
    if (!isIndexed())
        idle.join(*this);
}

void BasicAudioFilePlayer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if ((all || id == ParameterAudioFile) && choice)
    {
        std::string name;
        if (Parameter* file = getParameter(ParameterAudioFile))
            file->getValue(name);
        choice->choose(name);
    }
}

void BasicAudioFilePlayer::postDSPInfoChanged()
{
    // Processing is stopped.
    const bool hasFile = isIndexed() ? indexed != nullptr : choice->current() != nullptr;
    // With a file, rate is the file's own and must not follow the engine.
    if (!hasFile)
        playback.rate = engineRate();
}

void BasicAudioFilePlayer::nameChannels()
{
    if (isIndexed())
        nameInput(0, "Audio File index [0, # of files in MediaPool]");
    nameInput(firstInput, "Play Trigger");
    nameInput(firstInput + 1, "Play Gate");
    nameInput(firstInput + 2, "Play Position [0, (# of samples in file-1)]");
    nameInput(firstInput + 3, "Play Amplitude");
    if (channels == 2)
    {
        nameOutput(0, "Audio Output L");
        nameOutput(1, "Audio Output R");
    }
    nameOutput(int32_t(channels), "# of samples in audio file");
    nameOutput(int32_t(channels) + 1, "Sample rate of audio file");
}

// Replaces the whole record, so no pointer of the previous file survives. Without a file the
// result is zero frames and the engine rate; an empty file reports its own rate but zero frames,
// which render turns into silence. The latch is left alone, so a started playback goes on in the
// new file.
void BasicAudioFilePlayer::setUp(const ZxAudioFile* file)
{
    playback = Playback{};
    playback.rate = engineRate();
    if (!file)
        return;
    playback.rate = float(file->getSampleRate());
    const uint32_t fileChannels = file->getNumChannels();
    if (file->getNumFrames() == 0 || fileChannels == 0)
        return;
    playback.frames = float(file->getNumFrames());
    if (channels == 2)
    {
        playback.data[0] = file->getChannelData(0);
        playback.data[1] = file->getChannelData(fileChannels > 1 ? 1 : 0);
        return;
    }
    // Outputs beyond the file's channels keep null data and stay silent: a 4-channel file on 6
    // outputs leaves 4 and 5 silent. A mono file also feeds output 1.
    for (uint32_t k = 0; k < std::min(channels, fileChannels); ++k)
        playback.data[k] = file->getChannelData(k);
    if (fileChannels == 1)
        playback.data[1] = playback.data[0];
}

void BasicAudioFilePlayer::lookUpIndex(int64_t index)
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    if (indexed)
        pool.removeRef(indexed->getPath());
    indexed = nullptr;
    // Stored even when the lookup fails, so the remaining frames of the run do not ask the pool
    // again; retryIndex brings the next try.
    lastIndex = index;
    if (index >= 0)
    {
        indexed = pool.acquireAudioFileAt(uint32_t(index));
        // A busy pool or an index past the end: looked up again next block.
        retryIndex = indexed == nullptr;
    }
    setUp(indexed);
}

void BasicAudioFilePlayer::silence(uint32_t from, uint32_t to)
{
    for (uint32_t k = 0; k < channels; ++k)
        std::fill(getSampleOut(int32_t(k)) + from, getSampleOut(int32_t(k)) + to, 0.0f);
}

void BasicAudioFilePlayer::writeInfo(uint32_t from, uint32_t to)
{
    std::fill(getSampleOut(int32_t(channels)) + from, getSampleOut(int32_t(channels)) + to, playback.frames);
    std::fill(getSampleOut(int32_t(channels) + 1) + from, getSampleOut(int32_t(channels) + 1) + to,
              playback.rate);
}

void BasicAudioFilePlayer::render(uint32_t from, uint32_t to)
{
    const float* trigger = getSampleIn(firstInput);
    const float* gate = getSampleIn(firstInput + 1);
    const float* position = getSampleIn(firstInput + 2);
    const float* amplitude = getSampleIn(firstInput + 3);
    const int32_t kind = interpolation.load(std::memory_order_relaxed);
    float* out[kMaxChannels] = {};
    for (uint32_t k = 0; k < channels; ++k)
        out[k] = getSampleOut(int32_t(k));
    const double last = double(playback.frames) - 1.0;
    const bool readable = playback.frames > 0.0f;
    for (uint32_t i = from; i < to; ++i)
    {
        // The gate is tested after the trigger, so a trigger under a closed gate starts nothing.
        // The latch lives across blocks.
        if (isTriggerTruncatingToOne(trigger[i]))
            latch = true;
        if (!isOpen(gate[i]))
            latch = false;
        if (!latch || !readable)
        {
            for (uint32_t k = 0; k < channels; ++k)
                out[k][i] = 0.0f;
            continue;
        }
        double p = position[i];
        // Also catches NaN. With 100 frames, -3 reads frame 0, 99.5 is passed on with its
        // fraction, and 100 or more reads frame 99.
        if (!(p >= 0.0))
            p = 0.0;
        if (p >= double(playback.frames))
            p = last;
        const float gain = amplitude[i];
        for (uint32_t k = 0; k < channels; ++k)
            out[k][i] = playback.data[k] ? interpolateSample(playback.data[k], p, kind) * gain : 0.0f;
    }
}

void BasicAudioFilePlayer::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    if (!isIndexed())
    {
        if (!choice->claimForBlock())
        {
            // The idle side is handing a file over: this block is silent.
            silence(0, frames);
            return;
        }
        // Taken under the claim and before rendering, so one block plays one file.
        if (choice->takePending())
            setUp(choice->current());
        render(0, frames);
        writeInfo(0, frames);
        choice->releaseClaim();
        return;
    }
    if (retryIndex)
    {
        // Makes the index that failed look new, so the loop below looks it up again.
        lastIndex = kNoIndex;
        retryIndex = false;
    }
    const float* index = getSampleIn(0);
    uint32_t from = 0;
    while (from < frames)
    {
        const int64_t wanted = indexOf(index[from]);
        if (wanted != lastIndex)
            lookUpIndex(wanted);
        // Extends the run while the index stays the same: 0 for 16 frames and then 1 in a block of
        // 64 gives the runs 0 to 15 and 16 to 63. Starting at from + 1 guarantees progress.
        uint32_t to = from + 1;
        while (to < frames && indexOf(index[to]) == lastIndex)
            ++to;
        if (indexed)
            render(from, to);
        else
            silence(from, to);
        writeInfo(from, to);
        from = to;
    }
}

void BasicAudioFilePlayer::mediaFileLoaded(const std::string&, const std::string& name)
{
    if (!isIndexed())
        MediaPoolFileChoice::fileLoaded(getParameter(ParameterAudioFile), name);
}

void BasicAudioFilePlayer::mediaFileUnloaded(const std::string&, const std::string& name)
{
    if (!isIndexed())
        MediaPoolFileChoice::fileUnloaded(getParameter(ParameterAudioFile), name);
}

void BasicAudioFilePlayer::onIdle()
{
    if (!isIndexed())
        choice->handOverOnIdle([this](const ZxAudioFile* file) { setUp(file); });
}

} // namespace zentor
