#pragma once
// The link thread takes the mixer's scheduling, which the device library
// reports in the Windows numbers: a thread priority (15 time-critical,
// 2 highest, the rest lower) and a process priority class (0x100 realtime,
// 0x80 high, 0x8000 above normal, 0x20 normal, 0x4000 below normal, 0x40
// idle, 0 unknown). Here they map to what Linux lets this user have:
// 15 to SCHED_FIFO at the top RLIMIT_RTPRIO allows, 2 to a lower SCHED_FIFO,
// anything else to SCHED_OTHER; a class to a nice value of the calling
// thread, no lower than RLIMIT_NICE allows. Tests install a fake system.

namespace zentor::hostlink
{

struct LinkScheduling
{
    int policy = 0; // SCHED_OTHER or SCHED_FIFO
    int priority = 0;
    bool operator==(const LinkScheduling& other) const
    {
        return policy == other.policy && priority == other.priority;
    }
};

// The facilities the mapping uses.
class LinkSchedulingSystem
{
public:
    virtual ~LinkSchedulingSystem() = default;
    // The highest SCHED_FIFO priority this process may take (RLIMIT_RTPRIO,
    // the policy's maximum when unlimited or privileged).
    virtual int realtimePriorityLimit() = 0;
    // The lowest nice value this process may take (from RLIMIT_NICE).
    virtual int lowestNice() = 0;
    // Apply to the calling thread: 0 or an error number.
    virtual int applyThread(const LinkScheduling& scheduling) = 0;
    virtual int applyNice(int niceValue) = 0;
};

LinkSchedulingSystem& systemLinkScheduling();

// The scheduling for a Windows thread priority, given the FIFO limit.
LinkScheduling schedulingForThreadPriority(int windowsPriority, int realtimeLimit);
// The nice value for a Windows priority class, given the lowest allowed;
// 0 for an unknown class.
int niceForPriorityClass(int priorityClass, int lowestNice);

} // namespace zentor::hostlink
