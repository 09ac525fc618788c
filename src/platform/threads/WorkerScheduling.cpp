/*
 * Reads and sets scheduling for whichever thread makes the call, through pthreads for policy and
 * priority and through the thread id for the nice value. What current() returns on one thread can
 * be handed to apply() on another. The one shared object holds no state of its own, and the
 * pro-audio calls just answer ENOTSUP.
 */
#include "platform/threads/WorkerScheduling.h"

#include "platform/threads/PlatformThread.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace zentor::platform
{

namespace
{

class PosixWorkerScheduling : public WorkerScheduling
{
public:
    ThreadScheduling current() override
    {
        ThreadScheduling result;
        sched_param parameter{};
        if (pthread_getschedparam(pthread_self(), &result.policy, &parameter) == 0)
            result.priority = parameter.sched_priority;
        // A nice value of -1 is legitimate and is also getpriority's failure result, so only
        // errno, cleared beforehand, tells them apart. On failure the default 0 stays.
        errno = 0;
        const int niceValue = getpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()));
        if (errno == 0)
            result.niceValue = niceValue;
        return result;
    }

    int apply(const ThreadScheduling& scheduling) override
    {
        sched_param parameter{};
        parameter.sched_priority = scheduling.priority;
        const int error = pthread_setschedparam(pthread_self(), scheduling.policy, &parameter);
        if (error != 0)
            return error;
        // The real-time policies are ordered by priority alone, so the nice value is left
        // untouched for them.
        if (scheduling.policy == SCHED_FIFO || scheduling.policy == SCHED_RR)
            return 0;
        // On Linux a nice value set on a thread id applies to that thread only.
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()), scheduling.niceValue) != 0)
            return errno;
        return 0;
    }

    bool hasProAudioClass() override { return true; }
    int joinProAudioClass(void**, uint32_t*) override { return ENOTSUP; }
    int setProAudioPriorityNormal(void*) override { return ENOTSUP; }
    int leaveProAudioClass(void*) override { return ENOTSUP; }
};

} // namespace

WorkerScheduling& systemWorkerScheduling()
{
    static PosixWorkerScheduling scheduling;
    return scheduling;
}

} // namespace zentor::platform
