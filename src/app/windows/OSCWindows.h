#pragma once
// The main window's three OSC tool windows: the client's "OSC Client Config",
// the server's "OSC Server" and "OSC Monitor", each made hidden when its
// service exists, shown from the Tools menu, and destroyed in that order
// (client, server, monitor) when the main window closes. GUI thread only.

class wxWindow;

namespace zentor
{

class OSCClientGUI;
class OSCGUI;
class OSCMonitorGUI;

class OSCWindows
{
public:
    explicit OSCWindows(wxWindow* parent);
    // Leaves the services, then destroys the windows.
    ~OSCWindows();
    OSCWindows(const OSCWindows&) = delete;
    OSCWindows& operator=(const OSCWindows&) = delete;

    // Shows and raises the window.
    void showClient();
    void showMonitor();
    // Shows and raises the window, or hides it when it is shown.
    void toggleServer();

    OSCClientGUI* client() const { return clientWindow; }
    OSCGUI* server() const { return serverWindow; }
    OSCMonitorGUI* monitor() const { return monitorWindow; }

private:
    OSCClientGUI* clientWindow = nullptr;
    OSCGUI* serverWindow = nullptr;
    OSCMonitorGUI* monitorWindow = nullptr;
};

} // namespace zentor
