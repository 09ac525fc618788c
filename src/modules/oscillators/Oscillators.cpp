#include "modules/oscillators/Oscillators.h"

#include "factory/BuiltinModuleBinder.h"
#include "foundation/Translation.h"
#include "modules/oscillators/PulseGenerator.h"
#include "modules/oscillators/ToneGenerator.h"

#include <locale>
#include <sstream>

namespace zentor
{

void bindOscillators(BuiltinModuleBinder& binder)
{
    binder.bind<ToneGenerator>("ToneGenerator");
    binder.bind<PulseGenerator>("PulseGenerator");
}

std::string withNyquistRange(const std::string& text, double nyquist)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << translate(text) << " [0, " << nyquist << "]";
    return out.str();
}

} // namespace zentor
