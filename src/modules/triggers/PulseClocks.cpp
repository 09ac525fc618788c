#include "modules/triggers/PulseClocks.h"

#include "engine/DSPInfo.h"
#include "model/Parameter.h"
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
    if (on)
        resetRequested.store(true);
    active.store(on);
}

void ResettableClock::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    if (!active.load())
    {
        std::fill_n(out, frames, 0.0f);
        return;
    }
    if (resetRequested.exchange(false))
        resetPending = true;
    const float* length = getSampleIn(InputLength);
    const float* reset = getSampleIn(InputReset);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = frame(length[i], reset[i]);
}

void ResettableClock::computeValues()
{
    float& out = outputValue(0);
    if (!active.load())
    {
        out = 0.0f;
        return;
    }
    if (resetRequested.exchange(false))
        resetPending = true;
    out = frame(getInputValue(InputLength), getInputValue(InputReset));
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

float TriggerClock::frame(float period, float reset)
{
    if (isTrigger(reset))
        resetPending = true;
    if (resetPending)
    {
        countdown = magnitudeCount(period);
        resetPending = false;
    }
    --countdown;
    if (countdown > 0)
        return 0.0f;
    countdown = magnitudeCount(period);
    return 1.0f;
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

float GateClock::frame(float length, float reset)
{
    if (isTrigger(reset))
        resetPending = true;
    if (resetPending)
    {
        remaining = isChannelConnected(ChannelDirectionInput, InputLength) ? magnitudeCount(length) : -1;
        resetPending = false;
    }
    --remaining;
    if (remaining >= 0)
        return 1.0f;
    remaining = -1;
    return 0.0f;
}

} // namespace zentor
