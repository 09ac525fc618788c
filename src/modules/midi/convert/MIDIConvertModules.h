#pragma once
// The modules between MIDI and audio-rate values: MIDI To Value, the
// value-to-MIDI creators, the MIDI-to-value extractors, the note creators
// and note extractors, and the stream watchers (activity, note closer, time
// delta, voice counter).
//
// Threads. Settings reach process as relaxed atomics (tables, bounds, modes);
// parameterUpdate stores them and marks what changed, and the next block
// applies it. Note tables and voice pools are fixed at initialize: a note
// beyond their room passes untracked and is counted.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMIDIConverters(BuiltinModuleBinder& binder);

} // namespace zentor
