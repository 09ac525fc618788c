#pragma once
// One link inside a group, by unique ids and channel positions. A group's own
// id stands for the group's inputs (as source) or outputs (as destination).

#include <cstdint>
#include <string>

namespace zentor
{

struct TrunelLink
{
    std::string sourceId;
    // Position in the source's output entry list.
    uint32_t sourceChannel = 0;
    std::string destinationId;
    // Position in the destination's input entry list.
    uint32_t destinationChannel = 0;

    bool operator==(const TrunelLink& other) const
    {
        return destinationChannel == other.destinationChannel && destinationId == other.destinationId &&
               sourceId == other.sourceId && sourceChannel == other.sourceChannel;
    }
    bool operator!=(const TrunelLink& other) const { return !(*this == other); }
};

} // namespace zentor
