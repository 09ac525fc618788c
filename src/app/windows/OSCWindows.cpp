/*
 * Creates the tool windows hidden, brings them forward on request and takes them down at the end.
 * The client and server pointers stay null when their service does not exist, so showing and
 * teardown both check for null.
 */
#include "app/windows/OSCWindows.h"

#include "app/windows/OSCClientGUI.h"
#include "app/windows/OSCGUI.h"
#include "app/windows/OSCMonitorGUI.h"
#include "foundation/Singleton.h"
#include "osc/OSCClient.h"
#include "osc/OSCMonitor.h"
#include "osc/OSCServer.h"

namespace zentor
{

namespace
{

void showAndRaise(wxFrame* frame)
{
    if (!frame)
        return;
    frame->Show();
    frame->Raise();
}

} // namespace

OSCWindows::OSCWindows(wxWindow* parent)
{
    if (Singleton<OSCClient>::exists())
        clientWindow =
            new OSCClientGUI(parent, wxDefaultPosition, wxSize(330, 200), Singleton<OSCClient>::instance());
    if (OSCServer::exists())
        serverWindow = new OSCGUI(parent, wxDefaultPosition, wxSize(430, 600), OSCServer::instance());
    monitorWindow =
        new OSCMonitorGUI(parent, wxDefaultPosition, wxSize(430, 620), Singleton<OSCMonitor>::instance());
    // The casts give the list one element type, which the range loop needs to deduce it.
    for (wxFrame* frame : {static_cast<wxFrame*>(clientWindow), static_cast<wxFrame*>(serverWindow),
                           static_cast<wxFrame*>(monitorWindow)})
        if (frame)
            frame->Hide();
}

OSCWindows::~OSCWindows()
{
    for (OSCToolFrame* window :
         {static_cast<OSCToolFrame*>(clientWindow), static_cast<OSCToolFrame*>(serverWindow),
          static_cast<OSCToolFrame*>(monitorWindow)})
        if (window)
        {
            // Detached first because Destroy may delete a top-level window only later, in idle
            // time; until then the service would still know it.
            window->detach();
            window->Destroy();
        }
}

void OSCWindows::showClient()
{
    showAndRaise(clientWindow);
}

void OSCWindows::showMonitor()
{
    showAndRaise(monitorWindow);
}

void OSCWindows::toggleServer()
{
    // A missing server window also takes the else branch, where showAndRaise ignores null.
    if (serverWindow && serverWindow->IsShown())
        serverWindow->Hide();
    else
        showAndRaise(serverWindow);
}

} // namespace zentor
