/*
 * Two sample-counting clocks on a shared base: one emits single-sample pulses at a period, the
 * other opens a gate for a length after a reset. Activation, stop and the reset input all end in
 * resetPending, which the next processed frame uses up by reloading the counter. Each pass must
 * call beginPass first, as it tells whether the clock runs and collects the activation's request.
 * Counters live in members, so a period or gate can span blocks.
 */
#include "modules/triggers/PulseClocks.h"

#include "engine_records/DSPInfo.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "modules/triggers/SampleCounts.h"

#include <algorithm>

namespace zentor
{

ResettableClock::ResettableClock(const char* typeName)
{
    setTypeName(typeName);
    addAudioInputs(2);
    addAudioOutputs(1);
    addToggle(ParameterActivate, "Activate");
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void ResettableClock::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != BuiltinParameter::ChannelsCreated && id != ParameterActivate)
        return;
    bool on = false;
    if (Parameter* activate = getParameter(ParameterActivate))
        activate->getValue(on);
    // Any update that finds the toggle on asks for a reset, even if the clock was already active.
    if (on)
        resetRequested.store(true);
    active.store(on);
}

bool ResettableClock::beginPass()
{
    if (!active.load(std::memory_order_relaxed))
        return false;
    // The plain load spares idle passes the exchange, and the exchange clears the flag so that one
    // request gives one reset. An inactive clock returns earlier and leaves the request waiting.
    if (resetRequested.load(std::memory_order_relaxed) && resetRequested.exchange(false))
        resetPending = true;
    return true;
}

void ResettableClock::stop()
{
    Trunel::stop();
    resetPending = true;
}

TriggerClock::TriggerClock() : ResettableClock("TriggerClock")
{
    setName("TriggerClock");
}

void TriggerClock::nameChannels()
{
    nameInput(InputLength, "# of samples between triggers");
    nameInput(InputReset, "Reset Clock");
    nameOutput(0, "Trigger Output");
}

namespace
{
// One sample of the trigger clock's countdown.
inline float countdownFrame(int64_t& countdown, bool& pending, float period, float reset)
{
    if (isTriggerExactlyOne(reset))
        pending = true;
    if (pending)
    {
        countdown = magnitudeCount(period);
        pending = false;
    }
    // With a count of 4 after a reset, three frames give 0 and the fourth gives 1, then the count
    // reloads. A count of 0 or 1 pulses on every frame.
    if (--countdown > 0)
        return 0.0f;
    countdown = magnitudeCount(period);
    return 1.0f;
}
} // namespace

void TriggerClock::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    if (!beginPass())
    {
        std::fill_n(out, frames, 0.0f);
        return;
    }
    const float* period = getSampleIn(InputLength);
    const float* reset = getSampleIn(InputReset);
    // An unconnected reset reads the settings' silent block.
    const bool resettable = reset != getDSPInfo()->silentBlock;
    int64_t count = countdown;
    bool pending = resetPending;
    uint32_t i = 0;
    while (i < frames)
    {
        // The frames before the next pulse are zeros while nothing resets:
        // the period is read only at a reload.
        uint32_t quiet = pending || count <= 1 ? 0 : uint32_t(std::min<int64_t>(count - 1, frames - i));
        // A reset inside the run cuts it short just before that frame, so countdownFrame sees the
        // trigger itself and reloads there.
        if (resettable)
            for (uint32_t k = 0; k < quiet; ++k)
                if (isTriggerExactlyOne(reset[i + k]))
                {
                    quiet = k;
                    break;
                }
        std::fill_n(out + i, quiet, 0.0f);
        count -= quiet;
        i += quiet;
        if (i < frames)
        {
            out[i] = countdownFrame(count, pending, period[i], reset[i]);
            ++i;
        }
    }
    countdown = count;
    resetPending = pending;
}

void TriggerClock::computeValues()
{
    outputValue(0) = beginPass() ? countdownFrame(countdown, resetPending, getInputValue(InputLength),
                                                  getInputValue(InputReset))
                                 : 0.0f;
}

GateClock::GateClock() : ResettableClock("GateClock")
{
    setName("GateClock");
}

void GateClock::nameChannels()
{
    nameInput(InputLength, "# of samples for the gate to be active");
    nameInput(InputReset, "Reset Clock");
    nameOutput(0, "Gate Output");
}

void GateClock::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    if (!beginPass())
    {
        std::fill_n(out, frames, 0.0f);
        return;
    }
    const float* length = getSampleIn(InputLength);
    const float* reset = getSampleIn(InputReset);
    const bool linked = isChannelConnected(ChannelDirectionInput, InputLength);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = frame(length[i], reset[i], linked);
}

void GateClock::computeValues()
{
    outputValue(0) = beginPass() ? frame(getInputValue(InputLength), getInputValue(InputReset),
                                         isChannelConnected(ChannelDirectionInput, InputLength))
                                 : 0.0f;
}

// The length is read only at a reset: 3 counts down through 2, 1 and 0, giving three frames of 1
// before the gate closes. A reset while the gate is open starts the length afresh. With no length
// connected, -1 keeps the gate shut.
inline float GateClock::frame(float length, float reset, bool lengthLinked)
{
    if (isTriggerExactlyOne(reset))
        resetPending = true;
    if (resetPending)
    {
        remaining = lengthLinked ? magnitudeCount(length) : -1;
        resetPending = false;
    }
    --remaining;
    if (remaining >= 0)
        return 1.0f;
    // Pinned at -1 so that a closed gate does not count down without end.
    remaining = -1;
    return 0.0f;
}

} // namespace zentor
