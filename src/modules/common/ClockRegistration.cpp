/*
 * Moves one listener between the own clock of a module's settings and the clock of its context.
 * join picks the place and undoes the other registration; own and instance record where the
 * listener sits, so repeating join under unchanged settings does not register it twice. A change
 * of settings is bracketed by beforeSettingsChange and afterSettingsChange, which calls join
 * again.
 */
#include "modules/common/ClockRegistration.h"

#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "model/module/Trunel.h"

namespace zentor
{

void ClockRegistration::addTo(Clock& clock)
{
    if (list == List::PreBlock)
        clock.addPreClockListener(&listener);
    else
        clock.addPostClockListener(&listener);
}

void ClockRegistration::removeFrom(Clock& clock)
{
    if (list == List::PreBlock)
        clock.removePreClockListener(&listener);
    else
        clock.removePostClockListener(&listener);
}

void ClockRegistration::addToInstance(Trunel& module)
{
    // Without a context nothing is registered and instance stays false, so a later join tries
    // again.
    TrunelContext* context = module.getContext();
    if (!context)
        return;
    if (list == List::PreBlock)
        context->addPreClockListener(&listener);
    else
        context->addPostClockListener(&listener);
    instance = true;
}

void ClockRegistration::removeFromInstance(Trunel& module)
{
    TrunelContext* context = module.getContext();
    if (instance && context)
    {
        if (list == List::PreBlock)
            context->removePreClockListener(&listener);
        else
            context->removePostClockListener(&listener);
    }
    // Cleared even without a context, so that a later join can register anew.
    instance = false;
}

void ClockRegistration::join(Trunel& module)
{
    const DSPInfo* dsp = module.getDSPInfo();
    if (dsp && dsp->ownClock)
    {
        if (own != dsp->ownClock)
        {
            if (own)
                removeFrom(*own);
            own = dsp->ownClock;
            addTo(*own);
        }
        removeFromInstance(module);
    }
    else if (!instance)
    {
        if (own)
            removeFrom(*own);
        own = nullptr;
        addToInstance(module);
    }
}

void ClockRegistration::beforeSettingsChange()
{
    if (own)
        removeFrom(*own);
    // With own null, the next join cannot mistake a new clock at the same address for the old one.
    // A registration on the instance's clock is left in place.
    own = nullptr;
}

void ClockRegistration::afterSettingsChange(Trunel& module)
{
    join(module);
}

void ClockRegistration::leave(Trunel& module)
{
    if (own)
        removeFrom(*own);
    own = nullptr;
    removeFromInstance(module);
}

} // namespace zentor
