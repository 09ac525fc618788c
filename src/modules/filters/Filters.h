#pragma once
// The filter family of the built-in registry: the biquad ("com.zentor.
// BiquadFilter", Filter), the one-pole and crossover filters (BasicFilter,
// CrossoverFilter), the comb and allpass filters (CombFilter, CombFilter2,
// AllpassFilter, AllpassFilter2), the FIR filters (FIR, FIRTable) and the
// ladder filters (MoogVCF, LadderFilter).

namespace zentor
{

class BuiltinModuleBinder;

// A parameter's value as a coefficient takes it: within [low, high], NaN
// giving `otherwise`. Links, OSC and files set values past a range.
double limitedParameter(double value, double low, double high, double otherwise);

// Binds the family's classes to their registry rows. GUI thread.
void bindFilters(BuiltinModuleBinder& binder);

} // namespace zentor
