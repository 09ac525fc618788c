#pragma once
// The main window's "&Preferences" command: the preferences dialog over the
// running program (its settings store, instance, patch window, plug-in
// factory, skin service, data folders and message routine), run modally
// and destroyed. GUI thread only.

namespace zentor
{

class TrunelMainWindow;
struct ApplicationState;

void showPreferences(TrunelMainWindow& window, const ApplicationState& application);

} // namespace zentor
