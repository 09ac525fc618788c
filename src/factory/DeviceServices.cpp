#include "factory/DeviceDirectory.h"
#include "factory/DeviceManagerDirectory.h"
#include "factory_binder/ReWireDirectory.h"

namespace zentor
{
namespace
{

DeviceDirectory* installedDirectory = nullptr;
ReWireDirectory* installedReWireDirectory = nullptr;

} // namespace

DeviceDirectory& getDeviceDirectory()
{
    static DeviceManagerDirectory deviceManager;
    return installedDirectory ? *installedDirectory : deviceManager;
}

void setDeviceDirectory(DeviceDirectory* directory)
{
    installedDirectory = directory;
}

ReWireDirectory* getReWireDirectory()
{
    return installedReWireDirectory;
}

void setReWireDirectory(ReWireDirectory* directory)
{
    installedReWireDirectory = directory;
}

} // namespace zentor
