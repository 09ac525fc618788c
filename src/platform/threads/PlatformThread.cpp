#include "platform/threads/PlatformThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zentor::platform
{

uint32_t currentThreadId()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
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
