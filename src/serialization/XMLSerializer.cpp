#include "serialization/XMLSerializer.h"

namespace zentor
{

namespace
{

// The name table, in the order of XMLSerializer::Name.
constexpr const char* kNames[] = {
    "id",
    "name",
    "displayName",
    "processingMode",
    "userMin",
    "userMax",
    "lockedForRandom",
    "mutationFactor",
    "type",
    "Trunel",
    "Geometry",
    "false",
    "PolyphonyAdapter",
    "TrunelGroup",
    "DSPAdapter",
    "Link",
    "VirtualParameter",
    "Presets",
    "Gui",
    "MediaEntry",
    "ChannelConfig",
    "Channel",
    "OSCExport",
    "MediaPool",
    "ParameterLink",
    "SyncLink",
    "MIDIFeedback",
    "OSCServer",
    "MPAssign",
    "x",
    "y",
    "w",
    "h",
    "producerId",
    "listenerId",
    "producerChannel",
    "listenerChannel",
    "index",
    "direction",
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == XMLSerializer::NameCount, "one text per name");
static_assert(XMLSerializer::NameCount == 39, "the readers' name table holds 39 names");

} // namespace

XMLSerializer::XMLSerializer()
{
    for (int name = 0; name < NameCount; ++name)
        names[name] = toParserString(kNames[name]);
}

XMLSerializer::~XMLSerializer() = default;

} // namespace zentor
