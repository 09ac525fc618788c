#pragma once
// The steps the module editor window (GUIContainer) and the plug-in editor
// frames (PluginEditorFrame) share: the frame style, fitting a tool bar, the
// "Mode" and "Sync" lists with their entries and choice, the listeners they
// keep, the module "Rename", MIDI learn's link and the "MIDI Learn"
// button's look. GUI thread only.

#include <string>

class Choice;
class StaticText;
class wxWindow;

namespace zentor
{

class ControlListener;
class MIDIParamsSource;
class NameChangeListener;
class NamedObject;
class Parameter;
class SyncSource;
class SyncSourceListener;
class Trunel;
class ZToggleButton;
class ZToolBar;

namespace editor_frame
{

// The program's tool-frame style (the default one when 0), without the
// maximise box.
long frameStyle(long programStyle);

// A bar made at its starting size keeps that as its least size; once filled
// its least size is what it holds.
void fitBar(wxWindow* bar);

// The parameter's value as an integer; 0 without a parameter.
int intValue(Parameter* parameter);

// The entry of the "Sync" list (from 1; 0 is "None") holding the source,
// found by its id; -1 when none does.
int syncEntryOf(const Choice& list, const SyncSource& source);

// The "Mode" label and list on the bar, with the module's modes, its own
// chosen.
Choice* addModeList(ZToolBar& bar, int listId, Trunel& module, ControlListener* listener);

// The "Sync" label and list on the bar (width -1: the list's own).
Choice* addSyncList(ZToolBar& bar, int labelId, int listId, int width, StaticText*& label);

// "None" and the entries of the sources the module may follow; the entry
// of the one it follows, -1 when it follows none of them.
int fillSyncEntries(Choice& list, Trunel& module);

// The entry of a source added: another module's under its name, the
// module's parent group as "Same as group", other groups none; the entry
// or -1.
int appendSyncSource(Choice& list, const Trunel& module, SyncSource* source);

// A source removed: its entry goes, "None" is chosen.
void removeSyncSource(Choice& list, SyncSource* source);

// A source renamed: its entry takes the name, still chosen when it was.
void renameSyncSource(Choice& list, NamedObject* object, const std::string& name);

// The list shows the source the module follows, "None" for none.
void showFollowedSync(Choice& list, Trunel& module);

// The window hears of sources and names coming, going and renamed (on), or
// no more.
void listenToSources(Trunel& module, SyncSourceListener* sources, NameChangeListener* names, bool on);

// The parameter the source learned linked to the one touched (quiet: the
// pool's refusal not shown); the source stops learning and the status names
// both. False when the pool refused: the touched parameter stays chosen.
bool linkLearned(MIDIParamsSource& source, Parameter* learned, Parameter* touched, bool quiet,
                 const std::string& separator, std::string& status);

// The source armed for the touched parameter with the controller encoding;
// what it learned already, else null.
Parameter* armLearnSource(MIDIParamsSource& source, int ccType);

// The module follows the source chosen in the "Sync" list ("None": none).
void followChosenSync(const Choice& list, Trunel& module);

// The module "Rename": the dialog with the module's name, the name set on OK.
void renameModule(wxWindow* parent, Trunel& module);

// Undoes the look a click gave the "MIDI Learn" button; nothing without one.
void toggleLearnButtonBack(ZToggleButton* learn);

} // namespace editor_frame
} // namespace zentor
