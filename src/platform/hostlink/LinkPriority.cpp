#include "platform/hostlink/LinkPriority.h"

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zentor::hostlink
{

namespace
{

constexpr int kTimeCritical = 15;
constexpr int kHighest = 2;

class PosixLinkScheduling : public LinkSchedulingSystem
{
public:
    int realtimePriorityLimit() override
    {
        const int maximum = sched_get_priority_max(SCHED_FIFO);
        rlimit limit{};
        if (geteuid() == 0 || getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return maximum;
        return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(maximum)));
    }

    int lowestNice() override
    {
        rlimit limit{};
        if (geteuid() == 0 || getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return -20;
        // The ceiling of the nice value is 20 - rlim_cur; without a limit the
        // thread may only raise its own value.
        return std::clamp(20 - static_cast<int>(limit.rlim_cur), -20, 0);
    }

    int applyThread(const LinkScheduling& scheduling) override
    {
        sched_param parameter{};
        parameter.sched_priority = scheduling.priority;
        return pthread_setschedparam(pthread_self(), scheduling.policy, &parameter);
    }

    int applyNice(int niceValue) override
    {
        const auto thread = static_cast<id_t>(syscall(SYS_gettid));
        return setpriority(PRIO_PROCESS, thread, niceValue) == 0 ? 0 : errno;
    }
};

} // namespace

LinkSchedulingSystem& systemLinkScheduling()
{
    static PosixLinkScheduling system;
    return system;
}

LinkScheduling schedulingForThreadPriority(int windowsPriority, int realtimeLimit)
{
    const int top = std::max(realtimeLimit, 1);
    if (windowsPriority == kTimeCritical)
        return {SCHED_FIFO, top};
    if (windowsPriority == kHighest)
        return {SCHED_FIFO, std::max(top / 2, 1)};
    return {SCHED_OTHER, 0};
}

int niceForPriorityClass(int priorityClass, int lowestNice)
{
    int wanted = 0;
    switch (priorityClass)
    {
    case 0x100: // realtime: treated as high
    case 0x80:
        wanted = -10;
        break;
    case 0x8000:
        wanted = -5;
        break;
    case 0x4000:
        wanted = 5;
        break;
    case 0x40:
        wanted = 19;
        break;
    default:
        wanted = 0;
        break;
    }
    return std::max(wanted, lowestNice);
}

} // namespace zentor::hostlink
