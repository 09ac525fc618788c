/*
 * Hands the caller's binder two generator classes, each as a template argument paired with its
 * name as text.
 */
#include "modules/oscillators/Oscillators.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/oscillators/PulseGenerator.h"
#include "modules/oscillators/ToneGenerator.h"

namespace zentor
{

void bindOscillators(BuiltinModuleBinder& binder)
{
    binder.bind<ToneGenerator>("ToneGenerator");
    binder.bind<PulseGenerator>("PulseGenerator");
}

} // namespace zentor
