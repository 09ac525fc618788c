#pragma once
// Base of every thread object the system starts itself. The thread runs
// run(), then finish(), then deletes the object; nobody joins it. An owner
// that wants it to end tells it so through the subclass's own fields.

#include "platform/threads/PlatformThread.h"

#include <cstdint>

namespace zentor
{

// Maps the 0..100 priority scale: 0-20 lowest, 21-40 below normal,
// 41-60 normal, 61-80 above normal, 81-100 highest, above 100 normal.
platform::ThreadPriority threadPriorityFromScale(uint32_t value);

class ThreadDetached
{
public:
    ThreadDetached() = default;
    virtual ~ThreadDetached() = default;
    ThreadDetached(const ThreadDetached&) = delete;
    ThreadDetached& operator=(const ThreadDetached&) = delete;

    // Takes effect for a thread started afterwards.
    void setPriority(uint32_t value) { priority = value; }
    uint32_t getPriority() const { return priority; }

    // Starts the thread once; false (and "CreateThread failed" logged) on failure.
    bool start();
    bool isStarted() const { return started; }
    uint32_t getThreadId() const { return threadId; }

protected:
    // Called on the thread after run() returns, before the object is deleted.
    virtual void finish() {}
    virtual uint32_t run() = 0;

private:
    static void* entry(void* object);

    uint32_t priority = 0;
    bool started = false;
    uint32_t threadId = 0;
};

} // namespace zentor
