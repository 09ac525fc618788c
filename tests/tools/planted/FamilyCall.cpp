// A call into a module family, planted into a layer below the families.
#include "modules/oscillators/Oscillators.h"

namespace zentor
{

void plantedFamilyCall(BuiltinModuleBinder& binder)
{
    bindOscillators(binder);
}

} // namespace zentor
