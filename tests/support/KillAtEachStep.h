#pragma once
// A save killed at every point: the save runs in child processes traced
// with ptrace, and the n-th child is killed when it enters its n-th system
// call that creates, writes, syncs, closes, renames or removes a file, for
// n = 1, 2, ... until a child finishes on its own. Every file operation of
// the save is so a place where one child died.

#include <functional>

namespace zentor::test
{

// Before each child, prepare() runs in this process; in the child, save()
// runs and the child ends with _exit(0); after a child that was killed,
// inspect() runs in this process. Returns how many children were killed,
// or -1 (and a test failure) when tracing failed or no child finished
// within maxSteps such system calls.
int killAtEachSystemCall(const std::function<void()>& prepare, const std::function<void()>& save,
                         const std::function<void()>& inspect, int maxSteps = 1000);

} // namespace zentor::test
