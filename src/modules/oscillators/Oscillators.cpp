#include "modules/oscillators/Oscillators.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "modules/oscillators/PulseGenerator.h"
#include "modules/oscillators/ToneGenerator.h"

namespace zentor
{

void bindOscillators(BuiltinModuleBinder& binder)
{
    binder.bind<ToneGenerator>("ToneGenerator");
    binder.bind<PulseGenerator>("PulseGenerator");
}

std::string withNyquistRange(const std::string& text, double nyquist)
{
    return translate(text) + " [0, " + numberToText(nyquist) + "]";
}

} // namespace zentor
