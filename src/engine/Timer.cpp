/*
 * Records the instance to drive and makes it the context.
 */
#include "engine/Timer.h"

#include "engine/TrunelInstance.h"

namespace zentor
{

void Timer::setInstance(TrunelInstance* target)
{
    instance = target;
    setContext(target);
}

} // namespace zentor
