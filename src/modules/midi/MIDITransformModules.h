#pragma once
// The MIDI transformers of the built-in registry: the note and message
// transposers, the value scalers and the note shuffler, the latches, the CC,
// note and MIDI splitters and the key switch.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMIDITransforms(BuiltinModuleBinder& binder);

} // namespace zentor
