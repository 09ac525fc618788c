#include "modules/osc/OSCSlots.h"

#include <algorithm>

namespace zentor
{

std::string oscVariantTypeId(const char* base, unsigned int count)
{
    std::string identifier = base;
    if (count != 8)
        identifier += "_" + std::to_string(count);
    return identifier;
}

uint32_t clampValueCount(unsigned int count, uint32_t maximum)
{
    return std::max(1u, std::min<uint32_t>(count, maximum));
}

bool slotFormatTaken(const std::vector<OSCSlot>& slots, uint32_t slot)
{
    return slot >= 1 && slot <= slots.size() && slots[slot - 1].formatTaken;
}

} // namespace zentor
