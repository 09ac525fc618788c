#pragma once
// The modules between MIDI and audio-rate values: MIDI To Value, the
// value-to-MIDI creators, the MIDI-to-value extractors, the note creators
// and note extractors, and the stream watchers (activity, note closer, time
// delta, voice counter).

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMIDIConverters(BuiltinModuleBinder& binder);

} // namespace zentor
