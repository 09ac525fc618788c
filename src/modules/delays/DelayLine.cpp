/*
 * Delays audio through a ring that is written downwards, so older samples lie at higher indices
 * and a delay length is added to the write position. process picks a loop compiled for the chosen
 * interpolation, while computeValues handles a single frame. Neither allocates: a request for a
 * larger ring or a postponed clear is left in an atomic, which onIdle serves; start serves ring
 * requests too. Ring memory is exchanged by a swap under the lock, with allocation and release
 * kept outside it. After stop the ring has no samples until start or an idle pass makes a new one.
 */
#include "modules/delays/DelayLine.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/Time.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "modules/delays/DelayInterpolation.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{

// A length input limited to [0, kLongestLength]; no number reads as 0.
float limitedLength(float d)
{
    if (!(d > 0.0f))
        return 0.0f;
    return std::min(d, DelayLine::kLongestLength);
}

// The lower bound the splines and the hermite read the length with.
float boundedLength(float d, int32_t interpolation)
{
    // These interpolations also read y(-1), or y(-1) and y(-2), which are younger than the length.
    // The bound keeps them from passing the newest sample: at length 1, y(-1) is the sample just
    // written.
    if ((interpolation == DelaySpline4 || interpolation == DelayHermite4) && d < 1.0f)
        return 1.0f;
    if (interpolation == DelaySpline6 && d < 2.0f)
        return 2.0f;
    return d;
}

// b, the integer part toward zero, of a length that may be any float.
int64_t wholeSamples(float d)
{
    // Converting NaN or a float beyond the integer range is undefined, hence this test and the
    // clamp below. A length of 2.75 gives 2, and the callers use the remaining 0.75 as the
    // fraction.
    if (std::isnan(d))
        return 0;
    const float limit = 2.0f * DelayLine::kLongestLength;
    return static_cast<int64_t>(std::max(-limit, std::min(d, limit)));
}

float readRing(const DelayRing& ring, int32_t interpolation, float d)
{
    const int64_t b = wholeSamples(d);
    const float x = d - static_cast<float>(b);
    // This read comes after the write has moved the position on, so the newest sample lies at 1
    // and the offset starts there.
    return interpolateDelay(interpolation, x, [&](int k) { return ring.at(1 + b + k); });
}

} // namespace

// A mode other than LengthFromParameter falls back to the length input. The mode decides the
// number of inputs, and with it whether the clear trigger is input 1 or 2.
DelayLine::DelayLine(int mode) : lengthMode(mode == LengthFromParameter ? 1 : 0)
{
    setTypeName("Delay Line");
    addAudioInputs(lengthMode == LengthFromParameter ? 2 : 3);
    addAudioOutputs(1);
    addChoice(
        ParameterInterpolation, "Interpolation",
        std::vector<std::string>(std::begin(kDelayInterpolationNames), std::end(kDelayInterpolationNames)))
        .mirrorInRange(interpolation);
    if (lengthMode == LengthFromParameter)
        addNumber(ParameterDelayTime, "Delay time in ms")
            .range(0.0, 10000.0)
            .step(0.01)
            .decimals(5)
            .unit("ms")
            .defaultValue(10.0);
    addToggle(ParameterImmediateClearing, "Immediate buffer clearing").mirror(immediateClearing);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

DelayLine::~DelayLine()
{
    // Leaves the idle pass before the members are destroyed, because onIdle uses the ring and the
    // lock.
    idle.leave();
}

void DelayLine::initialize()
{
    // The ring is made before joining the idle pass, so the first block can already find one. A
    // ring that exists is kept.
    if (!ring.valid())
        serveRingRequest();
    idle.join(*this);
}

void DelayLine::readLength()
{
    if (lengthMode != LengthFromParameter)
        return;
    double ms = 0.0;
    if (Parameter* time = getParameter(ParameterDelayTime))
        time->getValue(ms);
    const DSPInfo* dsp = getDSPInfo();
    // 10 ms at 48000 Hz gives 480 samples. A missing parameter or missing settings give a length
    // of 0.
    const float d = static_cast<float>(ms * (dsp ? dsp->sampleRate : 0.0) * 0.001);
    length.store(d, std::memory_order_release);
    // A ring that cannot hold the length grows on the next start or idle pass.
    const int64_t needed = wholeSamples(d) + delayInterpolationReach(DelaySpline6);
    // Counts the reach of the widest interpolation, 3 samples, so that choosing another one later
    // needs no larger ring.
    if (needed > int64_t(DelayRing::kInitialSize))
    {
        const uint64_t wanted = std::min<uint64_t>(uint64_t(needed), DelayRing::kMaximumSize);
        uint64_t asked = requestedSamples.load(std::memory_order_relaxed);
        // Raises the request but never lowers it: a failed exchange reloads the current request,
        // and the loop ends once that is at least as large as the wanted size. Several threads can
        // therefore ask at once and the largest size wins.
        while (asked < wanted &&
               !requestedSamples.compare_exchange_weak(asked, wanted, std::memory_order_release))
        {
        }
    }
}

void DelayLine::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterDelayTime)
        readLength();
}

void DelayLine::postDSPInfoChanged()
{
    // The length is kept in samples, so it has to be computed again when the sample rate changes.
    readLength();
}

void DelayLine::nameChannels()
{
    nameInput(0, "Audio Input");
    if (lengthMode == LengthFromParameter)
        nameInput(1, "Clear Contents Trigger");
    else
    {
        nameInput(1, "Delay Length (in samples) [0, 4194304]");
        nameInput(2, "Clear Contents Trigger");
    }
}

bool DelayLine::ringHolds(const DelayRing& memory, int64_t samples)
{
    // A ring of the maximum size answers true for any length, since waiting for growth would
    // silence the module for good. The index mask of the block path still keeps the reads inside
    // the ring.
    if (samples <= int64_t(memory.size()) || memory.size() >= DelayRing::kMaximumSize)
        return true;
    const uint64_t wanted = std::min<uint64_t>(uint64_t(samples), DelayRing::kMaximumSize);
    uint64_t asked = requestedSamples.load(std::memory_order_relaxed);
    while (asked < wanted &&
           !requestedSamples.compare_exchange_weak(asked, wanted, std::memory_order_release))
    {
    }
    return false;
}

void DelayLine::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    if (!lock.tryLock())
    {
        std::fill_n(out, frames, 0.0f);
        return;
    }
    if (!ring.valid())
    {
        std::fill_n(out, frames, 0.0f);
        // There is no ring to grow here, so the idle pass is asked to make one of the initial
        // size.
        requestedSamples.store(DelayRing::kInitialSize, std::memory_order_release);
        lock.unlock();
        return;
    }
    switch (interpolation.load(std::memory_order_acquire))
    {
    case DelayLinear:
        renderFrames<DelayLinear>(ring, frames, out);
        break;
    case DelaySpline4:
        renderFrames<DelaySpline4>(ring, frames, out);
        break;
    case DelayHermite4:
        renderFrames<DelayHermite4>(ring, frames, out);
        break;
    case DelaySpline6:
        renderFrames<DelaySpline6>(ring, frames, out);
        break;
    // Truncation and rounding both read y(0) alone, so one loop serves the two.
    default:
        renderFrames<DelayTruncation>(ring, frames, out);
        break;
    }
    lock.unlock();
}

// The caller holds the lock for the whole block, so the ring cannot be swapped while its raw
// pointer is in use. The write position is kept in a local variable and must be stored back on
// each way out.
template <int32_t Kind> void DelayLine::renderFrames(DelayRing& memory, uint32_t frames, float* out)
{
    constexpr int64_t reach = delayInterpolationReach(Kind);
    const bool immediate = immediateClearing.load(std::memory_order_acquire);
    const bool fromInput = lengthMode == LengthFromInput;
    const float* audio = getSampleIn(0);
    const float* lengths = fromInput ? getSampleIn(1) : nullptr;
    const float* trigger = getSampleIn(fromInput ? 2 : 1);
    // An unconnected trigger reads the settings' silent block.
    const bool triggered = trigger != getDSPInfo()->silentBlock;
    bool pending = clearPending.load(std::memory_order_acquire);

    // From the parameter the length holds for the whole block.
    float d = length.load(std::memory_order_acquire);
    int64_t b = wholeSamples(d);
    float x = d - static_cast<float>(b);
    // With the length input this is decided again for each frame below; with the parameter, one
    // answer covers the block.
    bool holds = fromInput || ringHolds(memory, b + reach);

    float* data = memory.samples();
    const uint32_t mask = memory.getMask();
    uint32_t w = static_cast<uint32_t>(memory.getWritePosition());
    if (!fromInput && !triggered && !pending && holds)
    {
        // The common case: a fixed length, nothing to clear.
        for (uint32_t i = 0; i < frames; ++i)
        {
            // Taken before the position steps down. With w = 10 and b = 3 the input goes to slot
            // 10 and the output comes from slot 13, written three frames earlier. Writing before
            // reading lets a length of 0 return the current input.
            const uint32_t oldest = w + static_cast<uint32_t>(b);
            data[w] = audio[i];
            w = (w - 1u) & mask;
            out[i] = interpolateDelay(Kind, x, [&](int k) { return data[(oldest + uint32_t(k)) & mask]; });
        }
        memory.setWritePosition(w);
        return;
    }
    for (uint32_t i = 0; i < frames; ++i)
    {
        if (triggered && isTriggerOneOrNaN(trigger[i]))
        {
            if (immediate)
                memory.clear();
            else
            {
                // The local flag silences the rest of this block, the atomic one the following
                // blocks until onIdle has emptied the ring.
                pending = true;
                clearPending.store(true, std::memory_order_release);
            }
        }
        if (pending)
        {
            out[i] = 0.0f;
            continue;
        }
        if (fromInput)
        {
            d = boundedLength(limitedLength(lengths[i]), Kind);
            b = wholeSamples(d);
            x = d - static_cast<float>(b);
            holds = ringHolds(memory, b + reach);
        }
        // y(k), the sample b + k frames older than the one just written.
        const uint32_t oldest = w + static_cast<uint32_t>(b);
        // The input is written even when the ring is too short for the length; only the output is
        // silenced. A later frame with a shorter length can then still play from this ring.
        data[w] = audio[i];
        w = (w - 1u) & mask;
        out[i] = holds ? interpolateDelay(Kind, x, [&](int k) { return data[(oldest + uint32_t(k)) & mask]; })
                       : 0.0f;
    }
    memory.setWritePosition(w);
}

void DelayLine::computeValues()
{
    float& out = outputValue(0);
    // Set first, so that each early return leaves silence on the output.
    out = 0.0f;
    if (!lock.tryLock())
        return;
    if (!ring.valid())
    {
        requestedSamples.store(DelayRing::kInitialSize, std::memory_order_release);
        lock.unlock();
        return;
    }
    DelayRing* memory = &ring;
    const bool fromInput = lengthMode == LengthFromInput;
    const int32_t kind = interpolation.load(std::memory_order_acquire);
    // A trigger on this path clears at once, whatever the immediate clearing parameter says.
    if (isTriggerOneOrNaN(getInputValue(fromInput ? 2 : 1)))
        memory->clear();
    float d = fromInput ? limitedLength(getInputValue(1)) : length.load(std::memory_order_acquire);
    d = boundedLength(d, kind);
    const bool holds = ringHolds(*memory, wholeSamples(d) + delayInterpolationReach(kind));
    memory->write(getInputValue(0));
    if (holds)
        out = readRing(*memory, kind, d);
    lock.unlock();
}

void DelayLine::takeLockWaiting()
{
    while (!lock.tryLock())
        sleepMs(10);
}

void DelayLine::clearBuffer()
{
    takeLockWaiting();
    ring.clear();
    lock.unlock();
}

void DelayLine::serveRingRequest()
{
    // The request is taken and reset in one step, so one that arrives while memory is being
    // allocated stays for the next pass.
    const uint64_t asked = requestedSamples.exchange(0, std::memory_order_acq_rel);
    if (ring.valid() && asked <= ring.size())
        return;
    // The new ring is made before the lock is taken, so the processing thread loses no blocks to
    // the allocation.
    DelayRing fresh;
    const bool made = fresh.valid() && (asked <= fresh.size() || fresh.reserve(asked));
    if (!made)
    {
        const uint64_t size = std::max<uint64_t>(asked, DelayRing::kInitialSize);
        // The refused size is remembered, so that repeated passes with the same request log a
        // single line.
        if (refusedSamples != size)
            logErrorLine() << "Delay Line: no memory for a delay of " << size << " samples";
        refusedSamples = size;
        // Asked again on the next pass.
        uint64_t later = 0;
        // Put back only while the request is still 0; a newer one from another thread is not
        // overwritten.
        requestedSamples.compare_exchange_strong(later, asked, std::memory_order_acq_rel);
        return;
    }
    refusedSamples = 0;
    takeLockWaiting();
    ring.swap(fresh);
    lock.unlock();
    // The old samples are freed here, outside the lock.
}

void DelayLine::onIdle()
{
    if (clearPending.load(std::memory_order_acquire))
    {
        // The flag is lowered only after the ring is empty. In the other order a block could start
        // in between and play the old contents.
        clearBuffer();
        clearPending.store(false, std::memory_order_release);
    }
    if (!ring.valid() || requestedSamples.load(std::memory_order_acquire) != 0)
        serveRingRequest();
}

void DelayLine::start()
{
    Trunel::start();
    // Serves a length that was asked for while the module was stopped, so the first block need not
    // wait for an idle pass.
    if (!ring.valid() || requestedSamples.load(std::memory_order_acquire) != 0)
        serveRingRequest();
}

void DelayLine::stop()
{
    Trunel::stop();
    // Starts without samples and trades places with the ring, so the memory is released when this
    // variable goes out of scope, after the unlock.
    DelayRing old{DelayRing::NoSamples{}};
    takeLockWaiting();
    old.swap(ring);
    lock.unlock();
}

} // namespace zentor
