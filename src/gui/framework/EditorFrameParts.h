#pragma once
// The steps the module editor window (GUIContainer) and the plug-in editor
// frames (PluginEditorFrame) share: the frame style, fitting a tool bar, the
// "Sync" list's entries and choice, the module "Rename" and the "MIDI
// Learn" button's look. GUI thread only.

class Choice;
class wxWindow;

namespace zentor
{

class Parameter;
class SyncSource;
class Trunel;
class ZToggleButton;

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

// The module follows the source chosen in the "Sync" list ("None": none).
void followChosenSync(const Choice& list, Trunel& module);

// The module "Rename": the dialog with the module's name, the name set on OK.
void renameModule(wxWindow* parent, Trunel& module);

// Undoes the look a click gave the "MIDI Learn" button; nothing without one.
void toggleLearnButtonBack(ZToggleButton* learn);

} // namespace editor_frame
} // namespace zentor
