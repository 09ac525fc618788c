#pragma once
// The spectral family's captures and exits: the freeze and its analysis
// files, the file looper, the buffers and variables, the inverter, the
// sustain, the resynthesizer and the loudest partial as signals or notes.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the eleven classes to their registry rows. GUI thread.
void bindSpectralCaptures(BuiltinModuleBinder& binder);

} // namespace zentor
