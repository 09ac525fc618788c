#pragma once
// The crosspoint matrix family of the built-in registry: the audio matrices
// (AudioMatrix, AudioMatrix2) and the MIDI matrices (MIDIMatrix, MIDIMatrix2).

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMatrices(BuiltinModuleBinder& binder);

} // namespace zentor
