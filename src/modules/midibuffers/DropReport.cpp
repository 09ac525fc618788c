/*
 * Sums the watched counters on each idle call and logs only the growth since the last report,
 * while attached remembers which context to leave.
 */
#include "modules/midibuffers/DropReport.h"

#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"

namespace zentor
{

void DropReport::attach(TrunelContext* context)
{
    // A second attach is ignored until detach, so the listener is not added twice.
    if (attached || !context)
        return;
    context->addNonGuiIdleListener(this);
    attached = context;
}

void DropReport::detach()
{
    if (attached)
        attached->removeNonGuiIdleListener(this);
    attached = nullptr;
}

uint64_t DropReport::total() const
{
    uint64_t sum = 0;
    for (const std::atomic<uint64_t>* counter : counters)
        sum += counter->load(std::memory_order_relaxed);
    return sum;
}

void DropReport::onIdle()
{
    const uint64_t now = total();
    if (now <= reported)
        return;
    logErrorLine() << name << ": " << (now - reported) << " MIDI events dropped, no room left";
    reported = now;
}

} // namespace zentor
