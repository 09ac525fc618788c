#pragma once
// The MIDI buffer family of the built-in registry: the looping recorders
// (MIDIBuffer, MIDISyncedBuffer), the delays (MIDIDelay, MIDIBasicDelay,
// MIDISyncedDelay) and the grid quantizer (MIDIQuantizer, full and basic).
//
// Threads. Parameters reach process as atomics; restarts and clears are
// requests the next block serves. Recordings, delay queues and schedules are
// time-sorted arrays reserved outside the processing thread
// (TimedEventList.h); an event beyond their room is dropped and counted, and
// the idle call logs the count. The loop buffers' idle call grows a filling
// recording under the buffer lock and writes takes after releasing it.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMIDIBuffers(BuiltinModuleBinder& binder);

} // namespace zentor
