/*
 * Records and plays one channel at positions taken from audio inputs, with the slow work handed
 * over by two pending flags. A size edit raises resizePending and a clear trigger without the
 * immediate option raises clearPending; onIdle takes up both. sampleCount links the two sides:
 * resizeBuffer sets it once storage is in place, and it drops to 0 when storage goes. Channel
 * creation and postDSPInfoChanged call resizeBuffer directly instead of going through the flag.
 */
#include "modules/audiofile/BasicAudioBuffer.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/SampleInterpolation.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace zentor
{

namespace
{

constexpr double kDefaultSizeMs = 5000.0;

// Positions are truncated toward zero; anything outside (-1, count) records nothing.
bool recordIndex(float r, int32_t count, int32_t& index)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused before
    // the cast. With a count of 1000, -0.5 gives index 0, 999.7 gives 999, and 1000.0 is refused.
    if (!(r > -1.0f && r < float(count)))
        return false;
    index = int32_t(r);
    return index < count;
}

} // namespace

BasicAudioBuffer::BasicAudioBuffer() : bufferLock("TAB")
{
    setTypeName("Basic Audio Buffer");
    addAudioInputs(6);
    addAudioOutputs(2);
    addNumber(ParameterSize, "Size in ms")
        .range(1.0, 360000.0)
        .step(0.01)
        .decimals(0)
        .defaultValue(kDefaultSizeMs)
        .control(GuiType::Textbox);
    addChoice(ParameterInterpolation, "Interpolation", sampleInterpolationChoices())
        .defaultValue(InterpolationSpline6)
        .mirror(interpolation);
    addToggle(ParameterImmediateClear, "Immediate buffer clearing").mirror(immediateClear);
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::RandomizeMutate);
}

BasicAudioBuffer::~BasicAudioBuffer()
{
    // Leaves the idle list before the members go, so onIdle does not run on an object being
    // destroyed.
    idle.leave();
}

void BasicAudioBuffer::initialize()
{
    idle.join(*this);
}

void BasicAudioBuffer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const bool all = id == BuiltinParameter::ChannelsCreated;
    // Only flagged here, since a resize may wait for the lock and allocate. Several edits before
    // the next idle pass cost one resize.
    if (id == ParameterSize)
        resizePending.store(true, std::memory_order_release);
    if (all)
        resizeBuffer();
}

void BasicAudioBuffer::postDSPInfoChanged()
{
    lockByPolling(bufferLock);
    // Without storage the valid() test in resizeBuffer fails, so the buffer is allocated anew for
    // the new samples per ms even if the size in ms is unchanged. allocatedMs stays as the value
    // to fall back to.
    storage.release();
    sampleCount.store(0, std::memory_order_release);
    bufferLock.unlock();
    resizeBuffer();
}

void BasicAudioBuffer::nameChannels()
{
    nameInput(InputAudio, "Audio Input");
    nameInput(InputPlayPosition, "Play Position [0, # of samples-1]");
    nameInput(InputPlayGate, "Play Gate");
    nameInput(InputRecordGate, "Record Gate");
    nameInput(InputRecordPosition, "Record Position [0, # of samples-1]");
    nameInput(InputClear, "Clear Contents Trigger");
    nameOutput(0, "Audio Output");
    nameOutput(1, "Number of samples in buffer");
}

void BasicAudioBuffer::resizeBuffer()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    // Out of range: back to the last allocated size (the default before
    // any), resized on the next idle pass.
    double v = 0.0;
    if (!readSizeParameter(*this, ParameterSize, allocatedMs > 0.0f ? allocatedMs : float(kDefaultSizeMs), v))
        return;
    const uint32_t n = samplesForMs(v, dsp->samplesPerMs);
    // allocatedMs is the size of the storage, not the size in use: after 5000 ms, a change to 2000
    // and then to 4000 only moves the count and allocates nothing.
    if (storage.valid() && v <= allocatedMs)
    {
        sampleCount.store(int32_t(n), std::memory_order_release);
        return;
    }
    lockByPolling(bufferLock);
    if (storage.allocate(1, n))
    {
        sampleCount.store(int32_t(n), std::memory_order_release);
        allocatedMs = float(v);
    }
    else
    {
        sampleCount.store(0, std::memory_order_release);
        allocatedMs = 0.0f;
        logErrorLine() << getTypeName() << ": can't allocate a buffer of " << n << " samples";
    }
    bufferLock.unlock();
}

void BasicAudioBuffer::clearBuffer()
{
    lockByPolling(bufferLock);
    storage.zero(uint32_t(sampleCount.load(std::memory_order_acquire)) + BufferStorage::kGuardSamples);
    bufferLock.unlock();
}

void BasicAudioBuffer::onIdle()
{
    // Taken down before the work, so an edit arriving during the resize raises it again and gets a
    // pass of its own.
    if (resizePending.exchange(false, std::memory_order_acq_rel))
        resizeBuffer();
    if (clearPending.load(std::memory_order_acquire))
    {
        clearBuffer();
        // Lowered only after the zeroing: process stays silent while the flag is set and would
        // otherwise play old content.
        clearPending.store(false, std::memory_order_release);
    }
}

void BasicAudioBuffer::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    float* countOut = getSampleOut(1);
    if (!bufferLock.tryLock())
    {
        std::fill(out, out + frames, 0.0f);
        std::fill(countOut, countOut + frames, float(sampleCount.load(std::memory_order_acquire)));
        return;
    }
    const int32_t n = storage.valid() ? sampleCount.load(std::memory_order_acquire) : 0;
    const float count = float(n);
    const int32_t kind = interpolation.load(std::memory_order_relaxed);
    const bool immediate = immediateClear.load(std::memory_order_relaxed);
    const float* input = getSampleIn(InputAudio);
    const float* play = getSampleIn(InputPlayPosition);
    const float* playGate = getSampleIn(InputPlayGate);
    const float* recordGate = getSampleIn(InputRecordGate);
    const float* record = getSampleIn(InputRecordPosition);
    const float* clear = getSampleIn(InputClear);
    float* s = storage.valid() ? storage.channel(0) : nullptr;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float p = play[i];
        // Reading comes before recording within a sample, so playing and recording at one position
        // outputs what was stored there earlier.
        if (n > 0 && p >= 0.0f && p < count && isTriggerExactlyOne(playGate[i]) &&
            !clearPending.load(std::memory_order_relaxed))
            out[i] = interpolateSample(s, p, kind);
        else
            out[i] = 0.0f;
        int32_t k = 0;
        if (n > 0 && isTriggerExactlyOne(recordGate[i]) && recordIndex(record[i], n, k))
        {
            // The first samples are stored a second time behind the end, so interpolation near the
            // last sample reads on into the start of the buffer. With n = 1000, a write at 0 also
            // goes to 1000.
            if (k < int32_t(BufferStorage::kGuardSamples))
                s[n + k] = input[i];
            s[k] = input[i];
        }
        countOut[i] = count;
        if (isTriggerExactlyOne(clear[i]))
        {
            // Tested after recording, so a clear also wipes the sample just written. The immediate
            // way zeroes on the processing thread, guard samples included; the other silences
            // playback until onIdle has cleared.
            if (immediate)
                storage.zero(uint32_t(n) + BufferStorage::kGuardSamples);
            else
                clearPending.store(true, std::memory_order_relaxed);
        }
    }
    bufferLock.unlock();
}

} // namespace zentor
