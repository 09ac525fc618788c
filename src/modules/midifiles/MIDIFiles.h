#pragma once
// The MIDI file family of the built-in registry: the file player (merged,
// or one output per track for 32 or 64 tracks), the looper and the
// recorder, all working in quarter notes against a transport.
//
// Threads. The player and the looper do their block work in their
// sync-source update and process only copies the lists it made; the
// recorder records on the post-block list into room reserved outside the
// processing thread. Each header names the lock or claim flag its block
// only tries. Takes and parameter changes made by the processing side are
// written on the GUI thread from a posted module command.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMIDIFileModules(BuiltinModuleBinder& binder);

} // namespace zentor
