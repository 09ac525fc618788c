// The main window's OSC windows: made hidden, each left at its place when
// they are destroyed and made there again; destroyed, none is told of the
// client's or the monitor's changes any more.

#include "app/OSCWindows.h"
#include "app/OSCClientGUI.h"
#include "app/OSCGUI.h"
#include "app/OSCMonitorGUI.h"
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

namespace zentor
{
namespace
{

TEST(OSCWindows, EachComesBackWhereItWasLeftAndNoneHearsOfChangesOnceDestroyed)
{
    test::TempSettings settings;
    test::FakeDisplayLayout layout({test::FakeDisplay{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}});
    auto* parent = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(10, 10), wxSize(300, 200));
    OSCClient& client = Singleton<OSCClient>::instance();
    OSCServer::instance();
    OSCMonitor& monitor = Singleton<OSCMonitor>::instance();

    auto windows = std::make_unique<OSCWindows>(parent);
    ASSERT_NE(windows->client(), nullptr);
    ASSERT_NE(windows->server(), nullptr);
    ASSERT_NE(windows->monitor(), nullptr);
    std::vector<wxFrame*> frames{windows->client(), windows->server(), windows->monitor()};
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
    windows->toggleServer();
    EXPECT_FALSE(windows->server()->IsShown());

    // Destroyed while shown, as the main window's close does.
    windows.reset();
    test::pumpEvents(100);
    int32_t id = 0;
    ASSERT_TRUE(client.addTarget("Late", "127.0.0.1", int64_t(9000), id, nullptr));
    monitor.setEnabled(true, nullptr);
    monitor.addIncoming("/late");
    monitor.idle();
    monitor.setEnabled(false, nullptr);
    EXPECT_EQ(Prefs::readIntOr("OSCClientGUI.x", -5), 200);
    EXPECT_EQ(Prefs::readIntOr("OSCGUI.y", -5), 90);
    EXPECT_EQ(Prefs::readIntOr("OSCMonitorGUI.x", -5), 500);

    windows = std::make_unique<OSCWindows>(parent);
    frames = {windows->client(), windows->server(), windows->monitor()};
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i]->GetPosition(), places[i]) << frames[i]->GetTitle();
    // The new client window lists the target added meanwhile.
    EXPECT_NE(windows->client()->getList()->FindItem(-1, "Late"), -1);
    windows.reset();
    parent->Destroy();
    test::pumpEvents(100);
    Singleton<OSCMonitor>::destroy();
    OSCServer::destroy();
    Singleton<OSCClient>::destroy();
}

} // namespace
} // namespace zentor
