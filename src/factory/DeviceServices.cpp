/*
 * Keeps the device directory and the ReWire directory that the program currently uses behind get
 * and set functions.
 */
#include "factory/DeviceDirectory.h"
#include "factory/DeviceManagerDirectory.h"
#include "factory_binder/ReWireDirectory.h"
#include "platform/seams/Seam.h"

namespace zentor
{
namespace
{

DeviceDirectory* installedDirectory = nullptr;
Seam<ReWireDirectory> installedReWireDirectory{"ReWireDirectory"};

} // namespace

DeviceDirectory& getDeviceDirectory()
{
    // Made on the first call, even if another directory is installed, and kept until the program
    // ends.
    static DeviceManagerDirectory deviceManager;
    return installedDirectory ? *installedDirectory : deviceManager;
}

void setDeviceDirectory(DeviceDirectory* directory)
{
    installedDirectory = directory;
}

ReWireDirectory* getReWireDirectory()
{
    return installedReWireDirectory.get();
}

void setReWireDirectory(ReWireDirectory* directory)
{
    installedReWireDirectory.set(directory);
}

} // namespace zentor
