/*
 * Turns presses, processing starts, loads and bar lines into one pending sample position, which
 * process or computeValues consumes as a single pulse. The pressed flag records whether a press
 * was behind it, and fired uses that to choose how to treat the button. The pre-block registration
 * is joined in initialize, told of settings changes on both sides, and left in the destructor.
 */
#include "modules/triggers/Trigger.h"

#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"

#include <algorithm>

namespace zentor
{

Trigger::Trigger() : clock(*this, ClockRegistration::List::PreBlock)
{
    setTypeName("Trigger");
    setName("Trigger");
    addAudioOutputs(1);
    addChoice(ParameterTriggerAt, "Trigger at",
              {"Manual only", "Start of Processing", "Start of each measure", "At Load"})
        .mirror(mode);
    addToggle(ParameterSendTrigger, "Send Trigger").control(GuiType::Button).parameter().setStrictBool(true);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync | TrunelFlags::OneSampleBlock);
}

Trigger::~Trigger()
{
    clock.leave(*this);
}

void Trigger::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == ParameterSendTrigger)
    {
        bool on = false;
        if (Parameter* button = getParameter(ParameterSendTrigger))
            button->getValue(on);
        // Only the change to on arms a pulse, so setting the button back to off after a pulse arms
        // nothing.
        if (on)
        {
            // The flag first: a block that sees the position sees the press.
            pressed.store(true);
            pending.store(0);
        }
    }
}

void Trigger::nameChannels()
{
    nameOutput(0, "Trigger Output");
}

void Trigger::initialize()
{
    clock.join(*this);
}

void Trigger::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
}

void Trigger::postDSPInfoChanged()
{
    clock.afterSettingsChange(*this);
}

void Trigger::start()
{
    Trunel::start();
    if (mode.load() == StartOfProcessing)
        pending.store(0);
}

void Trigger::postLoad()
{
    Trunel::postLoad();
    if (mode.load() == AtLoad)
        pending.store(0);
}

void Trigger::fired()
{
    Parameter* button = getParameter(ParameterSendTrigger);
    if (!button)
        return;
    // The exchange uses up the press, so a later automatic pulse takes the path below, where the
    // button is on while its update is sent.
    if (pressed.exchange(false))
    {
        setParameterBool(button, false);
        return;
    }
    setParameterBool(button, true);
    fireParameterUpdate(button, false);
    setParameterBool(button, false);
}

void Trigger::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    // The bar is looked up per block and taken only if it falls inside it: with 512 frames, a
    // distance of 100 arms sample 100, while 512 is left for the next block. The test for a
    // negative distance must precede the unsigned cast.
    if (mode.load(std::memory_order_relaxed) == StartOfEachMeasure && getSource())
    {
        const TimePosition* transport = SyncListener::getPosition();
        if (transport && transport->playing && transport->samplesToNextBar >= 0 &&
            uint32_t(transport->samplesToNextBar) < frames)
            pending.store(transport->samplesToNextBar);
    }
    // The output is otherwise left untouched, so last block's pulse must be wiped once. This has
    // to come before the new pulse is written, or it would erase it.
    if (clearNeeded)
    {
        std::fill_n(out, frames, 0.0f);
        clearNeeded = false;
    }
    int32_t at = pending.load();
    if (at < 0)
        return;
    // A press that comes meanwhile stays pending for the next block.
    pending.compare_exchange_strong(at, -1);
    out[std::min<uint32_t>(uint32_t(at), frames - 1)] = 1.0f;
    clearNeeded = true;
    fired();
}

void Trigger::computeValues()
{
    outputValue(0) = 0.0f;
    // Each call stands for one sample, so a position of 2 gives 0.0, 0.0, then 1.0. The exchange
    // fails if a new position was stored meanwhile, which then stays in place instead of being
    // overwritten by the countdown.
    int32_t at = pending.load();
    if (at > 0)
        pending.compare_exchange_strong(at, at - 1);
    else if (at == 0 && pending.compare_exchange_strong(at, -1))
    {
        outputValue(0) = 1.0f;
        fired();
    }
}

void Trigger::tick(uint64_t, bool)
{
    if (!pressed.load() || isChannelConnected(ChannelDirectionOutput, 0))
        return;
    // Dropping the position as well keeps an old press from firing once a cable is plugged in.
    pending.store(-1);
    if (Parameter* button = getParameter(ParameterSendTrigger))
        setParameterBool(button, false);
    pressed.store(false);
}

} // namespace zentor
