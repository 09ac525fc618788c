#pragma once
// The main window's "&Preferences" command: the preferences dialog over the
// running program (its settings store, instance, patch window, plug-in
// factory, skin service, data folders and message routine), run modally
// and destroyed. And its "ReWire Devices" window, made once when the
// ReWire mixer side found devices. GUI thread only.

namespace zentor
{

class ReWireDevicesConfigGUI;
class TrunelMainWindow;
struct ApplicationState;

void showPreferences(TrunelMainWindow& window, const ApplicationState& application);

// Outside slave mode, with at least one device found: the window, hidden,
// 300 by 400 pixels where it was last; otherwise null.
ReWireDevicesConfigGUI* makeReWireDevicesWindow(TrunelMainWindow& window,
                                                const ApplicationState& application);
// Stores where it was and destroys it.
void closeReWireDevicesWindow(ReWireDevicesConfigGUI* devices);

} // namespace zentor
