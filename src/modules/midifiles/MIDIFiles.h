#pragma once
// The MIDI file family of the built-in registry: the file player (merged,
// or one output per track for 32 or 64 tracks), the looper and the
// recorder, all working in quarter notes against a transport.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMIDIFileModules(BuiltinModuleBinder& binder);

} // namespace zentor
