#pragma once
// The spectral family of the built-in registry: the FFT and iFFT modules,
// the bin read-outs, the snapper and crossfader, the binary operators and
// breeders, the scalers, shifters, stretchers and inversion, and the logic
// and band gates.
//
// Threads. The FFT, iFFT and resynthesizer modules tick on the pre-block
// list (of a DSP adapter's own clock inside one) to align their framing
// with the sample position; the binary operators take a new operator in
// onFrameBoundary, called by the instance's FFTSync from the post-block
// list; the bin read-outs tick on the post-block list and hand a changed
// value to GUI idle. Settings reach process as relaxed atomics; rows, tables
// and histories are made on the GUI thread while processing is stopped.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindSpectral(BuiltinModuleBinder& binder);

} // namespace zentor
