#pragma once
// The MIDI-to-parameter family of the built-in registry: controllers,
// registered and non-registered parameter numbers, aftertouch, note
// velocity, channel pressure, program change and note numbers driving
// parameters, and the note-on value list.
//
// Threads. The forms without outputs tick on the post-block list and set
// their parameters there, firing the linked parameters from the processing
// thread; the passthrough forms do the same in their pull
// (MIDIControlBridge.h). A learn meets its window through atomic words
// (model/midi/MIDIParamsSource.h), no lock.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMIDIControlModules(BuiltinModuleBinder& binder);

} // namespace zentor
