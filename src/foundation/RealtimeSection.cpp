/*
 * Keeps a per-thread depth of open sections and one process-wide watcher pointer, and passes a
 * note on to the watcher only while the calling thread's depth is not zero.
 */
#include "foundation/RealtimeSection.h"

#include <atomic>

namespace zentor
{

namespace
{
std::atomic<RealtimeWatcher*> installedWatcher{nullptr};
} // namespace

__thread int realtimeSectionDepth = 0;
__thread unsigned realtimeSectionCount = 0;

void setRealtimeWatcher(RealtimeWatcher* watcher)
{
    // Pairs with the acquire loads below, so a thread that sees the watcher also sees it
    // constructed.
    installedWatcher.store(watcher, std::memory_order_release);
}

bool isInsideRealtimeSection()
{
    return realtimeSectionDepth > 0;
}

void noteBlockingLock(const char* kind, const std::string& name)
{
    if (realtimeSectionDepth == 0)
        return;
    if (RealtimeWatcher* watcher = installedWatcher.load(std::memory_order_acquire))
        watcher->blockingLock(kind, name);
}

void noteForbiddenCall(const char* call)
{
    if (realtimeSectionDepth == 0)
        return;
    if (RealtimeWatcher* watcher = installedWatcher.load(std::memory_order_acquire))
        watcher->forbiddenCall(call);
}

RealtimeSection::RealtimeSection()
{
    ++realtimeSectionDepth;
    ++realtimeSectionCount;
}

RealtimeSection::~RealtimeSection()
{
    // Only the depth drops: a nested section leaves the thread marked until the outermost one
    // ends.
    --realtimeSectionDepth;
}

} // namespace zentor
