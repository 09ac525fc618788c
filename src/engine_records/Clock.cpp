/*
 * Keeps two independent listener lists and hands each tick to one of them, with a flag that tells
 * the listener which list is calling. Null listeners are turned away before either list is
 * touched.
 */
#include "engine_records/Clock.h"

namespace zentor
{

Clock::Clock() : postClock("PostClock"), preClock("PreClock") {}

Clock::~Clock()
{
    // Both guards live to the end of the body, so the post-block lock is still held when the
    // pre-block lock is taken.
    ScopedLock holdPost(postClock.getLock());
    postClock.clear();
    ScopedLock holdPre(preClock.getLock());
    preClock.clear();
}

void Clock::addPreClockListener(ClockListener* listener)
{
    if (listener)
        preClock.append(listener);
}

void Clock::addPostClockListener(ClockListener* listener)
{
    if (listener)
        postClock.append(listener);
}

bool Clock::removePreClockListener(ClockListener* listener)
{
    return listener && preClock.removeFirst(listener);
}

bool Clock::removePostClockListener(ClockListener* listener)
{
    return listener && postClock.removeFirst(listener);
}

void Clock::firePreClock(uint64_t samplePosition)
{
    preClock.forEach([samplePosition](ClockListener* listener) { listener->tick(samplePosition, true); });
}

void Clock::firePostClock(uint64_t samplePosition)
{
    postClock.forEach([samplePosition](ClockListener* listener) { listener->tick(samplePosition, false); });
}

} // namespace zentor
