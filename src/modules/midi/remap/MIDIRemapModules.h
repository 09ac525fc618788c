#pragma once
// The MIDI remappers of the built-in registry: the table remappers, the
// single-value remappers, the curve remappers, the message remapper, message
// to pitchbend, the CC type remapper and the note-off and note-on converters.
//
// Threads. Tables and values reach process as relaxed atomics, no lock; the
// remappers read their MIDI inputs in place (Trunel::setReadsMIDIInPlace).

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMIDIRemappers(BuiltinModuleBinder& binder);

} // namespace zentor
