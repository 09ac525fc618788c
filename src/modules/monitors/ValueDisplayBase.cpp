/*
 * Runs the terminal form of a value display from the clock: it joins on initialize, steps aside
 * around settings changes, and on each tick gathers its input before the derived class reads it.
 */
#include "modules/monitors/ValueDisplayBase.h"

namespace zentor
{

ValueDisplayBase::ValueDisplayBase(int terminalForm)
    : terminal(terminalForm == 1), clock(*this, ClockRegistration::List::PostBlock)
{
}

void ValueDisplayBase::initialize()
{
    if (terminal)
        clock.join(*this);
}

void ValueDisplayBase::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
}

void ValueDisplayBase::postDSPInfoChanged()
{
    if (terminal)
        clock.afterSettingsChange(*this);
}

void ValueDisplayBase::applyName(const std::string& name)
{
    assignName(name);
}

void ValueDisplayBase::tick(uint64_t samplePosition, bool)
{
    // Outside normal processing, or without a cable, the name keeps its last value.
    if (!terminal || getProcessingMode() != ProcessingModeProcess ||
        !isChannelConnected(ChannelDirectionInput, 0))
        return;
    gatherInputs(CycleStamp(samplePosition), true);
    showGathered();
}

} // namespace zentor
