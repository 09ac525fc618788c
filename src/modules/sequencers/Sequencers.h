#pragma once
// The sequencer family of the built-in registry: the arpeggiators
// (TrunelArpeggiator, three variants), the particle-driven note generator
// (MIDIParticleArpegiator), the MIDI echo (TrunelMIDIEcho, two variants),
// the step sequencer (MIDIStepSequencer) and the matrix sequencers
// (MatrixSequencer, values or notes, 4 x 4 or 8 x 8).
//
// Threads. Parameter values reach atomics, mirrored or stored by
// parameterUpdate, which marks what changed; the next block applies them.
// The step sequencer's block work is its sync-source update; its cells are
// atomics the editor writes in place, and a resized play list or pattern
// room is a new object handed over through PassHandOver.h. Changes that
// the processing side makes to parameters ("Play", "Active Pos") are
// posted as module commands and written on the GUI thread.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindSequencers(BuiltinModuleBinder& binder);

} // namespace zentor
