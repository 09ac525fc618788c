#include "platform/threads/WorkerScheduling.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>

namespace zentor::platform {

namespace {

class PosixWorkerScheduling : public WorkerScheduling
{
public:
    ThreadScheduling current() override
    {
        ThreadScheduling result;
        sched_param parameter{};
        if (pthread_getschedparam(pthread_self(), &result.policy, &parameter) == 0)
            result.priority = parameter.sched_priority;
        return result;
    }

    int apply(const ThreadScheduling& scheduling) override
    {
        sched_param parameter{};
        parameter.sched_priority = scheduling.priority;
        return pthread_setschedparam(pthread_self(), scheduling.policy, &parameter);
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
