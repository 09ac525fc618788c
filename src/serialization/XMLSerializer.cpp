#include "serialization/XMLSerializer.h"

namespace zentor
{

namespace
{

// The name table, in the order of XMLSerializer::Name.
constexpr const char* kNames[XMLSerializer::NameCount] = {
    "id",           "name",          "displayName",   "processingMode", "userMin",
    "userMax",      "lockedForRandom", "mutationFactor", "type",         "Trunel",
    "Geometry",     "false",         "PolyphonyAdapter", "TrunelGroup", "DSPAdapter",
    "Link",         "VirtualParameter", "Presets",     "Gui",            "MediaEntry",
    "ChannelConfig", "Channel",      "OSCExport",     "MediaPool",      "ParameterLink",
    "SyncLink",     "MIDIFeedback",  "OSCServer",     "MPAssign",       "x",
    "y",            "w",             "h",             "producerId",     "listenerId",
    "producerChannel", "listenerChannel", "index",    "direction",
};

} // namespace

XMLSerializer::XMLSerializer()
{
    for (int name = 0; name < NameCount; ++name)
        names[name] = toParserString(kNames[name]);
}

XMLSerializer::~XMLSerializer() = default;

} // namespace zentor
