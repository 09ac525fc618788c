#pragma once
// The delay and noise family of the built-in registry: the delay lines
// ("com.zentor.DelayLine", "com.zentor.DelayLine2", DelayLine), the
// multi-tap delay (MultitapDelay), the noise generators ("com.zentor.Noise",
// "com.zentor.Noise.trigger", NoiseGenerator) and the band-limited impulse
// train ("com.zentor.BLIT", BLITGenerator).

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindDelays(BuiltinModuleBinder& binder);

} // namespace zentor
