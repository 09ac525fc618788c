#pragma once
// What the module commands need of the monitor window, which lives in the
// GUI library: a tool window of level meters and MIDI activity rows for one
// module. The GUI library installs the service at start-up; without it
// "TRU_monitor" opens nothing. Tests install recording fakes. GUI thread.

#include <cstdint>

namespace zentor
{

class Trunel;

class MonitorWindowService
{
public:
    virtual ~MonitorWindowService() = default;
    // Builds the window for the given channel counts at a position and size
    // (-1 each for the defaults), switches the module's monitoring on, shows
    // the window and brings it to the front. The window follows the group
    // that holds the module and closes itself when the module goes.
    virtual void openMonitor(Trunel& module, int32_t audioInputs, int32_t audioOutputs, int32_t midiInputs,
                             int32_t midiOutputs, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
};

// The installed service, null when none.
void setMonitorWindowService(MonitorWindowService* service);
MonitorWindowService* getMonitorWindowService();

} // namespace zentor
