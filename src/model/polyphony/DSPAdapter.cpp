/*
 * Runs a wrapped group under inner DSP settings, either frame by frame or at a scaled rate and
 * block size, and carries audio and MIDI across the boundary. The constructor takes the group over
 * and copies its channel counts; init then builds the channels, the MIDI lists and, in resampling
 * mode, the settings and resamplers. Where settings are replaced, the group is reset to the new
 * object before the old one is deleted, because it was handed a pointer to it. In resampling mode
 * process only tries the lock that setSampleRateFactor holds during its swap, and gives silence
 * when that fails.
 */
#include "model/polyphony/DSPAdapter.h"

#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/ScopedLock.h"
#include "foundation/SettingsKeys.h"
#include "model/groups/GroupConnector.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/ParameterPool.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zentor
{

namespace
{

// The events a list of the adapter takes in a block: its bound, or less
// when the list has less room.
size_t roomOf(const MIDIEventBuffer& list)
{
    // The capacity counts because an append below it does not reallocate, which matters while a
    // block is processed. A list with capacity 100 takes 100 events, one with 400 takes 256, and
    // one with 0 takes none.
    return std::min(list.capacity(), DSPAdapter::kMIDIEventsPerBlock);
}

// Appends within the room; false when there is none.
bool appendWithinRoom(MIDIEventBuffer& list, const MIDIEvent& event)
{
    if (list.size() >= roomOf(list))
        return false;
    list.push_back(event);
    return true;
}

bool acceptedRate(double rate)
{
    std::vector<int> rates;
    DSPInfo::listedSampleRates(rates);
    // The whole-number test comes first, so a fractional rate is refused instead of being
    // truncated to a listed one: 44100.5 fails even if 44100 is listed.
    return rate == std::floor(rate) && std::find(rates.begin(), rates.end(), int(rate)) != rates.end();
}

bool acceptedBlock(double frames)
{
    std::vector<int> sizes;
    DSPInfo::nativeBlockSizes(sizes);
    // 256 frames at a factor of 0.3 give 76.8 and fail the floor test; at 0.5 they give 128, which
    // must then be among the native sizes.
    return frames == std::floor(frames) && std::find(sizes.begin(), sizes.end(), int(frames)) != sizes.end();
}

// Runs the resampler over one channel; what it does not deliver is silence.
void resampleChannel(SpeexResamplerState* state, uint32_t channel, const float* in, uint32_t inLength,
                     float* out, uint32_t outLength)
{
    // Both lengths go in as the frames available and come back as the frames used and made.
    spx_uint32_t consumed = inLength;
    spx_uint32_t produced = outLength;
    if (state == nullptr || in == nullptr ||
        speex_resampler_process_float(state, channel, in, &consumed, out, &produced) != RESAMPLER_ERR_SUCCESS)
        produced = 0;
    // With 512 frames wanted and 500 produced, the last 12 are zeroed, so the caller's buffer
    // holds no leftovers of an earlier block. A null state or input counts as nothing produced and
    // zeroes the whole channel.
    if (produced < outLength)
        std::memset(out + produced, 0, sizeof(float) * (outLength - produced));
}

// Null on failure. The callers keep the null, and resampleChannel then turns that direction into
// silence.
SpeexResamplerState* makeResampler(uint32_t channels, uint32_t inRate, uint32_t outRate, int quality)
{
    int error = RESAMPLER_ERR_SUCCESS;
    SpeexResamplerState* state = speex_resampler_init(channels, inRate, outRate, quality, &error);
    if (state == nullptr)
    {
        logErrorLine() << "DSPAdapter resampler init failed: " << speex_resampler_strerror(error);
        return nullptr;
    }
    // Drops the leading zeros of the filter delay. The first block can come out short for that
    // reason, and resampleChannel pads it.
    speex_resampler_skip_zeros(state);
    return state;
}

} // namespace

// Takes ownership of the group, which the destructor deletes unless releaseWrappedGroup has handed
// it back. The settings are copied into an object the adapter owns.
DSPAdapter::DSPAdapter(TrunelContext* context, TrunelGroup* wrapped, const DSPInfo* settings,
                       int32_t resamplingFlag, double sampleRateFactor)
    : group(wrapped), resampling(resamplingFlag), factor(sampleRateFactor), runningFactor(sampleRateFactor),
      lock("DSPA")
{
    setContext(context);
    innerSettings =
        new DSPInfo(int(settings->sampleRateInt), int(settings->blockSize), int(settings->fftSize),
                    settings->overlap, settings->higherPrecisionFFT, true);
    setKeepOpenUIParameter(true);
    ParameterPool::instance().removeTrunelLinks(group, 1, true, false);
    setTypeId("com.zentor.DSPAdapter");
    setTypeName(group->getTypeName());

    // Only audio and MIDI channels are mirrored. A channel of another kind is logged and left out
    // of the adapter's counts.
    for (int32_t direction : {int32_t(ChannelDirectionInput), int32_t(ChannelDirectionOutput)})
    {
        int32_t audio = 0;
        int32_t midi = 0;
        for (const ChannelEntry& entry : group->getChannelList(direction))
        {
            if (entry.kind == ChannelKindAudio)
                ++audio;
            else if (entry.kind == ChannelKindMIDI)
                ++midi;
            else
                logErrorLine() << "DSP Adapter BAD! shouldn't get spectral channels";
        }
        setChannelCount(direction, ChannelKindAudio, audio);
        setChannelCount(direction, ChannelKindMIDI, midi);
    }

    setEditorKind(group->getGUIType());
    Trunel::setGeometries(group->getGeometries());

    // The group is told of the change before it gets the new settings, the same order as in
    // resetGroupTo.
    group->preDSPInfoChanged();
    group->resetDSPInfo(innerSettings);
    group->setWrapped(true, getUID());

    int32_t quality = SettingsDefaults::DSP_resamplerQuality;
    Prefs::readInt(SettingsKeys::DSP_resamplerQuality, &quality);
    // The speexdsp resampler takes qualities from 0 to 10, so a stored 12 becomes 10 and a stored
    // -3 becomes 0.
    if (quality < 0)
    {
        logInfoLine() << "auto correcting resample quality from " << quality << " to 0.";
        quality = 0;
    }
    else if (quality > 10)
    {
        logInfoLine() << "auto correcting resample quality from " << quality << " to 10.";
        quality = 10;
    }
    else
        logInfoLine() << "DSPAdapter will use resample quality : " << quality;
    resampleQuality = quality;
}

DSPAdapter::~DSPAdapter()
{
    destroyResamplingObjects();
    // The group goes before innerSettings because it was reset to that object and may still read
    // it while it is destroyed. After a release the pointer is null and the delete does nothing.
    delete group;
    group = nullptr;
    delete innerSettings;
}

// The caller owns the result. Outer settings of 48000 Hz and 256 frames with a factor of 2 ask for
// 96000 Hz and 512 frames. If either is refused, both fall back to the outer values. The FFT size
// and overlap are passed on unscaled.
DSPInfo* DSPAdapter::makeResampledSettings()
{
    const DSPInfo* outer = getDSPInfo();
    const double rate = double(outer->sampleRateInt) * factor;
    const double frames = double(outer->blockSize) * factor;
    // Set afresh on each call, so a factor refused under the old outer settings gets another
    // chance under new ones.
    runningFactor = factor;
    if (!acceptedRate(rate) || !acceptedBlock(frames))
    {
        logErrorLine() << "DSPAdapter " << getName() << ": a sample rate factor of " << factor << " asks for "
                       << rate << " Hz and " << frames
                       << " frames, which the DSP settings do not accept; the group runs at a factor of 1";
        runningFactor = 1.0;
    }
    return new DSPInfo(int(double(outer->sampleRateInt) * runningFactor),
                       int(double(outer->blockSize) * runningFactor), int(outer->fftSize), outer->overlap,
                       outer->higherPrecisionFFT, true);
}

void DSPAdapter::reserveMIDILists()
{
    // The room is made here, outside process, because roomOf lets a list fill only up to its
    // capacity.
    for (MIDIEventBuffer& list : scaledMIDI)
        list.reserve(kMIDIEventsPerBlock);
    for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindMIDI); ++i)
        getMIDIOut(i).reserve(kMIDIEventsPerBlock);
}

// Reads the rates and block size from innerSettings, so these must be in place first. The pointers
// are overwritten without being freed, which is why a rebuild calls destroyResamplingObjects
// beforehand.
void DSPAdapter::makeResamplingObjects()
{
    const DSPInfo* outer = getDSPInfo();
    if (outer == nullptr || innerSettings == nullptr)
        return;
    const int32_t inputs = getChannelCount(ChannelDirectionInput, ChannelKindAudio);
    const int32_t outputs = getChannelCount(ChannelDirectionOutput, ChannelKindAudio);
    if (inputs > 0)
    {
        inputResampler = makeResampler(uint32_t(inputs), outer->sampleRateInt, innerSettings->sampleRateInt,
                                       resampleQuality);
        // One allocation holds the channels one after another: with 512 inner frames, channel 1
        // starts at float 512 and channel 2 at float 1024.
        resampledBlock =
            static_cast<float*>(alignedAlloc(sizeof(float) * size_t(inputs) * innerSettings->blockSize));
        resampledInputs = static_cast<float**>(alignedAlloc(sizeof(float*) * size_t(inputs)));
        // Either both allocations stay or neither does, so a test of resampledInputs alone tells
        // processResampling whether it may write.
        if (resampledBlock == nullptr || resampledInputs == nullptr)
        {
            alignedFree(resampledBlock);
            alignedFree(resampledInputs);
            resampledBlock = nullptr;
            resampledInputs = nullptr;
        }
        else
        {
            std::memset(resampledBlock, 0, sizeof(float) * size_t(inputs) * innerSettings->blockSize);
            for (int32_t i = 0; i < inputs; ++i)
                resampledInputs[i] = resampledBlock + size_t(i) * innerSettings->blockSize;
        }
    }
    // Sized by the adapter's own audio outputs, and running the opposite way, from the inner rate
    // to the outer one.
    if (outputs > 0)
        outputResampler = makeResampler(uint32_t(outputs), innerSettings->sampleRateInt, outer->sampleRateInt,
                                        resampleQuality);
}

void DSPAdapter::destroyResamplingObjects()
{
    alignedFree(resampledBlock);
    alignedFree(resampledInputs);
    resampledBlock = nullptr;
    resampledInputs = nullptr;
    // speex_resampler_destroy reads through its argument, so null has to be kept from it.
    if (inputResampler != nullptr)
        speex_resampler_destroy(inputResampler);
    if (outputResampler != nullptr)
        speex_resampler_destroy(outputResampler);
    inputResampler = nullptr;
    outputResampler = nullptr;
}

// Does nothing once the group has been released. The settings are passed as a pointer, so they
// must live until the next reset.
void DSPAdapter::resetGroupTo(DSPInfo* settings)
{
    if (group == nullptr)
        return;
    group->preDSPInfoChanged();
    group->resetDSPInfo(settings);
}

bool DSPAdapter::init(TrunelContext* context, DSPInfo* settings)
{
    setContext(context);
    storeDSPInfo(settings);
    if (!createChannels())
        return false;
    // The output buffers exist only after createChannels, so their names and pointers are taken
    // from here on.
    nameChannelsAfter(*group);
    collectOutputPointers();
    // The lists are created before reserveMIDILists, which gives room only to those already
    // present.
    if (resampling)
        scaledMIDI.assign(size_t(getChannelCount(ChannelDirectionInput, ChannelKindMIDI)), MIDIEventBuffer());
    reserveMIDILists();
    if (!resampling)
        return true;
    // The settings given at construction may not be those the outer ones
    // and the factor make.
    DSPInfo* chosen = makeResampledSettings();
    // If the constructor's settings already match in rate and block size, they stay and the group
    // is spared a second reset.
    if (innerSettings == nullptr || chosen->sampleRateInt != innerSettings->sampleRateInt ||
        chosen->blockSize != innerSettings->blockSize)
    {
        DSPInfo* previous = innerSettings;
        innerSettings = chosen;
        // The previous settings are deleted only after this reset, since the group was using them
        // until now.
        resetGroupTo(innerSettings);
        delete previous;
    }
    else
    {
        delete chosen;
    }
    makeResamplingObjects();
    return true;
}

// The pointers are cached, so this has to run again whenever the output buffers may have moved;
// init and postDSPInfoChanged do so.
void DSPAdapter::collectOutputPointers()
{
    outputPointers.clear();
    for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindAudio); ++i)
        outputPointers.push_back(getSampleOut(i));
}

void DSPAdapter::postDSPInfoChanged()
{
    const DSPInfo* outer = getDSPInfo();
    DSPInfo* previous = innerSettings;
    collectOutputPointers();
    reserveMIDILists();
    if (resampling)
    {
        destroyResamplingObjects();
        innerSettings = makeResampledSettings();
        makeResamplingObjects();
    }
    else
        innerSettings = new DSPInfo(int(outer->sampleRateInt), 1, int(outer->fftSize), outer->overlap,
                                    outer->higherPrecisionFFT, false);
    resetGroupTo(innerSettings);
    // The group starts over under the new settings, so its position, counted in inner frames,
    // restarts too.
    innerPosition = 0;
    delete previous;
}

void DSPAdapter::setSampleRateFactor(double value)
{
    if (!resampling)
        return;
    // Held until the end of the method, so processResampling meets neither freed resamplers nor
    // half-replaced settings.
    ScopedLock hold(lock);
    factor = value;
    destroyResamplingObjects();
    DSPInfo* previous = innerSettings;
    // Has to come between destroying and making the resamplers, because the new ones take their
    // rates from it.
    innerSettings = makeResampledSettings();
    makeResamplingObjects();
    resetGroupTo(innerSettings);
    delete previous;
    innerPosition = 0;
}

TrunelGroup* DSPAdapter::releaseWrappedGroup()
{
    TrunelGroup* released = group;
    if (released == nullptr)
        return nullptr;
    // Must run while the group is still set, as resetGroupTo works on that member. It also moves
    // the group off innerSettings, which the adapter goes on owning and later deletes.
    resetGroupTo(getDSPInfo());
    released->setWrapped(false, std::string());
    group = nullptr;
    return released;
}

void DSPAdapter::process()
{
    // After a release there is no group to run, and the adapter gives silence.
    if (group == nullptr || innerSettings == nullptr)
    {
        clearBuffers(ChannelDirectionOutput, ChannelKindAudio);
        return;
    }
    if (innerSettings->blockSize == 1)
        processOneSample();
    else
        processResampling();
}

void DSPAdapter::processOneSample()
{
    GroupConnector* input = group->getInputConnector();
    GroupConnector* output = group->getOutputConnector();
    if (input != nullptr)
        input->feedBlock(getSampleInputs(), getMIDIInputs(), getMagnitudeInputs(), getFrequencyInputs(),
                         getDSPInfo()->blockSize);
    // Clearing first means that a group without an output connector leaves silence.
    clearBuffers(ChannelDirectionOutput, ChannelKindAudio);
    group->preProcess();
    if (output != nullptr)
    {
        output->pullInputValueBlock(getCurrentStamp(), getDSPInfo()->blockSize,
                                    outputPointers.empty() ? nullptr : outputPointers.data());
        const int32_t midiOutputs = std::min(getChannelCount(ChannelDirectionOutput, ChannelKindMIDI),
                                             output->getChannelCount(ChannelDirectionInput, ChannelKindMIDI));
        for (int32_t i = 0; i < midiOutputs; ++i)
        {
            const MIDIEventBuffer& from = output->getMIDIIn(i);
            MIDIEventBuffer& to = getMIDIOut(i);
            // With 300 events waiting and room for 256, the first 256 are copied and 44 are added
            // to the dropped count.
            const size_t taken = std::min(from.size(), roomOf(to));
            to.assign(from.begin(), from.begin() + std::ptrdiff_t(taken));
            droppedMIDIEvents.fetch_add(from.size() - taken, std::memory_order_relaxed);
        }
    }
    group->postProcess();
    if (output != nullptr)
        output->resetGatheredInputs();
}

void DSPAdapter::processResampling()
{
    GroupConnector* input = group->getInputConnector();
    GroupConnector* output = group->getOutputConnector();
    const uint32_t outerFrames = getDSPInfo()->blockSize;
    const int32_t audioOutputs = getChannelCount(ChannelDirectionOutput, ChannelKindAudio);
    // The processing thread must not wait for a factor change, which allocates and resets the
    // group.
    if (!lock.tryLock())
    {
        for (int32_t i = 0; i < audioOutputs; ++i)
            std::memset(getSampleOut(i), 0, sizeof(float) * outerFrames);
    }
    else
    {
        const uint32_t innerFrames = innerSettings->blockSize;
        if (input != nullptr)
        {
            const int32_t midiInputs =
                std::min(getChannelCount(ChannelDirectionInput, ChannelKindMIDI), int32_t(scaledMIDI.size()));
            for (int32_t i = 0; i < midiInputs; ++i)
            {
                MIDIEventBuffer& scaled = scaledMIDI[size_t(i)];
                scaled.clear();
                for (const MIDIEvent& event : getMIDIIn(i))
                {
                    MIDIEvent copy = event;
                    // Offsets are scaled to inner frames and truncated: at a factor of 0.5, frame
                    // 255 of 256 becomes 127, still inside the inner block of 128.
                    copy.frame = int32_t(double(event.frame) * runningFactor);
                    if (!appendWithinRoom(scaled, copy))
                        droppedMIDIEvents.fetch_add(1, std::memory_order_relaxed);
                }
            }
            const int32_t audioInputs = getChannelCount(ChannelDirectionInput, ChannelKindAudio);
            if (resampledInputs != nullptr)
                for (int32_t i = 0; i < audioInputs; ++i)
                    resampleChannel(inputResampler, uint32_t(i), getSampleIn(i), outerFrames,
                                    resampledInputs[i], innerFrames);
            input->feedBlock(resampledInputs, scaledMIDI.empty() ? nullptr : scaledMIDI.data(),
                             getMagnitudeInputs(), getFrequencyInputs());
        }
        // Both clock calls and the gathering between them use the same innerPosition, which moves
        // on only after the block is done.
        if (innerSettings->ownClock != nullptr)
            innerSettings->ownClock->firePreClock(innerPosition);
        if (output != nullptr)
            output->gatherInputs(innerPosition, false);
        if (innerSettings->ownClock != nullptr)
            innerSettings->ownClock->firePostClock(innerPosition);
        const int32_t innerOutputs =
            output == nullptr ? 0 : output->getChannelCount(ChannelDirectionInput, ChannelKindAudio);
        for (int32_t i = 0; i < audioOutputs; ++i)
        {
            // An adapter output with no matching input on the group's output connector is zeroed,
            // so it does not repeat an old block.
            if (i < innerOutputs)
                resampleChannel(outputResampler, uint32_t(i), output->getSampleIn(i), innerFrames,
                                getSampleOut(i), outerFrames);
            else
                std::memset(getSampleOut(i), 0, sizeof(float) * outerFrames);
        }
        // Counts inner frames, and only for blocks in which the group ran; a block skipped for the
        // lock leaves it unchanged.
        innerPosition += innerFrames;
        if (output != nullptr)
        {
            const int32_t midiOutputs =
                std::min(getChannelCount(ChannelDirectionOutput, ChannelKindMIDI),
                         output->getChannelCount(ChannelDirectionInput, ChannelKindMIDI));
            for (int32_t i = 0; i < midiOutputs; ++i)
                for (const MIDIEvent& event : output->getMIDIIn(i))
                {
                    MIDIEvent copy = event;
                    // The way back divides: at a factor of 2, inner frame 301 becomes outer frame
                    // 150.
                    copy.frame = int32_t(double(event.frame) / runningFactor);
                    if (!appendWithinRoom(getMIDIOut(i), copy))
                        droppedMIDIEvents.fetch_add(1, std::memory_order_relaxed);
                }
        }
        // The lock was taken by hand, so an early return added to this branch would leave it held
        // and make the next factor change wait forever.
        lock.unlock();
    }
    // Done last, after the audio and MIDI have been read from the connector, and also for a block
    // skipped for the lock.
    if (output != nullptr)
        output->resetGatheredInputs();
}

} // namespace zentor
