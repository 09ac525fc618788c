#pragma once
// The sequencer family of the built-in registry: the arpeggiators
// (TrunelArpeggiator, three variants), the particle-driven note generator
// (MIDIParticleArpegiator), the MIDI echo (TrunelMIDIEcho, two variants),
// the step sequencer (MIDIStepSequencer) and the matrix sequencers
// (MatrixSequencer, values or notes, 4 x 4 or 8 x 8).

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindSequencers(BuiltinModuleBinder& binder);

} // namespace zentor
