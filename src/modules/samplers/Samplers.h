#pragma once
// The sampler family of the built-in registry: the sample and MIDI maps
// ("com.zentor.SampleMap", "com.zentor.MIDIMap"), the buffer granulator, the
// twelve-slot sampler ("com.zentor.TassikSampler"), the rate and bit-depth
// reducer ("com.zentor.Didarevirizud"), the dither and the time-domain
// convolver.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindSamplers(BuiltinModuleBinder& binder);

} // namespace zentor
