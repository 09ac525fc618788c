#pragma once
// A full memory barrier on every running thread of the process, paid by the
// thread that asks for it (a system call), so that the threads it orders
// against need only a compiler barrier between a store and a later load.

namespace zentor::platform
{

// Whether processBarrier works here; the first call registers the process
// for it. Any thread, before the threads that rely on it start doing so.
bool processBarrierAvailable();
// The barrier; only when processBarrierAvailable() said so.
void processBarrier();

} // namespace zentor::platform
