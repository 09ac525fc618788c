#pragma once
// Marks the stretches of a thread that must stay real-time safe: a device
// callback, a timer cycle, a worker pass. The drivers open a RealtimeSection
// around that work (a thread-local count); code that could wait asks
// isInsideRealtimeSection() and takes a path that does not. The locks report
// a blocking wait taken inside a section to the watcher, a test's real-time
// guard; without one that report is a test of one pointer. So does the log
// for a line written inside a section.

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
    // On the marked thread, inside a section: a call that must not happen
    // there (a log line written) is about to be made. The same rules.
    virtual void forbiddenCall(const char* call) { (void)call; }
};

// Installs the watcher, or removes it with null.
void setRealtimeWatcher(RealtimeWatcher* watcher);
bool isInsideRealtimeSection();
// The calling thread's depth of sections, for the tests' guard, which reads
// it from inside the C library's calls before a checker's thread state is
// set up. Written only by RealtimeSection and RealtimeSectionPause.
extern __thread int realtimeSectionDepth;
// The sections the calling thread has opened, for the same guard.
extern __thread unsigned realtimeSectionCount;
// The locks call this before a wait that can block.
void noteBlockingLock(const char* kind, const std::string& name);
// Code that must not run inside a section (the log's writer) calls this.
void noteForbiddenCall(const char* call);

class RealtimeSection
{
public:
    RealtimeSection();
    ~RealtimeSection();
    RealtimeSection(const RealtimeSection&) = delete;
    RealtimeSection& operator=(const RealtimeSection&) = delete;
};

// Inside a section, a stretch whose blocking work is the design: the
// offline pass writes its recordings directly, since no device waits for
// it. The thread counts as outside any section while it lives.
class RealtimeSectionPause
{
public:
    RealtimeSectionPause() : depth(realtimeSectionDepth) { realtimeSectionDepth = 0; }
    ~RealtimeSectionPause() { realtimeSectionDepth = depth; }
    RealtimeSectionPause(const RealtimeSectionPause&) = delete;
    RealtimeSectionPause& operator=(const RealtimeSectionPause&) = delete;

private:
    const int depth;
};

} // namespace zentor
