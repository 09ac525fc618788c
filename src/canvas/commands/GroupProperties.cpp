/*
 * Reads a group's properties into a plain record and gives access to the dialog that edits them.
 * Channel counts are indexed by countSlot, the order that callers of setChannels also rely on.
 */
#include "canvas/commands/GroupProperties.h"

#include "model/groups/TrunelGroup.h"
#include "model/module/ChannelEntry.h"
#include "platform/seams/Seam.h"

namespace zentor::canvas
{

namespace
{

// Stands in when no dialog is installed, so callers get a refusal instead of a null pointer.
class DecliningPort : public GroupPropertiesPort
{
public:
    bool ask(TrunelGroup&, GroupProperties&) override { return false; }
};

DecliningPort decliningPort;
Seam<GroupPropertiesPort> installedPort{"canvas::GroupPropertiesPort"};

} // namespace

int countSlot(int32_t kind, int32_t direction)
{
    // Kinds take pairs of slots, input first: a MIDI output is 2 + 1 = 3. A kind not named here
    // counts as a sample channel, slot 0 or 1.
    int base = 0;
    switch (kind)
    {
    case ChannelKindMIDI:
        base = 2;
        break;
    case ChannelKindFrequency:
        base = 4;
        break;
    case ChannelKindMagnitude:
        base = 6;
        break;
    default:
        break;
    }
    return base + (direction == ChannelDirectionOutput ? 1 : 0);
}

GroupProperties currentProperties(const TrunelGroup& group)
{
    GroupProperties values;
    // The counts start at zero, and each channel adds one to its slot.
    for (int32_t direction : {ChannelDirectionInput, ChannelDirectionOutput})
        for (const ChannelEntry& entry : group.getChannelList(direction))
            ++values.channelCounts[countSlot(entry.kind, direction)];
    values.author = group.getAuthor();
    values.name = group.getName();
    values.displayPath = group.getDisplayPath();
    group.getVersion(values.versionMajor, values.versionMinor);
    return values;
}

void setGroupPropertiesPort(GroupPropertiesPort* port)
{
    installedPort.set(port);
}

GroupPropertiesPort* getGroupPropertiesPort()
{
    // Never null, so callers can use the result without a check.
    return installedPort.get() ? installedPort.get() : &decliningPort;
}

} // namespace zentor::canvas
