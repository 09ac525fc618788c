#pragma once
// The OSC family of the built-in registry: the extractors
// ("com.zentor.OSCExtractor", "com.zentor.OSCExtractor2" and their sizes),
// the creators ("com.zentor.OSCCreator", "com.zentor.OSCCreator2" and their
// sizes) and MIDI over OSC ("com.zentor.OSCMIDI"). They reach the OSC server
// and client through model/OSCModuleServices.h.
//
// Threads. The OSC server's receiving thread appends to a module's queue
// under its lock (at most 4096 entries; newer ones are dropped and counted);
// processing only tries the lock. Addresses, flags and conversions are
// replaced as one published copy (PublishedCopy.h), which the receiving
// thread and the creators' post-block tick read without a lock.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindOSCModules(BuiltinModuleBinder& binder);

} // namespace zentor
