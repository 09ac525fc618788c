/*
 * Registers the spectral module classes with the binder, pairing each class with the string that
 * identifies its registry row.
 */
#include "modules/spectral/Spectral.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/spectral/BinValueModules.h"
#include "modules/spectral/BinaryOperators.h"
#include "modules/spectral/FFT.h"
#include "modules/spectral/Gates.h"
#include "modules/spectral/Reshapers.h"
#include "modules/spectral/SnapperCrossFader.h"
#include "modules/spectral/iFFT.h"

namespace zentor
{

// The header only forward-declares BuiltinModuleBinder, so its full definition is included here
// for the bind calls. A class added to the list needs its own header above as well. The strings
// are independent of the C++ names, so renaming a class must leave its string as it is for the row
// to be found.
void bindSpectral(BuiltinModuleBinder& binder)
{
    using Binder = BuiltinModuleBinder;
    binder.bind<FFT>("FFT");
    binder.bind<iFFT>("iFFT");
    // The four bin read-outs are the only rows that pass an explicit Arguments<int>; the others
    // leave that template parameter at the binder's default.
    binder.bind<FrequencyValueDisplay, Binder::Arguments<int>>("FrequencyValueDisplay");
    binder.bind<MagnitudeValueDisplay, Binder::Arguments<int>>("MagnitudeValueDisplay");
    binder.bind<FrequencyValueExtractor, Binder::Arguments<int>>("FrequencyValueExtractor");
    binder.bind<MagnitudeValueExtractor, Binder::Arguments<int>>("MagnitudeValueExtractor");
    // The registry lists the snapper under this class name.
    binder.bind<SpectralSnapizer>("SpectralZorudeze");
    binder.bind<SpectralCrossFader>("SpectralCrossFader");
    binder.bind<FrequencyBinaryOperator>("FrequencyBinaryOperator");
    binder.bind<MagBinaryOperator>("MagBinaryOperator");
    binder.bind<FrequencyBreeder>("FrequencyBreeder");
    binder.bind<MagnitudeBreeder>("MagnitudeBreeder");
    binder.bind<FrequencyScaler>("FrequencyScaler");
    binder.bind<MagnitudeScaler>("MagnitudeScaler");
    binder.bind<FrequencyShifter>("FrequencyShifter");
    binder.bind<MagnitudeShifter>("MagnitudeShifter");
    binder.bind<FrequencyStretcher>("FrequencyStretcher");
    binder.bind<MagnitudeStretcher>("MagnitudeStretcher");
    binder.bind<FrequencyInversion>("FrequencyInversion");
    binder.bind<FrequencyLogicGate>("FrequencyLogicGate");
    binder.bind<MagnitudeLogicGate>("MagnitudeLogicGate");
    binder.bind<FrequencyGate>("FrequencyGate");
    binder.bind<MagnitudeGate>("MagnitudeGate");
}

} // namespace zentor
