#include "foundation/RealtimeSection.h"

#include <atomic>

namespace zentor
{

namespace
{
std::atomic<RealtimeWatcher*> installedWatcher{nullptr};
thread_local int sectionDepth = 0;
} // namespace

void setRealtimeWatcher(RealtimeWatcher* watcher)
{
    installedWatcher.store(watcher, std::memory_order_release);
}

bool isInsideRealtimeSection()
{
    return sectionDepth > 0;
}

void noteBlockingLock(const char* kind, const std::string& name)
{
    if (sectionDepth == 0)
        return;
    if (RealtimeWatcher* watcher = installedWatcher.load(std::memory_order_acquire))
        watcher->blockingLock(kind, name);
}

void noteForbiddenCall(const char* call)
{
    if (sectionDepth == 0)
        return;
    if (RealtimeWatcher* watcher = installedWatcher.load(std::memory_order_acquire))
        watcher->forbiddenCall(call);
}

RealtimeSection::RealtimeSection()
{
    ++sectionDepth;
}

RealtimeSection::~RealtimeSection()
{
    --sectionDepth;
}

} // namespace zentor
