/*
 * Connects the registry names of the curve modules to their classes; the analyzer is constructed
 * from an int, its channel count, and the bin delay from a bool.
 */
#include "modules/spectral/SpectralGraphs.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/spectral/SpectralBinDelay.h"
#include "modules/spectral/SpectralGraph.h"
#include "modules/spectral/SpectralGraphAnalyzer.h"
#include "modules/spectral/SpectralGraphEditor.h"

namespace zentor
{

void bindSpectralGraphs(BuiltinModuleBinder& binder)
{
    using Binder = BuiltinModuleBinder;
    binder.bind<SpectralGraph>("SpectralGraph");
    binder.bind<SpectralGraphAnalyzer, Binder::Arguments<int>>("SpectralGraphAnalyzer");
    binder.bind<SpectralGraphEditor>("SpectralGraphEditor");
    binder.bind<SpectralBinDelay, Binder::Arguments<bool>>("SpectralBinDelay");
}

} // namespace zentor
