#pragma once
// Marks the stretches of a thread that must stay real-time safe: a device
// callback, a timer cycle, a worker pass. The drivers open a RealtimeSection
// around that work (a thread-local count); code that could wait asks
// isInsideRealtimeSection() and takes a path that does not. The locks report
// a blocking wait taken inside a section to the watcher, a test's real-time
// guard; without one that report is a test of one pointer.

#include <string>

namespace zentor
{

class RealtimeWatcher
{
public:
    virtual ~RealtimeWatcher() = default;
    // On the marked thread, inside a section: a blocking lock of the named
    // kind and lock is about to be taken. Must not allocate or lock.
    virtual void blockingLock(const char* kind, const std::string& name) = 0;
};

// Installs the watcher, or removes it with null.
void setRealtimeWatcher(RealtimeWatcher* watcher);
bool isInsideRealtimeSection();
// The locks call this before a wait that can block.
void noteBlockingLock(const char* kind, const std::string& name);

class RealtimeSection
{
public:
    RealtimeSection();
    ~RealtimeSection();
    RealtimeSection(const RealtimeSection&) = delete;
    RealtimeSection& operator=(const RealtimeSection&) = delete;
};

} // namespace zentor
