#include "factory_binder/DeviceModuleMaker.h"
#include "platform/seams/Seam.h"

namespace zentor
{
namespace
{

Seam<DeviceModuleMaker> installedDeviceModuleMaker{"DeviceModuleMaker"};

} // namespace

void setDeviceModuleMaker(DeviceModuleMaker* maker)
{
    installedDeviceModuleMaker.set(maker);
}

DeviceModuleMaker* getDeviceModuleMaker()
{
    return installedDeviceModuleMaker.get();
}

} // namespace zentor
