#pragma once
// The MIDI transformers of the built-in registry: the note and message
// transposers, the value scalers and the note shuffler, the latches, the CC,
// note and MIDI splitters and the key switch.
//
// Threads. Settings reach process as relaxed atomics. The key switch and the
// MIDI splitter keep their keys under a recursive Mutex on the parameter
// side and publish them as atomic words with a version that a block takes
// at its start; clears and restarts are requests the next block carries
// out. Note tables and event queues are fixed at construction: a note
// beyond their room passes untracked and is counted.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMIDITransforms(BuiltinModuleBinder& binder);

} // namespace zentor
