#pragma once
// Operating-system thread services: identifiers, priorities, yielding.

#include <cstdint>

namespace zentor::platform
{

// The kernel's identifier of the calling thread (gettid).
uint32_t currentThreadId();

// The five thread priorities of the system's own 0..100 scale.
enum class ThreadPriority
{
    Lowest,
    BelowNormal,
    Normal,
    AboveNormal,
    Highest
};

// Sets the calling thread's priority (a nice value for ordinary threads).
// Returns false when the system refuses, e.g. a raise without the right to.
bool setCurrentThreadPriority(ThreadPriority priority);

} // namespace zentor::platform
