/*
 * Holds the texts of the XML names and turns them into parser strings when a serializer is
 * constructed, so the readers compare names without converting them each time. Both tables are
 * indexed by enum value, so a text's position is what ties it to its name.
 */
#include "serialization/XMLSerializer.h"
#include "model/groups/TrunelGroup.h"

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

// Only the count is checked, not the order: index 9 must be "Trunel" because NameTrunel is 9, and
// two swapped texts would still compile.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == XMLSerializer::NameCount, "one text per name");
static_assert(XMLSerializer::NameCount == 39, "the readers' name table holds 39 names");

// In the order of XMLSerializer::ReadName.
constexpr const char* kReadNames[] = {
    "BoardLayout",
    "offline",
    "scaleFactor",
    "zoom",
    "author",
    "displayPath",
    "version",
    "source",
    "param",
    "GUI",
    "CustomData",
    "Parameter",
    "polyphony",
    "retrigger",
    "noteProtection",
    "stealingPriority",
    "sampleRateMultiplier",
    "hidden",
    "generic",
    "numSampleIn",
    "numSampleOut",
    "numMidiIn",
    "numMidiOut",
    "numFreqIn",
    "numFreqOut",
    "numMagIn",
    "numMagOut",
};

} // namespace

XMLSerializer::XMLSerializer()
{
    for (int name = 0; name < NameCount; ++name)
        names[name] = toParserString(kNames[name]);
    // ReadNameCount is protected, so this check has to stand inside a member.
    static_assert(sizeof(kReadNames) / sizeof(kReadNames[0]) == ReadNameCount, "one text per read name");
    for (int name = 0; name < ReadNameCount; ++name)
        readNames[name] = toParserString(kReadNames[name]);
}

// Defined here because the streamed group's unique_ptr needs the complete TrunelGroup, which the
// header only declares.
XMLSerializer::~XMLSerializer() = default;

} // namespace zentor
