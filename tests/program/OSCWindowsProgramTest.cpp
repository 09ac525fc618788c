// The OSC windows as a user meets them: a patch's target on another machine
// sends nothing until it is chosen in "OSC Client Config"; targets added,
// edited and deleted there decide where a module's parameter changes go,
// the module chosen through its menu's "Send to OSC Servers"; the server's
// tree follows the patch and shows a method's address; the monitor shows
// traffic only while switched on.

#include "ProgramHarness.h"

#include "app/mainwindow/MainWindow.h"
#include "app/windows/OSCClientGUI.h"
#include "app/windows/OSCGUI.h"
#include "app/windows/OSCMonitorGUI.h"
#include "app/windows/OSCWindows.h"
#include "canvas/Body.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "osc/OSCClient.h"
#include "osc/OSCServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// A UDP socket on a free port of 127.0.0.1 that the test reads without
// blocking the program.
class OSCListener
{
public:
    OSCListener()
    {
        // SOCK_CLOEXEC keeps the socket out of programs the test starts, such as the shell behind
        // std::system, so that closing it here really frees the port.
        descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still zero, which asks the kernel for a free one; the number
        // it picked is known only after getsockname has read the address back.
        bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
        boundPort = ntohs(address.sin_port);
    }
    // Closing frees the port at once for another bind; the server test relies on this when it
    // takes a port from a short-lived listener and gives it to the server.
    ~OSCListener() { close(descriptor); }
    int port() const { return boundPort; }
    // The datagrams that came while the program ran for the time.
    std::vector<std::string> collect(Program& program, int milliseconds)
    {
        std::vector<std::string> got;
        // The condition returns false each time, so the wait runs for its full time and the lambda
        // serves only to empty the socket on each poll. Datagrams that arrived before the call are
        // still queued in the kernel and are returned too.
        program.waitUntil(
            [&]
            {
                char bytes[2048];
                ssize_t length = 0;
                // MSG_DONTWAIT makes recv return -1 on an empty queue instead of blocking the
                // program's event loop. The string is built with the received length because OSC
                // pads its strings with zero bytes, where a C string would end early. A datagram
                // above 2048 bytes is cut.
                while ((length = recv(descriptor, bytes, sizeof bytes, MSG_DONTWAIT)) > 0)
                    got.emplace_back(bytes, size_t(length));
                return false;
            },
            milliseconds);
        return got;
    }

private:
    int descriptor = -1;
    int boundPort = 0;
};

// An OSC address stands as plain text in the datagram, so a substring search finds it without
// parsing the message: "/One/" matches any method of the module One.
bool datagramsHold(const std::vector<std::string>& datagrams, const std::string& text)
{
    for (const std::string& datagram : datagrams)
        if (datagram.find(text) != std::string::npos)
            return true;
    return false;
}

OSCWindows& oscWindowsOf(Program& program)
{
    OSCWindows* windows = program.window().getOSCWindows();
    EXPECT_NE(windows, nullptr);
    return *windows;
}

// Clicks the list's row with that label; false when there is none.
// A window under the main window (a click on the canvas raised it) gets
// nothing a click sends it: brought to the front first, as a user does.
void bringToFront(Program& program, wxWindow* control)
{
    // The control may sit deep inside panels; only its top-level window can be raised above the
    // others.
    if (wxWindow* top = wxGetTopLevelParent(control))
        top->Raise();
    // Raising is a request to the window manager, so the program runs for a moment before a click
    // relies on the new stacking order.
    program.pump(150);
}

// Returns true only once the row is really selected, so that fields typed into afterwards belong
// to this row. It is false both when the label is not in the list and when the click did not
// select it.
bool clickListRow(Program& program, wxListCtrl* list, const std::string& label)
{
    bringToFront(program, list);
    const long row = list->FindItem(-1, wxString::FromUTF8(label));
    if (row < 0)
        return false;
    wxRect rect;
    list->GetItemRect(row, rect);
    // The row's rectangle is in the list's client coordinates, while the simulated mouse works in
    // screen coordinates. The point lies 20 pixels inside the left edge, at half the row's height.
    program.click(list->ClientToScreen(wxPoint(rect.x + 20, rect.y + rect.height / 2)));
    return program.waitUntil([&] { return list->GetItemState(row, wxLIST_STATE_SELECTED) != 0; });
}

// A click toggles the box, so it is clicked only when its state differs; asking for the state it
// already has changes nothing. The result of the last wait is not reported, so callers check the
// effect they need.
void setCheckBox(Program& program, CheckBox* box, bool on)
{
    bringToFront(program, box);
    if (box->GetValue() != on)
        program.click(centreOf(box));
    program.waitUntil([&] { return box->GetValue() == on; });
}

// Gives the id of the first target with this name, in the order getTargetIds lists them, or -1
// when there is none. Callers treat 0 and above as found.
int32_t oscTargetNamed(const std::string& wanted)
{
    OSCClient& client = Singleton<OSCClient>::instance();
    std::vector<int32_t> ids;
    client.getTargetIds(ids);
    for (const int32_t id : ids)
    {
        std::string name, host;
        uint32_t port = 0;
        if (client.getTarget(id, name, host, port) && name == wanted)
            return id;
    }
    return -1;
}

// A right click, then the keys typed one by one into the menu it opens.
void rightClickAndType(Program& program, const wxPoint& at, const std::vector<int>& keys)
{
    // A popup menu runs its own event loop until it closes, so keys sent by code after the click
    // could come too late. A timer also fires inside that loop and types while the menu is open.
    wxTimer typist;
    size_t next = 0;
    typist.Bind(wxEVT_TIMER,
                [&](wxTimerEvent&)
                {
                    if (next >= keys.size())
                        return;
                    wxUIActionSimulator typing;
                    // One key goes out at each firing, and the timer is started again only while
                    // keys are left, so the menu has 400 ms to react to each, for instance to open
                    // a submenu.
                    typing.Char(keys[next++]);
                    if (next < keys.size())
                        typist.StartOnce(400);
                });
    program.moveMouse(at);
    // Started before the click, because control may not come back here until the menu has closed.
    typist.StartOnce(600);
    wxUIActionSimulator input;
    input.MouseClick(wxMOUSE_BTN_RIGHT);
    // The last key goes out at 600 + 400 * (n - 1) ms, and this runs for 1100 + 400 * n ms: with
    // two keys that is 1000 and 1900, which leaves 900 ms for the chosen command to take effect.
    program.pump(1100 + 400 * int(keys.size()));
    // The handler refers to local variables and to the keys of the caller, so it must not fire
    // after this function returns.
    typist.Stop();
}

// Adds a target that exports one module to a patch's text. The values go into the XML unescaped,
// so they must hold no quotes or markup characters, and moduleId must be the id of a module in the
// same document.
std::string withOSCTargetElement(const std::string& document, const std::string& name,
                                 const std::string& host, int port, const std::string& moduleId)
{
    std::string text = document;
    const std::string element = "\t<OSCServer name=\"" + name + "\" ipAddress=\"" + host +
                                "\" portNumber=\"" + std::to_string(port) +
                                "\">\n\t\t<OSCExport trunelID=\"" + moduleId + "\"/>\n\t</OSCServer>\n";
    // The element has to become a child of BoardLayout, so it goes right before the closing tag. A
    // document without that tag makes insert throw std::out_of_range.
    return text.insert(text.find("</BoardLayout>"), element);
}

TEST(ProgramOSCWindows, APatchsTargetOnAnotherMachineSendsNothingUntilChosenInTheClientWindow)
{
    Program& program = Program::get();
    // The client takes "127.1" for another machine while the test runs.
    struct RemoteName
    {
        RemoteName() { setenv("TRUNEL_OSC_REMOTE_HOSTS", "127.1", 1); }
        ~RemoteName() { unsetenv("TRUNEL_OSC_REMOTE_HOSTS"); }
    } remoteName;
    OSCListener far;
    const std::string folder = program.scratchFolder("osc-remote");
    const std::string path = folder + "/far.trunel";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the patch is opened.
    std::ofstream(path) << withOSCTargetElement(
        patchDocument("Far", {moduleElement("UID_2", "com.zentor.Constant", "One", 40, 40)}), "Far", "127.1",
        far.port(), "UID_2");

    ASSERT_TRUE(program.chooseMenu("Tools", "OSC Client"));
    OSCClientGUI* window = oscWindowsOf(program).client();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(program.waitUntil([&] { return window->IsShown(); }));
    // The client runs and updates on load before the patch is opened; otherwise the silence
    // checked below could simply come from a client that is off.
    setCheckBox(program, window->getEnableBox(), true);
    setCheckBox(program, window->getUpdateOnLoadBox(), true);
    ASSERT_TRUE(program.waitUntil([] { return Singleton<OSCClient>::instance().isRunning(); }));
    EXPECT_EQ(Prefs::readIntOr(SettingsKeys::OSC_updateOnLoad, 0), 1);

    // Opened and reopened: the listener on loopback gets nothing.
    ASSERT_TRUE(program.openPatch(path));
    EXPECT_EQ(far.collect(program, 800).size(), 0u) << "opened";
    // A second load starts from whatever state the first one left in the client, so the target
    // must stay silent here as well.
    ASSERT_TRUE(program.openPatch(path));
    EXPECT_EQ(far.collect(program, 800).size(), 0u) << "reopened";
    const int32_t id = oscTargetNamed("Far");
    // The target has to exist by now: silence counts only if the patch's target was taken in and
    // held back, not dropped.
    ASSERT_GE(id, 0);
    // The "?" stays in the failure message when the preference could not be read.
    std::string sendingList = "?";
    Prefs::readString(SettingsKeys::OSC_sendingServers, &sendingList);
    // The ids in the list end with ";". Putting one in front as well lets the search match whole
    // ids only: id 1 is found in "12;1;" but not in "12;21;".
    EXPECT_EQ((";" + sendingList).find(";" + std::to_string(id) + ";"), std::string::npos)
        << "the next start would send: " << sendingList;

    // The window shows it kept without sending; the user's choice sends.
    ASSERT_TRUE(clickListRow(program, window->getList(), "Far"));
    EXPECT_EQ(window->getHostField()->GetValue(), "127.1");
    EXPECT_FALSE(window->getSendBox()->GetValue());
    setCheckBox(program, window->getSendBox(), true);
    program.click(centreOf(window->getApplyButton()));
    // The send box is followed by "Apply", so the client itself is asked whether the choice
    // arrived before the patch is loaded again.
    ASSERT_TRUE(program.waitUntil([&] { return Singleton<OSCClient>::instance().isSending(id); }));
    // Loading the same patch a third time makes the same traffic as before; the only difference is
    // the user's choice, so datagrams now prove that the choice decides.
    ASSERT_TRUE(program.openPatch(path));
    EXPECT_GT(far.collect(program, 1500).size(), 0u) << "chosen";

    // "Delete" drops the target.
    ASSERT_TRUE(clickListRow(program, window->getList(), "Far"));
    program.click(centreOf(window->getDeleteButton()));
    EXPECT_TRUE(program.waitUntil([] { return oscTargetNamed("Far") < 0; }));
    // The client and the list are checked separately, as the row could stay behind after the
    // target is gone.
    EXPECT_EQ(window->getList()->FindItem(-1, "Far"), -1);
    window->Hide();
}

// "Add", an edited name and port, "Apply": the target; the module's menu
// sends the module there; an edited port moves where its parameter changes
// go; "Delete" stops them.
TEST(ProgramOSCWindows, TargetsMadeInTheClientWindowReceiveTheChangesOfAModuleChosenInItsMenu)
{
    Program& program = Program::get();
    // Both sockets are open at the same time, so their ports differ and each datagram shows which
    // port the client used.
    OSCListener desk;
    OSCListener other;
    const std::string path = program.scratchFolder("osc-client") + "/desk.trunel";
    std::ofstream(path) << patchDocument("Desk",
                                         {moduleElement("UID_2", "com.zentor.Constant", "One", 40, 40)});
    ASSERT_TRUE(program.openPatch(path));
    Trunel* one = program.findModule("One");
    ASSERT_NE(one, nullptr);

    ASSERT_TRUE(program.chooseMenu("Tools", "OSC Client"));
    OSCClientGUI* window = oscWindowsOf(program).client();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(program.waitUntil([&] { return window->IsShown(); }));
    setCheckBox(program, window->getEnableBox(), true);
    ASSERT_TRUE(program.waitUntil([] { return Singleton<OSCClient>::instance().isRunning(); }));

    // Targets from other tests may still be listed, so the new row is counted relative to the rows
    // found now.
    const int rows = window->getList()->GetItemCount();
    program.click(centreOf(window->getAddButton()));
    ASSERT_TRUE(program.waitUntil([&] { return window->getList()->GetItemCount() == rows + 1; }));
    EXPECT_EQ(window->getNameField()->GetValue(), "New OSC Server");
    EXPECT_EQ(window->getHostField()->GetValue(), "127.0.0.1");
    EXPECT_EQ(window->getPortField()->GetValue(), "5000");
    program.typeInto(window->getNameField(), "Desk");
    program.typeInto(window->getPortField(), std::to_string(desk.port()));
    // The new row still carries the default name and port; the client is asked for "Desk" only
    // after "Apply" has passed on the typed values.
    program.click(centreOf(window->getApplyButton()));
    ASSERT_TRUE(program.waitUntil([] { return oscTargetNamed("Desk") >= 0; }));
    const int32_t id = oscTargetNamed("Desk");
    EXPECT_NE(window->getList()->FindItem(-1, "Desk"), -1);
    // A target the user makes in the window sends at once, unlike one that arrives with a patch
    // from another machine.
    EXPECT_TRUE(Singleton<OSCClient>::instance().isSending(id));

    // The module's menu: "Send to OSC Servers", then the target, listed in
    // the order of the ids.
    canvas::Body* body = program.bodyOf("One");
    ASSERT_NE(body, nullptr);
    std::vector<int32_t> ids;
    Singleton<OSCClient>::instance().getTargetIds(ids);
    // "o" opens the submenu, one Down is typed for each target listed before the wanted one, and
    // Return picks it. With ids 4 and 7 and the target 7, the keys are o, Down, Return. The id
    // must be in the list, or the count would run past the last entry.
    std::vector<int> keys{'o'};
    keys.insert(keys.end(), size_t(std::find(ids.begin(), ids.end(), id) - ids.begin()), WXK_DOWN);
    keys.push_back(WXK_RETURN);
    rightClickAndType(program, program.screenPointOf(*body), keys);
    // The link between module and target is read from the client, since the typed keys themselves
    // give no sign of whether they hit the right entry.
    ASSERT_TRUE(program.waitUntil(
        [&] { return Singleton<OSCClient>::instance().hasModuleTarget(one->getUID(), id); }))
        << "the menu did not send the module to the target";

    // A parameter change (Ctrl+3: bypass) goes to the target.
    ASSERT_TRUE(program.clickModule("One"));
    program.pressKey('3', wxMOD_CONTROL);
    const std::vector<std::string> first = desk.collect(program, 1200);
    EXPECT_TRUE(datagramsHold(first, "/One/")) << first.size() << " datagrams";
    // Ten milliseconds are enough here: the program already ran for 1200 ms, and anything sent to
    // the other port would be waiting in its socket.
    EXPECT_EQ(other.collect(program, 10).size(), 0u);

    // Edited to the other port.
    ASSERT_TRUE(clickListRow(program, window->getList(), "Desk"));
    program.typeInto(window->getPortField(), std::to_string(other.port()));
    program.click(centreOf(window->getApplyButton()));
    // The target is looked up by its old id, so the edit must change it in place. The module is
    // linked to that id and would lose its target if "Apply" made a new one.
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            std::string name, host;
            uint32_t port = 0;
            return Singleton<OSCClient>::instance().getTarget(id, name, host, port) &&
                   int(port) == other.port();
        }));
    ASSERT_TRUE(program.clickModule("One"));
    // The module is bypassed already, so another mode is chosen to have a real change to send.
    program.pressKey('1', wxMOD_CONTROL);
    EXPECT_TRUE(datagramsHold(other.collect(program, 1200), "/One/"));
    EXPECT_EQ(desk.collect(program, 10).size(), 0u);

    // Deleted: nothing more.
    ASSERT_TRUE(clickListRow(program, window->getList(), "Desk"));
    program.click(centreOf(window->getDeleteButton()));
    ASSERT_TRUE(program.waitUntil([] { return oscTargetNamed("Desk") < 0; }));
    // The same click and shortcut that produced datagrams before now have to produce none at
    // either port.
    ASSERT_TRUE(program.clickModule("One"));
    program.pressKey('3', wxMOD_CONTROL);
    EXPECT_EQ(other.collect(program, 800).size() + desk.collect(program, 10).size(), 0u);
    // Takes the module out of bypass again.
    program.pressKey('1', wxMOD_CONTROL);
    window->Hide();
}

// The tree of the open patch, a module added and removed, a method's
// address and help, "Copy to Clipboard", and the port with "Apply".
TEST(ProgramOSCWindows, TheServerWindowShowsTheAddressTreeAndMovesThePort)
{
    Program& program = Program::get();
    const std::string path = program.scratchFolder("osc-server") + "/tree.trunel";
    std::ofstream(path) << patchDocument("Tree",
                                         {moduleElement("UID_2", "com.zentor.Constant", "Leaf", 40, 40)});
    ASSERT_TRUE(program.openPatch(path));
    Trunel* leaf = program.findModule("Leaf");
    ASSERT_NE(leaf, nullptr);

    ASSERT_TRUE(program.chooseMenu("Tools", "OSC Server"));
    OSCGUI* window = oscWindowsOf(program).server();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(program.waitUntil([&] { return window->IsShown(); }));
    wxTreeCtrl* tree = window->getTree();
    EXPECT_GT(tree->GetChildrenCount(window->getRootItem(), false), 0u);
    EXPECT_TRUE(window->methodItem("/", "open").IsOk()) << "the built-in commands";
    // The tree follows the patch with a delay, so the node is waited for rather than expected at
    // once.
    ASSERT_TRUE(program.waitUntil([&] { return window->nodeOf(leaf->getUID()).IsOk(); }));
    EXPECT_EQ(tree->GetItemText(window->nodeOf(leaf->getUID())), "Leaf");

    // A module added from the palette, then removed with Delete.
    std::vector<std::string> before;
    // The new module's id is not known in advance; it is found as the one id absent from this
    // snapshot.
    for (const auto& [id, module] : program.root()->getChildren())
        before.push_back(id);
    ASSERT_TRUE(program.addFromPalette("com.zentor.Constant"));
    std::string added;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            // The id and its tree node may turn up at different times. The captured id is kept
            // between polls, and the wait ends only when both are there.
            for (const auto& [id, module] : program.root()->getChildren())
                if (std::find(before.begin(), before.end(), id) == before.end())
                    added = id;
            return !added.empty() && window->nodeOf(added).IsOk();
        }))
        << "no node for the module added";
    // The name is read while the module still exists; after the Delete key only the id is used, to
    // see its node go.
    const std::string addedName = program.root()->findTrunel(added)->getName();
    ASSERT_TRUE(program.clickModule(addedName));
    program.pressKey(WXK_DELETE);
    EXPECT_TRUE(program.waitUntil([&] { return !window->nodeOf(added).IsOk(); })) << "the node stayed";

    // A method: its address and help, and the address on the clipboard.
    const wxTreeItemId node = window->nodeOf(leaf->getUID());
    ASSERT_TRUE(node.IsOk());
    // The rectangle of an item can be had only while it is visible, so the node is expanded, the
    // method scrolled into view and the window given time to redraw before GetBoundingRect.
    tree->Expand(node);
    wxTreeItemIdValue cookie;
    const wxTreeItemId method = tree->GetFirstChild(node, cookie);
    ASSERT_TRUE(method.IsOk());
    const std::string methodName = tree->GetItemText(method).utf8_string();
    tree->EnsureVisible(method);
    window->Raise();
    program.pump(300);
    wxRect rect;
    // The last argument asks for the label's rectangle alone, so its middle lies on the text and
    // the click selects the item.
    ASSERT_TRUE(tree->GetBoundingRect(method, rect, true));
    program.click(tree->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
    ASSERT_TRUE(program.waitUntil([&] { return !window->addressText().empty(); }))
        << "the click at " << rect.x << "," << rect.y << " selected nothing";
    // An address is built from the module's name and the method's: the method Mode of this module
    // is /Leaf/Mode.
    EXPECT_EQ(window->addressText(), "/Leaf/" + methodName);
    std::string help;
    // The expected help comes from the server itself, so the test holds whatever text the first
    // method has.
    OSCServer::instance().getMethodDescription(leaf->getUID(), methodName, help);
    EXPECT_EQ(window->descriptionText(), help);
    program.click(centreOf(window->FindWindow(OSCGUI::copyId)));
    program.pump(300);
    std::string copied;
    // If the clipboard cannot be opened or holds no text, the string stays empty and the
    // comparison below fails. Each successful Open needs its Close, or other programs could not
    // use the clipboard.
    if (wxTheClipboard->Open())
    {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            copied = data.GetText().utf8_string();
        wxTheClipboard->Close();
    }
    EXPECT_EQ(copied, "/Leaf/" + methodName);

    // Another port, "Apply": an oscsend there sets the mode.
    int moved = 0;
    {
        // The listener only finds a free port. Its block ends before the server is told to move,
        // because the server could not bind a port that is still held.
        OSCListener probe;
        moved = probe.port();
    }
    program.typeInto(window->getPortField(), std::to_string(moved));
    program.click(centreOf(window->FindWindow(OSCGUI::applyId)));
    ASSERT_TRUE(program.waitUntil([&] { return OSCServer::instance().getBoundPort() == moved; }))
        << "bound to " << OSCServer::instance().getBoundPort();
    // oscsend is a separate process, and "s" marks the argument as a string. Exit code 0 says only
    // that the datagram was sent; whether the server answers on the new port shows in the module's
    // mode, where 2 stands for Bypass.
    const std::string command = "oscsend 127.0.0.1 " + std::to_string(moved) + " /Leaf/Mode s Bypass";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(program.waitUntil([&] { return leaf->getProcessingMode() == 2; }))
        << "no answer on the new port";
    // Back to the harness's own port, which is also the one expected after the server has been
    // switched off and on below.
    program.typeInto(window->getPortField(), std::to_string(program.oscPort()));
    program.click(centreOf(window->FindWindow(OSCGUI::applyId)));
    EXPECT_TRUE(program.waitUntil([&] { return OSCServer::instance().getBoundPort() == program.oscPort(); }));

    // "Enable" off: the server stops and the tree empties; on: both back.
    setCheckBox(program, window->getEnableBox(), false);
    // Checked without a wait: once the box reads off, the server must already have stopped.
    EXPECT_FALSE(OSCServer::instance().isRunning());
    EXPECT_EQ(tree->GetChildrenCount(window->getRootItem(), false), 0u);
    // The fallback -1 tells a preference that was not written from one saved as 0.
    EXPECT_EQ(Prefs::readIntOr(SettingsKeys::OSC_server, -1), 0);
    setCheckBox(program, window->getEnableBox(), true);
    EXPECT_TRUE(OSCServer::instance().isRunning());
    EXPECT_EQ(Prefs::readIntOr(SettingsKeys::OSC_server, -1), 1);
    EXPECT_TRUE(program.waitUntil([&] { return window->nodeOf(leaf->getUID()).IsOk(); }))
        << "the tree came not back";
    // Switching on again has to bind the same port as before, not just any port.
    EXPECT_TRUE(program.waitUntil([&] { return OSCServer::instance().getBoundPort() == program.oscPort(); }));
    window->Hide();
}

// Off, nothing shows; on, what the server got, what it did not match and
// what the client sent; off again, nothing more.
TEST(ProgramOSCWindows, TheMonitorShowsTrafficOnlyWhileSwitchedOn)
{
    Program& program = Program::get();
    OSCListener target;
    const std::string path = program.scratchFolder("osc-monitor") + "/watch.trunel";
    std::ofstream(path) << patchDocument("Watch",
                                         {moduleElement("UID_2", "com.zentor.Constant", "Eye", 40, 40)});
    ASSERT_TRUE(program.openPatch(path));
    Trunel* eye = program.findModule("Eye");
    ASSERT_NE(eye, nullptr);
    OSCClient& client = Singleton<OSCClient>::instance();
    int32_t id = 0;
    // The target is made directly in the client because only the monitor window is under test
    // here. The client fills in the id, which the module link and the clean-up need.
    ASSERT_TRUE(client.addTarget("Watcher", "127.0.0.1", int64_t(target.port()), id, nullptr));
    ASSERT_TRUE(client.addModuleTarget(eye->getUID(), id));
    // An earlier test may have left the client running, so it is started only when it is not.
    if (!client.isRunning())
        client.startThread();

    ASSERT_TRUE(program.chooseMenu("Tools", "OSC Monitor"));
    OSCMonitorGUI* window = oscWindowsOf(program).monitor();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(program.waitUntil([&] { return window->IsShown(); }));
    EXPECT_FALSE(window->getEnableBox()->GetValue());
    // Joins the three fields into one text, so a single comparison notices a change in any of
    // them.
    const auto shown = [&]
    {
        return window->getIncomingField()->GetValue().utf8_string() + "|" +
               window->getUnmatchedField()->GetValue().utf8_string() + "|" +
               window->getOutgoingField()->GetValue().utf8_string();
    };
    // Later checks compare with this snapshot, so they hold even if the fields start with some
    // text.
    const std::string empty = shown();
    ASSERT_TRUE(program.sendOSC("/no/such/place"));
    ASSERT_TRUE(program.sendOSC("/Eye/Mode", {"Mute"}));
    // The changed mode proves that the server received and handled the message while the monitor
    // was off; an unchanged window is then due to the switch and not to lost traffic.
    EXPECT_TRUE(program.waitUntil([&] { return eye->getProcessingMode() == 1; }));
    program.pump(400);
    EXPECT_EQ(shown(), empty) << "shown while off";

    setCheckBox(program, window->getEnableBox(), true);
    ASSERT_TRUE(program.sendOSC("/no/such/place"));
    // The module is muted from the step before, so this is a real change that the server has to
    // match and carry out.
    ASSERT_TRUE(program.sendOSC("/Eye/Mode", {"Processing"}));
    ASSERT_TRUE(program.clickModule("Eye"));
    // Bypassing the module in the program makes the client send to the target, which gives the
    // outgoing field its entry.
    program.pressKey('3', wxMOD_CONTROL);
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            return window->getUnmatchedField()->GetValue().Contains("/no/such/place") &&
                   window->getIncomingField()->GetValue().Contains("/Eye/Mode") &&
                   window->getOutgoingField()->GetValue().Contains("Watcher");
        }))
        << shown();

    setCheckBox(program, window->getEnableBox(), false);
    // Switching off need not clear the fields; what counts is that the text present now stays the
    // same while one message comes in and one change goes out.
    const std::string seen = shown();
    ASSERT_TRUE(program.sendOSC("/no/such/place/again"));
    program.pressKey('1', wxMOD_CONTROL);
    program.pump(500);
    EXPECT_EQ(shown(), seen) << "shown while off";
    // The client outlives the test, so its target is taken out again before the listener closes.
    client.removeTarget(id, nullptr);
    window->Hide();
}

} // namespace
} // namespace zentor::test
