/*
 * Ties four delay and noise classes to their names in the built-in registry, each through one bind
 * call on the caller's binder.
 */
#include "modules/delays/Delays.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/delays/BLITGenerator.h"
#include "modules/delays/DelayLine.h"
#include "modules/delays/MultitapDelay.h"
#include "modules/delays/NoiseGenerator.h"

namespace zentor
{

void bindDelays(BuiltinModuleBinder& binder)
{
    binder.bind<DelayLine, BuiltinModuleBinder::Arguments<>, BuiltinModuleBinder::Arguments<int>>(
        "DelayLine");
    binder.bind<MultitapDelay>("MultitapDelay");
    // The int form takes the trigger mode, where 1 adds the trigger input.
    binder.bind<NoiseGenerator, BuiltinModuleBinder::Arguments<>, BuiltinModuleBinder::Arguments<int>>(
        "NoiseGenerator");
    binder.bind<BLITGenerator>("BLITGenerator");
}

} // namespace zentor
