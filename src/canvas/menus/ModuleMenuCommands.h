#pragma once
// The handlers of the selection and canvas menus' module, group and routing
// entries: grouping, entering and leaving groups, group properties and
// parameters, saving a group file, alignment, colours, processing modes,
// the polyphonic and DSP adapters, replace with paste, worker assignment,
// sync, MIDI feedback, OSC sending and control from MIDI. Edits of the patch
// go through undoable commands; worker, sync, feedback and OSC changes take
// effect at once. GUI thread.

#include "canvas/menus/MenuCommands.h"

#include <cstdint>
#include <string>

namespace zentor
{
class Trunel;
class TrunelGroup;
} // namespace zentor

namespace zentor::canvas
{

class OSCTargetList;

// The group entries (35010-35020), alignment (35021-35028), the adapters
// (35030, 35037, 35042-35049), replace with paste (35038), the colours
// (35040, 35041) and the processing modes (21900-21903); others do nothing.
void onModuleCommand(int id, MenuCommandContext& context);
// Saves the group as a group file; null does nothing.
void saveGroupAs(TrunelGroup* group, MenuCommandContext& context);

// 35050-35060: the module of the single selected box to that worker.
void onMPAssign(int id, MenuCommandContext& context);
// 21000-21500 (through the sync-source table) and 35008 "&UnSync".
void onSyncTo(int id, MenuCommandContext& context);
// 21501-21600, through the feedback-input table.
void onMIDIFeedback(int id, MenuCommandContext& context);
// 21601-21700, through the OSC-target table and the installed target list.
void onSendToOSC(int id, MenuCommandContext& context);
// 20000-20999: the parameter at that position of the single selected module.
void onControlFromMIDI(int id, MenuCommandContext& context);

// Whether the module is the sync source of that unique id or that source
// follows it, directly or through followers.
bool followsSource(Trunel& module, const std::string& sourceId);
// Starts or stops sending the module, and each module inside it, to the target.
void toggleOSCTarget(Trunel& module, int32_t targetId, OSCTargetList& targets);

} // namespace zentor::canvas
