/*
 * Reads a device's default channel count straight from its raw information record.
 */
#include "factory_binder/ReWireDirectory.h"

#include <cstring>

namespace zentor
{

int ReWireDirectory::getDeviceChannelCount(uint32_t index)
{
    const auto* record = static_cast<const unsigned char*>(getDeviceInfo(index));
    if (!record)
        return 0;
    int32_t count = 0;
    // Copying bytes puts no alignment demand on the record.
    std::memcpy(&count, record + 36, sizeof count);
    return count;
}

} // namespace zentor
