#pragma once
// The MIDI buffer family of the built-in registry: the looping recorders
// (MIDIBuffer, MIDISyncedBuffer), the delays (MIDIDelay, MIDIBasicDelay,
// MIDISyncedDelay) and the grid quantizer (MIDIQuantizer, full and basic).

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMIDIBuffers(BuiltinModuleBinder& binder);

} // namespace zentor
