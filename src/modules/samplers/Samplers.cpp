/*
 * Registers seven module classes with the binder, each under its own class name. These keys are
 * separate from the type names set in the constructors: SampleMap is bound as "SampleMap" but sets
 * "Map".
 */
#include "modules/samplers/Samplers.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/samplers/BufferGranulator.h"
#include "modules/samplers/CheapoSampler.h"
#include "modules/samplers/Reducers.h"
#include "modules/samplers/SampleMaps.h"
#include "modules/samplers/TimeDomainConvolver.h"

namespace zentor
{

void bindSamplers(BuiltinModuleBinder& binder)
{
    binder.bind<SampleMap>("SampleMap");
    binder.bind<MIDIMap>("MIDIMap");
    binder.bind<BufferGranulator>("BufferGranulator");
    binder.bind<CheapoSampler>("CheapoSampler");
    binder.bind<Didarevirizud>("Didarevirizud");
    binder.bind<Dither>("Dither");
    binder.bind<TimeDomainConvolver>("TimeDomainConvolver");
}

} // namespace zentor
