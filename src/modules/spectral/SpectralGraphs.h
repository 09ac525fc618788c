#pragma once
// The spectral family's modules whose state is a curve over the bins: the
// spectral graph, the graph analyzer, the graph EQ and the bin delay.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the four classes to their registry rows. GUI thread.
void bindSpectralGraphs(BuiltinModuleBinder& binder);

} // namespace zentor
