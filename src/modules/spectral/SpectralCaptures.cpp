/*
 * Registers eleven spectral module classes with the binder it is handed, each as a template
 * argument paired with a text name. Every text repeats its class name letter for letter, but the
 * compiler checks only the type, so a renamed class leaves its text as it was.
 */
#include "modules/spectral/SpectralCaptures.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/spectral/SpectralBuffers.h"
#include "modules/spectral/SpectralFileLooper.h"
#include "modules/spectral/SpectralFreeze.h"
#include "modules/spectral/SpectralReducers.h"
#include "modules/spectral/SpectralResynthesizer.h"

namespace zentor
{

void bindSpectralCaptures(BuiltinModuleBinder& binder)
{
    binder.bind<SpectralFreeze>("SpectralFreeze");
    binder.bind<SpectralFileLooper>("SpectralFileLooper");
    binder.bind<FrequencyBuffer>("FrequencyBuffer");
    binder.bind<MagnitudeBuffer>("MagnitudeBuffer");
    binder.bind<FrequencyVariable>("FrequencyVariable");
    binder.bind<MagnitudeVariable>("MagnitudeVariable");
    binder.bind<SpectralInverter>("SpectralInverter");
    binder.bind<SpectralResynthesizer>("SpectralResynthesizer");
    binder.bind<SpectralSustain>("SpectralSustain");
    binder.bind<SpectralToFreqAmp>("SpectralToFreqAmp");
    binder.bind<SpectralToMIDI>("SpectralToMIDI");
}

} // namespace zentor
