#pragma once
// How the DSP worker threads take the scheduling of the thread that drives
// processing: read the caller's policy and priority, apply them to the
// calling thread, and the stand-in for joining a pro-audio scheduling class
// when that is refused. Linux has no such class: joining it always fails,
// so a refused priority is only logged. Tests install a fake.

#include <cstdint>

namespace zentor::platform
{

struct ThreadScheduling
{
    int policy = 0; // SCHED_OTHER, SCHED_FIFO, SCHED_RR ...
    int priority = 0;
    int niceValue = 0; // what orders the threads of the time-sharing policies
};

class WorkerScheduling
{
public:
    virtual ~WorkerScheduling() = default;

    // The calling thread's policy, priority and nice value.
    virtual ThreadScheduling current() = 0;
    // Applies them to the calling thread (the nice value under a
    // time-sharing policy): 0, or the system's error number.
    virtual int apply(const ThreadScheduling& scheduling) = 0;

    // False when the system offers no scheduling class at all.
    virtual bool hasProAudioClass() = 0;
    // Joins the "Pro Audio" class: 0 and the handle and task index, or an
    // error number.
    virtual int joinProAudioClass(void** handle, uint32_t* taskIndex) = 0;
    // The thread's priority inside the class to normal: 0 or an error number.
    virtual int setProAudioPriorityNormal(void* handle) = 0;
    virtual int leaveProAudioClass(void* handle) = 0;
};

// pthreads; the pro-audio class reports "not supported".
WorkerScheduling& systemWorkerScheduling();

} // namespace zentor::platform
