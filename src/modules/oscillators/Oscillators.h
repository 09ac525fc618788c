#pragma once
// The oscillator family of the built-in registry: the basic oscillator
// ("com.zentor.Oscillator", ToneGenerator) and the pulse generator
// ("com.zentor.Pulse", PulseGenerator).

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindOscillators(BuiltinModuleBinder& binder);

} // namespace zentor
