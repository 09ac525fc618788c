#include "platform/threads/PlatformThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zentor::platform
{

namespace
{

// Each thread asks the kernel once; a forked child asks again.
thread_local uint32_t cachedThreadId = 0;

void forgetThreadIdInChild()
{
    cachedThreadId = 0;
}

[[maybe_unused]] const int forkHandlerRegistered = ::pthread_atfork(nullptr, nullptr, forgetThreadIdInChild);

} // namespace

uint32_t currentThreadId()
{
    if (cachedThreadId == 0)
        cachedThreadId = static_cast<uint32_t>(::syscall(SYS_gettid));
    return cachedThreadId;
}

bool setCurrentThreadPriority(ThreadPriority priority)
{
    int niceValue = 0;
    switch (priority)
    {
    case ThreadPriority::Lowest:
        niceValue = 10;
        break;
    case ThreadPriority::BelowNormal:
        niceValue = 5;
        break;
    case ThreadPriority::Normal:
        niceValue = 0;
        break;
    case ThreadPriority::AboveNormal:
        niceValue = -5;
        break;
    case ThreadPriority::Highest:
        niceValue = -10;
        break;
    }
    // On Linux a nice value set on a thread id applies to that thread only.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()), niceValue) == 0;
}

} // namespace zentor::platform
