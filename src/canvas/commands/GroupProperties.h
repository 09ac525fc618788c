#pragma once
// The answer of the group properties dialog, behind a port so the grouping
// commands run headless: the dialog is asked once, modal, and fills in the
// values it was given (the group's current ones) or declines. The program
// installs the dialog; without one installed every question is declined.
// GUI thread.

#include <array>
#include <cstdint>
#include <string>

namespace zentor
{
class TrunelGroup;
}

namespace zentor::canvas
{

struct GroupProperties
{
    // Sample inputs, sample outputs, MIDI inputs, MIDI outputs, frequency
    // inputs, frequency outputs, magnitude inputs, magnitude outputs.
    std::array<int32_t, 8> channelCounts{};
    std::string author;
    std::string name;
    std::string displayPath;
    uint16_t versionMajor = 0;
    uint16_t versionMinor = 0;
};

// The place in channelCounts of a channel kind and direction.
int countSlot(int32_t kind, int32_t direction);

// The group's current values.
GroupProperties currentProperties(const TrunelGroup& group);

class GroupPropertiesPort
{
public:
    virtual ~GroupPropertiesPort() = default;
    // Shows the dialog for the group with the values; true on OK, with the
    // values as entered.
    virtual bool ask(TrunelGroup& group, GroupProperties& values) = 0;
};

// Not owned; null removes it.
void setGroupPropertiesPort(GroupPropertiesPort* port);
GroupPropertiesPort* getGroupPropertiesPort();

} // namespace zentor::canvas
