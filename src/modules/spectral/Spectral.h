#pragma once
// The spectral family of the built-in registry: the FFT and iFFT modules,
// the bin read-outs, the snapper and crossfader, the binary operators and
// breeders, the scalers, shifters, stretchers and inversion, and the logic
// and band gates.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindSpectral(BuiltinModuleBinder& binder);

} // namespace zentor
