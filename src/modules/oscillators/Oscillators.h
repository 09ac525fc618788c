#pragma once
// The oscillator family of the built-in registry: the basic oscillator
// ("com.zentor.Oscillator", ToneGenerator) and the pulse generator
// ("com.zentor.Pulse", PulseGenerator).

#include <string>

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindOscillators(BuiltinModuleBinder& binder);

// The catalog's text followed by " [0, <half the sample rate>]", the number
// written as a standard stream writes a double: "Frequency Input (Hz) [0, 22050]".
std::string withNyquistRange(const std::string& text, double nyquist);

} // namespace zentor
