// The main window's OSC windows: made hidden, each left at its place when
// they are destroyed and made there again; destroyed, none is told of the
// client's or the monitor's changes any more. The server window's tree as
// the server's notifications shape it.

#include "app/windows/OSCWindows.h"
#include "app/windows/OSCClientGUI.h"
#include "app/windows/OSCGUI.h"
#include "app/windows/OSCMonitorGUI.h"
#include "foundation/Prefs.h"
#include "foundation/Singleton.h"
#include "osc/OSCClient.h"
#include "osc/OSCMonitor.h"
#include "osc/OSCServer.h"
#include "support/TempSettings.h"
#include "support/gui/FakeDisplayLayout.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

TEST(OSCWindows, EachComesBackWhereItWasLeftAndNoneHearsOfChangesOnceDestroyed)
{
    test::TempSettings settings;
    // Every place used below lies within both rectangles of this one display, so none gives cause
    // to move a window.
    test::FakeDisplayLayout layout({test::FakeDisplay{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}});
    auto* parent = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(10, 10), wxSize(300, 200));
    OSCClient& client = Singleton<OSCClient>::instance();
    // Called for its effect alone: the server exists before the windows are made.
    OSCServer::instance();
    OSCMonitor& monitor = Singleton<OSCMonitor>::instance();

    auto windows = std::make_unique<OSCWindows>(parent);
    ASSERT_NE(windows->client(), nullptr);
    ASSERT_NE(windows->server(), nullptr);
    ASSERT_NE(windows->monitor(), nullptr);
    // Plain pointers to windows that OSCWindows manages; they dangle after the reset and are
    // fetched anew for the second set.
    std::vector<wxFrame*> frames{windows->client(), windows->server(), windows->monitor()};
    // Paired with frames by index. All coordinates differ between windows, so places swapped among
    // them would be noticed.
    const std::vector<wxPoint> places{{200, 150}, {320, 90}, {500, 120}};
    for (size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_FALSE(frames[i]->IsShown()) << frames[i]->GetTitle();
        frames[i]->Move(places[i]);
    }
    EXPECT_EQ(windows->client()->GetTitle(), "OSC Client Config");
    windows->showClient();
    windows->showMonitor();
    windows->toggleServer();
    test::pumpEvents(100);
    for (wxFrame* frame : frames)
        EXPECT_TRUE(frame->IsShown()) << frame->GetTitle();
    // The same call that showed the server window hides it when it is visible.
    windows->toggleServer();
    EXPECT_FALSE(windows->server()->IsShown());

    // Destroyed while shown, as the main window's close does.
    windows.reset();
    // Lets any deferred deletion finish, so the changes below meet no living window.
    test::pumpEvents(100);
    int32_t id = 0;
    // A window still registered with the client would be called here after its deletion. The
    // target also serves later, when the new client window must list it.
    ASSERT_TRUE(client.addTarget("Late", "127.0.0.1", int64_t(9000), id, nullptr));
    // A full round of the monitor, from enabling to disabling, with its window gone.
    monitor.setEnabled(true, nullptr);
    monitor.addIncoming("/late");
    monitor.idle();
    monitor.setEnabled(false, nullptr);
    // The fallback -5 matches none of the places, so a key that was never written fails the check.
    EXPECT_EQ(Prefs::readIntOr("OSCClientGUI.x", -5), 200);
    EXPECT_EQ(Prefs::readIntOr("OSCGUI.y", -5), 90);
    EXPECT_EQ(Prefs::readIntOr("OSCMonitorGUI.x", -5), 500);

    windows = std::make_unique<OSCWindows>(parent);
    frames = {windows->client(), windows->server(), windows->monitor()};
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i]->GetPosition(), places[i]) << frames[i]->GetTitle();
    // The new client window lists the target added meanwhile.
    EXPECT_NE(windows->client()->getList()->FindItem(-1, "Late"), -1);
    // Windows first, then their parent, then the pumped events; the singletons go last, when no
    // window is left to refer to them.
    windows.reset();
    parent->Destroy();
    test::pumpEvents(100);
    Singleton<OSCMonitor>::destroy();
    OSCServer::destroy();
    Singleton<OSCClient>::destroy();
}

// The labels of the item's children, in order.
std::vector<std::string> childLabels(wxTreeCtrl* tree, const wxTreeItemId& item)
{
    // Direct children only. The cookie carries the position from one call to the next, an invalid
    // item ends the loop, and an item without children gives an empty list.
    std::vector<std::string> labels;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie))
        labels.push_back(tree->GetItemText(child).utf8_string());
    return labels;
}

TEST(OSCServerWindow, ModuleNodesAreSortedAmongThoseWithChildrenAndFollowRenamesAndRemovals)
{
    test::TempSettings settings;
    // Made without OSCWindows; the test calls the notification methods itself, so the order of
    // events is exact.
    auto* window = new OSCGUI(nullptr, wxDefaultPosition, wxSize(430, 600), OSCServer::instance());
    wxTreeCtrl* tree = window->getTree();
    const wxTreeItemId root = window->getRootItem();
    // Each node with a method under it, but "lone", which has none.
    const auto node =
        [&](const std::string& parent, const std::string& id, const std::string& name, const char* method)
    {
        // The module comes first, because its method is hung under the node this creates.
        window->onModuleAdded(parent, id, name);
        if (method)
            window->onMethodAdded(id, method);
    };
    // They arrive out of order on purpose: "delta" comes last but ends up between "beta" and
    // "gamma", and "al" goes before "alpha", which it begins.
    node("/", "UID_1", "beta", "freq");
    node("/", "UID_2", "alpha", "gain");
    node("/", "UID_3", "gamma", "mode");
    node("/", "UID_4", "lone", nullptr);
    node("/", "UID_5", "al", "x");
    node("/", "UID_6", "delta", "y");
    EXPECT_EQ(childLabels(tree, root),
              (std::vector<std::string>{"al", "alpha", "beta", "delta", "gamma", "lone"}));
    // A parent without a node, a module twice: nothing.
    node("UID_99", "UID_7", "orphan", "z");
    node("/", "UID_1", "again", nullptr);
    // The method sent for UID_7 found no node either. An unknown id gives an invalid item, which
    // IsOk() reveals.
    EXPECT_FALSE(window->nodeOf("UID_7").IsOk());
    // Still six: the second UID_1 neither added an item nor renamed "beta" to "again".
    EXPECT_EQ(childLabels(tree, root).size(), 6u);

    node("UID_1", "UID_10", "inner", "depth");
    // The renamed method keeps its place ahead of the child module, and from then on is found
    // under the new name only.
    window->onMethodRenamed("UID_1", "freq", "pitch");
    EXPECT_EQ(childLabels(tree, window->nodeOf("UID_1")), (std::vector<std::string>{"pitch", "inner"}));
    EXPECT_TRUE(window->methodItem("UID_1", "pitch").IsOk());
    EXPECT_FALSE(window->methodItem("UID_1", "freq").IsOk());
    window->onMethodRemoved("UID_1", "pitch");
    // Removing it a second time finds nothing and leaves "inner" alone.
    window->onMethodRemoved("UID_1", "pitch");
    EXPECT_EQ(childLabels(tree, window->nodeOf("UID_1")), (std::vector<std::string>{"inner"}));
    // Only the label changes: "omega" stays second, where "alpha" stood, as the list after the
    // removal shows. Nodes are not sorted again on a rename.
    window->onModuleRenamed("UID_2", "omega");
    EXPECT_EQ(tree->GetItemText(window->nodeOf("UID_2")), "omega");

    // A node goes with everything below it.
    window->onModuleRemoved("UID_1");
    EXPECT_FALSE(window->nodeOf("UID_1").IsOk());
    // UID_10 was never removed by name; it went as a child of UID_1, and the lookup of its method
    // "depth" went with it.
    EXPECT_FALSE(window->nodeOf("UID_10").IsOk());
    EXPECT_FALSE(window->methodItem("UID_10", "depth").IsOk());
    EXPECT_EQ(childLabels(tree, root), (std::vector<std::string>{"al", "omega", "delta", "gamma", "lone"}));
    window->clearTree(false);
    // The false limits the count to direct children. The root item itself survives the clearing.
    EXPECT_EQ(tree->GetChildrenCount(root, false), 0u);
    EXPECT_FALSE(window->nodeOf("UID_2").IsOk());
    // Detached, then destroyed, then pumped, so the window is gone before the server it was built
    // on.
    window->detach();
    window->Destroy();
    test::pumpEvents(50);
    OSCServer::destroy();
}

} // namespace
} // namespace zentor
