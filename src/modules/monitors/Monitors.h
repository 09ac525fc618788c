#pragma once
// The monitor family of the built-in registry: audio monitor, statistics and
// value display, level meter, wave viewers, MIDI monitors and the MIDI value
// display.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMonitors(BuiltinModuleBinder& binder);

} // namespace zentor
