/*
 * Runs an object's run() on a detached POSIX thread that owns the object from then on: start()
 * passes the object to entry(), which sets the priority, calls run() and finish(), then deletes
 * it, so it must come from new.
 */
#include "foundation/ThreadDetached.h"

#include "foundation/Log.h"

#include <pthread.h>

namespace zentor
{

platform::ThreadPriority threadPriorityFromScale(uint32_t value)
{
    using P = platform::ThreadPriority;
    if (value <= 20)
        return P::Lowest;
    if (value <= 40)
        return P::BelowNormal;
    if (value <= 60)
        return P::Normal;
    if (value <= 80)
        return P::AboveNormal;
    if (value <= 100)
        return P::Highest;
    return P::Normal;
}

bool ThreadDetached::start()
{
    if (started)
        return false;
    // Set before the thread exists, because a quick run() may have deleted the object by the time
    // pthread_create returns; after that call only the failure path, where no thread was made,
    // touches members.
    started = true;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, &ThreadDetached::entry, this);
    pthread_attr_destroy(&attr);
    if (rc != 0)
    {
        started = false;
        logError("CreateThread failed");
        return false;
    }
    return true;
}

void* ThreadDetached::entry(void* object)
{
    auto* self = static_cast<ThreadDetached*>(object);
    self->threadId = platform::currentThreadId();
    if (!platform::setCurrentThreadPriority(threadPriorityFromScale(self->priority)))
        logError("SetThreadPriority failed");
    self->run();
    self->finish();
    delete self;
    return nullptr;
}

} // namespace zentor
