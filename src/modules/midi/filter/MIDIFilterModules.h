#pragma once
// The MIDI filter family of the built-in registry: the switch-table filters
// (controller, aftertouch, program, note, channel, channel pressure), the
// range filters (controller value, aftertouch and channel pressure, note
// velocity, pitch bend, note range), the message-kind filters, the
// signal-controlled gate and comparison filter, and the dynamic note filter.
//
// Threads. Settings reach process as relaxed atomics, no lock; the filters
// read their MIDI inputs in place (Trunel::setReadsMIDIInPlace).

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's 17 classes to their registry rows. GUI thread.
void bindMIDIFilters(BuiltinModuleBinder& binder);

} // namespace zentor
