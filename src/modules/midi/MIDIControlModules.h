#pragma once
// The MIDI-to-parameter family of the built-in registry: controllers,
// registered and non-registered parameter numbers, aftertouch, note
// velocity, channel pressure, program change and note numbers driving
// parameters, and the note-on value list.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMIDIControlModules(BuiltinModuleBinder& binder);

} // namespace zentor
