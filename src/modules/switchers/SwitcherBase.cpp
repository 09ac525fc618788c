/*
 * Holds the selection shared by the switchers and keeps the choice parameter and the mode buttons
 * in step with it. A request from a parameter goes to process through an atomic and is published
 * at once; a change made by process comes back as a posted command, which handleCommand turns into
 * the same publication.
 */
#include "modules/switchers/SwitcherBase.h"

#include "model/parameters/Parameter.h"

#include <algorithm>

namespace zentor
{

SwitcherBase::SwitcherBase(int32_t outputCount) : outputs(outputCount > 0 ? outputCount : 1) {}

int32_t SwitcherBase::bounded(int32_t index) const
{
    return std::min(std::max(index, 0), outputs - 1);
}

int32_t SwitcherBase::activeOutput() const
{
    int value = 0;
    if (Parameter* active = getParameter(0))
        active->getValue(value);
    return bounded(value);
}

void SwitcherBase::requestSelection(int32_t k)
{
    requestedSelection.store(k, std::memory_order_release);
    publishSelection(k);
}

void SwitcherBase::takeModeButton(int32_t id, Parameter* parameter)
{
    // Starts at 1 so that a missing parameter does not switch; only a mode of 0 selects its
    // output.
    int value = 1;
    if (parameter)
        parameter->getValue(value);
    if (value == 0)
        requestSelection(id - 1);
}

void SwitcherBase::publishSelection(int32_t index)
{
    const int32_t k = bounded(index);
    Parameter* active = getParameter(0);
    setParameterInt(active, k);
    fireParameterUpdate(active, false);
    for (int32_t i = 0; i < outputs; ++i)
    {
        if (i == k)
            continue;
        Parameter* mode = getParameter(i + 1);
        setParameterInt(mode, 1);
        fireParameterUpdate(mode, false);
    }
    Parameter* mode = getParameter(k + 1);
    setParameterInt(mode, 0);
    fireParameterUpdate(mode, false);
}

bool SwitcherBase::handleCommand(const std::string& command, const std::string& argument)
{
    if (command == kPublishCommand)
    {
        // Reset before the selection is read, so a change arriving during publication can post a
        // new command. Until then requestPublication posts no second one.
        publicationPosted.store(false, std::memory_order_release);
        publishSelection(publishedSelection.load(std::memory_order_relaxed));
        return true;
    }
    return Trunel::handleCommand(command, argument);
}

void SwitcherBase::requestPublication()
{
    if (!publicationPosted.exchange(true, std::memory_order_acq_rel))
        postCommand(kPublishCommand, "");
}

} // namespace zentor
