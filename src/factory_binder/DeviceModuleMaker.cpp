#include "factory_binder/DeviceModuleMaker.h"

namespace zentor
{
namespace
{

DeviceModuleMaker* installedDeviceModuleMaker = nullptr;

} // namespace

void setDeviceModuleMaker(DeviceModuleMaker* maker)
{
    installedDeviceModuleMaker = maker;
}

DeviceModuleMaker* getDeviceModuleMaker()
{
    return installedDeviceModuleMaker;
}

} // namespace zentor
