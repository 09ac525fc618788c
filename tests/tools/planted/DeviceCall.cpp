// A call into the devices, planted into a layer below them.
#include "devices/DummyDevices.h"

namespace zentor
{

void plantedDeviceCall(BuiltinModuleBinder& binder)
{
    bindDummyDeviceModules(binder);
}

} // namespace zentor
