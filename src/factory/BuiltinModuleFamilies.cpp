#include "factory/BuiltinModuleFamilies.h"

#include "devices/DummyDevices.h"
#include "factory/BuiltinModuleBinder.h"
#include "modules/oscillators/Oscillators.h"

namespace zentor
{

// A module family adds one call of its own bind function here (declared in
// its own header).
void bindBuiltinModuleFamilies(BuiltinModuleBinder& binder)
{
    bindDummyDeviceModules(binder);
    bindOscillators(binder);
}

} // namespace zentor
