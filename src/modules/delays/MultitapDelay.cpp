/*
 * Writes one input into a power-of-two ring and reads it back at four delays. The ring is written
 * downwards, so a sample d steps old lies d places above the write position. Size changes and
 * deferred clears travel through two atomic flags: parameterUpdate, oscCallback or process raises
 * them and onIdle carries them out. The pointer, size, mask and write position are touched under
 * the lock, and process gives a silent block instead of waiting for it.
 */
#include "modules/delays/MultitapDelay.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "foundation/Time.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "modules/common/DelayRing.h"
#include "modules/delays/DelayInterpolation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zentor
{

namespace
{

constexpr char kSizeMethod[] = "delay_size_set";
constexpr char kClearMethod[] = "delay_clear";
constexpr int32_t kSmallestSize = 1;
constexpr int32_t kLargestSize = 120000;

} // namespace

MultitapDelay::MultitapDelay()
{
    setTypeName("Multi-tap Delay");
    // One audio input, four tap delays and the clear trigger, in the order of the Inputs enum.
    addAudioInputs(6);
    addAudioOutputs(kTaps);
    addNumber(ParameterSize, "Size in ms")
        .range(kSmallestSize, kLargestSize)
        .step(0.01)
        .decimals(0)
        .defaultValue(5000.0)
        .control(GuiType::Textbox)
        .parameter()
        .setExposed(false);
    addChoice(
        ParameterInterpolation, "Interpolation",
        std::vector<std::string>(std::begin(kDelayInterpolationNames), std::end(kDelayInterpolationNames)))
        .defaultValue(DelayLinear)
        .mirrorInRange(interpolation);
    addToggle(ParameterImmediateClearing, "Immediate buffer clearing").mirror(immediateClearing);
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::RandomizeMutate);
}

MultitapDelay::~MultitapDelay()
{
    // Leaving the idle pass comes before freeing, since onIdle may clear or swap this same buffer.
    idle.leave();
    DelayRing::freeSamples(buffer);
}

void MultitapDelay::initialize()
{
    idle.join(*this);
}

void MultitapDelay::nameChannels()
{
    nameInput(InputAudio, "Audio Input");
    for (int j = 0; j < kTaps; ++j)
    {
        nameInput(InputFirstTap + j, "Delay for Tap " + std::to_string(j + 1) + " in samples");
        nameOutput(j, "Tap " + std::to_string(j + 1) + " Output");
    }
    nameInput(InputClear, "Clear Contents Trigger");
}

void MultitapDelay::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // Only a flag is raised here, as a resize allocates and waits for the lock. settingBack keeps
    // the value that resizeBuffer puts back from asking for another resize.
    if (id == ParameterSize && !settingBack)
        resizePending.store(true, std::memory_order_release);
    if (id == BuiltinParameter::ChannelsCreated)
        resizeBuffer();
}

// The size is kept in milliseconds, so a new sample rate needs a new sample count.
void MultitapDelay::postDSPInfoChanged()
{
    resizeBuffer();
}

// Sleeps between tries, where DelayLock::lock only yields. The caller has to unlock.
void MultitapDelay::takeLockWaiting()
{
    while (!lock.tryLock())
        sleepMs(10);
}

void MultitapDelay::resizeBuffer()
{
    Parameter* sizeParameter = getParameter(ParameterSize);
    int32_t s = 0;
    if (sizeParameter)
        sizeParameter->getValue(s);
    const DSPInfo* dsp = getDSPInfo();
    if (s < kSmallestSize || s > kLargestSize || !dsp)
    {
        // Set back without a resize of its own: the buffer stays as it is.
        settingBack = true;
        setParameterFloat(sizeParameter, float(acceptedSize));
        fireParameterUpdate(sizeParameter, true);
        settingBack = false;
        return;
    }
    const uint64_t samples = uint64_t(s) * dsp->sampleRateInt / 1000;
    // The smallest power of two above the sample count, so that a mask can wrap the indexes: 5000
    // ms at 48000 Hz is 240000 samples and gives 262144.
    uint64_t fresh = 1;
    while (fresh <= samples)
        fresh <<= 1;
    // Allocated before the lock is taken, and the old memory is freed after its release, so the
    // lock is held for the swap alone.
    float* samplesMemory = DelayRing::allocateSamples(fresh);
    if (!samplesMemory)
    {
        // Repeated attempts at the same size log once; another refused size or a success in
        // between makes the next refusal log again.
        if (refusedSize != fresh)
            logErrorLine() << "Multi-tap Delay: no memory for a buffer of " << fresh << " samples";
        refusedSize = fresh;
        return;
    }
    refusedSize = 0;
    takeLockWaiting();
    float* old = buffer;
    buffer = samplesMemory;
    size = fresh;
    mask = fresh - 1;
    // Starts at the top index because process writes downwards.
    writePosition = int64_t(mask);
    acceptedSize = s;
    lock.unlock();
    DelayRing::freeSamples(old);
}

void MultitapDelay::clearBuffer()
{
    takeLockWaiting();
    if (buffer)
        std::memset(buffer, 0, size_t(size) * sizeof(float));
    lock.unlock();
}

void MultitapDelay::onIdle()
{
    // A resize goes first and leaves a pending clear for the next pass. The clear flag falls after
    // the memory is zeroed, so the taps stay silent until then.
    if (resizePending.exchange(false, std::memory_order_acq_rel))
        resizeBuffer();
    else if (clearPending.load(std::memory_order_acquire))
    {
        clearBuffer();
        clearPending.store(false, std::memory_order_release);
    }
}

void MultitapDelay::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* outs[kTaps];
    for (int j = 0; j < kTaps; ++j)
        outs[j] = getSampleOut(j);
    // Without the lock nothing is written either and the write position stands still, so this
    // block's input is missing from the ring.
    if (!lock.tryLock())
    {
        for (float* out : outs)
            std::fill_n(out, frames, 0.0f);
        return;
    }
    if (!buffer)
    {
        for (float* out : outs)
            std::fill_n(out, frames, 0.0f);
        lock.unlock();
        return;
    }
    const int32_t kind = interpolation.load(std::memory_order_acquire);
    const bool immediate = immediateClearing.load(std::memory_order_acquire);
    // b may reach size + g; D below size + g + 1 keeps it there.
    const float longest = float(size + uint64_t(delayInterpolationReach(kind)) + 1);
    const float* audio = getSampleIn(InputAudio);
    const float* trigger = getSampleIn(InputClear);
    const float* delays[kTaps];
    for (int j = 0; j < kTaps; ++j)
        delays[j] = getSampleIn(InputFirstTap + j);

    for (uint32_t i = 0; i < frames; ++i)
    {
        const int64_t w = writePosition;
        // Comes before the write, so the sample that arrives with an immediate clear is kept.
        if (isTriggerOneOrNaN(trigger[i]))
        {
            if (immediate)
                std::memset(buffer, 0, size_t(size) * sizeof(float));
            else
                clearPending.store(true, std::memory_order_release);
        }
        buffer[w] = audio[i];
        // The unsigned wrap takes position 0 to the highest index: with mask 63, 0 is followed by
        // 63.
        writePosition = int64_t(uint64_t(w - 1) & mask);
        // Read again for each sample, because the trigger above may have raised it within this
        // block.
        const bool silent = clearPending.load(std::memory_order_relaxed);
        for (int j = 0; j < kTaps; ++j)
        {
            const float d = delays[j][i];
            float value = 0.0f;
            // Both comparisons are false for NaN, which keeps it out of the integer cast below,
            // where it would be undefined.
            if (!silent && d > -1.0f && d < longest)
            {
                const int64_t b = int64_t(d);
                const float x = d - float(b);
                // Reads around b whole samples back, with x as the fraction: for size 64, w = 62
                // and d = 3.25, b is 3, x is 0.25 and k = 0 reads index 65 & 63 = 1.
                value = interpolateDelay(kind, x, [&](int k) { return buffer[uint64_t(w + b + k) & mask]; });
            }
            outs[j][i] = value;
        }
    }
    lock.unlock();
}

void MultitapDelay::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kSizeMethod);
    methods.push_back(kClearMethod);
}

bool MultitapDelay::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (method == kSizeMethod)
    {
        help = "Set the delay line size in milliseconds :\n[float|int]";
        return true;
    }
    if (method == kClearMethod)
    {
        help = "Clear the delay line contents";
        return true;
    }
    return Trunel::getOSCMethodDescription(method, help);
}

void MultitapDelay::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    const std::string method = oscMethodName(address);
    if (method == kSizeMethod)
    {
        if (arguments.empty())
            return;
        Parameter* sizeParameter = getParameter(ParameterSize);
        const OSCArgument& value = arguments[0];
        if (value.kind == OSCArgument::Int32)
            setParameterInt(sizeParameter, value.intValue);
        else if (value.kind == OSCArgument::Float)
            setParameterFloat(sizeParameter, value.floatValue);
        else
            return;
        // The value is not range-checked here; resizeBuffer does that when the resize is carried
        // out.
        fireParameterUpdate(sizeParameter, true);
        return;
    }
    if (method == kClearMethod)
    {
        // The immediate form waits for the lock on the calling thread, the other leaves the work
        // to onIdle. Unlike the size method, this one goes on to the base class.
        if (immediateClearing.load(std::memory_order_acquire))
            clearBuffer();
        else
            clearPending.store(true, std::memory_order_release);
    }
    Trunel::oscCallback(address, arguments);
}

} // namespace zentor
