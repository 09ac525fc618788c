#pragma once
// The sequencer family of the built-in registry: the arpeggiators
// (TrunelArpeggiator, three variants), the particle-driven note generator
// (MIDIParticleArpegiator) and the MIDI echo (TrunelMIDIEcho, two variants).

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindSequencers(BuiltinModuleBinder& binder);

} // namespace zentor
