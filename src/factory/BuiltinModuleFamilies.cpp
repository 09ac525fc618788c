#include "factory/BuiltinModuleFamilies.h"

#include "devices/DummyDevices.h"
#include "factory/BuiltinModuleBinder.h"

namespace zentor
{

// A module family adds one call of its own bind function here (declared in
// its own header), for example bindAudioSignalModules(binder).
void bindBuiltinModuleFamilies(BuiltinModuleBinder& binder)
{
    bindDummyDeviceModules(binder);
}

} // namespace zentor
