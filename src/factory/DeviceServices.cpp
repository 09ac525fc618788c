#include "factory/DeviceDirectory.h"
#include "factory/DeviceManagerDirectory.h"
#include "factory/ReWireDirectory.h"

#include <cstring>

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

int ReWireDirectory::getDeviceChannelCount(uint32_t index)
{
    const auto* record = static_cast<const unsigned char*>(getDeviceInfo(index));
    if (!record)
        return 0;
    int32_t count = 0;
    std::memcpy(&count, record + 36, sizeof count);
    return count;
}

void setReWireDirectory(ReWireDirectory* directory)
{
    installedReWireDirectory = directory;
}

} // namespace zentor
