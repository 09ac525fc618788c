// The play toggle, the offline switch, the system messages and the slave
// status command of the main window.

#include "MainWindowFixture.h"

#include "app/mainwindow/MainCommands.h"
#include "engine/DeviceManager.h"
#include "foundation/FileUtilities.h"
#include "foundation/HandOffFile.h"
#include "foundation/Singleton.h"
#include "gui/widgets/ZToggleButton.h"
#include "model/groups/TrunelGroup.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

namespace zentor::test
{
namespace
{

// A gain module whose offline flag the test sets.
class SwitchableGain : public GainModule
{
public:
    void runsOffline(bool on)
    {
        // Only the Offline bit is cleared; the other default flags stay, so the module differs
        // from a plain one in nothing else.
        setCapabilityFlags(on ? TrunelFlags::Default : TrunelFlags::Default & ~TrunelFlags::Offline);
    }
};

class Transport : public MainWindowTest
{
protected:
    // The document is opened in the constructor, so a test can still add to the graph or change
    // the application's mode before it calls build().
    Transport() { document().openDefaultDocument(); }
    // The answer comes from the device manager and not from the window, so it can be held against
    // what the button, the mark and the status field show.
    bool processing() { return Singleton<DeviceManager>::instance().isPlaying(instance.get(), true); }
    bool marked() { return window->GetMenuBar()->IsChecked(MainCommand::Processing); }
    bool pressed() { return window->getPlayButton()->isDown(); }
    // The toggle works both ways: called while stopped it would start the audio, hence the check
    // first.
    void stop()
    {
        if (processing())
            window->togglePlay();
    }
};

TEST_F(Transport, EachWayOfTogglingKeepsButtonMarkAndStatusInStep)
{
    build();
    // The first way is a direct call with neither control flipped beforehand, so the toggle has to
    // change both.
    window->togglePlay();
    EXPECT_TRUE(processing());
    EXPECT_TRUE(pressed());
    EXPECT_TRUE(marked());
    EXPECT_EQ(field(3), "Playing");

    // The menu: the toolkit has flipped the mark, the toggle flips the button.
    window->GetMenuBar()->Check(MainCommand::Processing, false);
    command(MainCommand::Processing);
    EXPECT_FALSE(processing());
    EXPECT_FALSE(pressed());
    EXPECT_FALSE(marked());
    EXPECT_EQ(field(3), "Stopped");

    // The button: its click has flipped it, the toggle flips the mark.
    window->getPlayButton()->setDown(true);
    command(MainCommand::Play);
    EXPECT_TRUE(processing());
    EXPECT_TRUE(pressed());
    EXPECT_TRUE(marked());
    stop();
}

// A refused start puts the button and the mark back, from every source.
TEST_F(Transport, ARefusedStartPutsBothBack)
{
    build();
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    // With its instance unknown to the device manager, the start is refused. The window itself is
    // left as it was.
    devices.unregisterInstance(instance.get());
    struct Case
    {
        const char* name;
        int id;
    };
    // Each source leaves the controls in a different state before the toggle runs: the key flips
    // neither, the menu has already set the mark, and the button is already down. All three must
    // end with both off.
    for (const Case& c : {Case{"key", MainCommand::PlayStop}, Case{"menu", MainCommand::Processing},
                          Case{"button", MainCommand::Play}})
    {
        SCOPED_TRACE(c.name);
        if (c.id == MainCommand::Processing)
            window->GetMenuBar()->Check(MainCommand::Processing, true);
        if (c.id == MainCommand::Play)
            window->getPlayButton()->setDown(true);
        // A new capture for each case means the failure line has to come from this case and not
        // from an earlier one.
        LogCapture log;
        command(c.id);
        EXPECT_TRUE(log.contains("toggle, play failure"));
        EXPECT_FALSE(pressed());
        EXPECT_FALSE(marked());
        EXPECT_EQ(field(3), "Stopped");
    }
    // The device manager is a singleton that outlives this test's body, so the registration is put
    // back.
    devices.registerInstance(instance.get());
}

TEST_F(Transport, OfflineIsRefusedForModulesThatCannotRunOffline)
{
    auto* group = new TrunelGroup();
    group->applyName("G1");
    ASSERT_TRUE(group->init(instance.get(), instance->getDSPInfo()));
    ASSERT_TRUE(root()->addTrunel(group));
    auto* module = new SwitchableGain();
    module->applyName("M");
    module->runsOffline(false);
    ASSERT_TRUE(module->init(instance.get(), instance->getDSPInfo()));
    ASSERT_TRUE(group->addTrunel(module));
    // This module can run offline, so it must be absent from the list in the error text.
    addGain("Fine");
    const std::string top = root()->getName();
    // Names in the error are full paths from the root. A root called Top gives Top.G1 and
    // Top.G1.M, and a root without a name gives G1 and G1.M.
    const std::string prefix = top.empty() ? "" : top + ".";
    build();

    // The mark is set by hand, as the toolkit would do on a click, so the check after the refusal
    // proves that it was taken back.
    window->GetMenuBar()->Check(MainCommand::Offline, true);
    command(MainCommand::Offline);
    // The group is listed along with its module, although only the module had its flag cleared,
    // and it comes first.
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{
                                  "These trunels can't run in offline mode. Please remove them from the "
                                  "graph.\n\n" +
                                  prefix + "G1\n" + prefix + "G1.M\n|logged"}));
    EXPECT_FALSE(window->GetMenuBar()->IsChecked(MainCommand::Offline));
    EXPECT_FALSE(instance->isOffline());

    // Once the module can run offline the switch goes through.
    module->runsOffline(true);
    dialogs.errors.clear();
    // Called without touching the menu first: the mark has to follow the switch by itself.
    window->setOffline(true);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(instance->isOffline());
    EXPECT_TRUE(window->GetMenuBar()->IsChecked(MainCommand::Offline));
    window->setOffline(false);
    EXPECT_FALSE(instance->isOffline());
}

TEST_F(Transport, TheOfflineSwitchDoesNothingInSlaveMode)
{
    application.reWireMode = true;
    build();
    // Slave mode makes the call end silently: there is no error box and the instance stays as it
    // was.
    window->setOffline(true);
    EXPECT_FALSE(instance->isOffline());
    EXPECT_TRUE(dialogs.errors.empty());
    application.reWireMode = false;
}

TEST_F(Transport, SuspendAndResume)
{
    build();
    LogCapture log;
    // Stopped: a suspend and a resume push nothing.
    window->onSystemMessage(SystemMessage::Suspend, 0);
    window->onSystemMessage(SystemMessage::ResumeAutomatic, 0);
    pumpEvents(20);
    EXPECT_FALSE(processing());
    EXPECT_FALSE(log.contains("PBT_APMSUSPEND and processing is on, so stopping audio"));

    struct Case
    {
        bool resumeFlag;
        bool playingAfterResume;
    };
    // Playback is stopped by the suspend in both cases. It comes back on resume only where the
    // restart flag is set.
    for (const Case& c : {Case{false, false}, Case{true, true}})
    {
        SCOPED_TRACE(c.resumeFlag);
        setRestartAudioOnResume(c.resumeFlag);
        window->togglePlay();
        ASSERT_TRUE(processing());
        // Lines from the previous round would satisfy the checks below, so the capture is emptied
        // after the start and before the suspend.
        log.clear();
        window->onSystemMessage(SystemMessage::Suspend, 0);
        pumpEvents(20);
        EXPECT_TRUE(log.contains("PBT_APMSUSPEND and processing is on, so stopping audio"));
        EXPECT_FALSE(processing());
        EXPECT_FALSE(pressed());
        window->onSystemMessage(SystemMessage::ResumeAutomatic, 0);
        pumpEvents(20);
        EXPECT_EQ(processing(), c.playingAfterResume);
        EXPECT_EQ(log.contains("PBT_APMRESUMEAUTOMATIC and processing was on, so restarting audio"),
                  c.playingAfterResume);
        EXPECT_EQ(pressed(), c.playingAfterResume);
        // The second case ends playing and is stopped here. After the first case this does
        // nothing, and the next togglePlay() again begins from a stopped state.
        stop();
    }
    setRestartAudioOnResume(false);
}

TEST_F(Transport, ADeviceChangeRefreshesThePortsOnce)
{
    build();
    window->onSystemMessage(SystemMessage::DeviceNodesChanged, 0);
    EXPECT_EQ(ports.refreshes, 1);
    // The backend's notice arrives on GUI idle.
    ports.changed = true;
    // The first idle call takes the notice and refreshes, and the second finds none left. Together
    // with the refresh above the count is 2, not 3.
    window->onGuiIdle(0.0);
    window->onGuiIdle(0.0);
    EXPECT_EQ(ports.refreshes, 2);
}

TEST_F(Transport, ClearingTheSlaveStatus)
{
    // The hand-off file's path follows XDG_RUNTIME_DIR. An empty folder there means no file exists
    // at first, and a real one of the user's is never touched.
    TempFolder runtime;
    ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", runtime.path()};
    application.reWireMode = true;
    build();
    // With no file to delete the clearing fails, and the menu item stays enabled so that it can be
    // tried again.
    window->onClearReWireStatus();
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Cannot clear the status. Please try to delete the "
                                                        "trunel.params file manually|quiet"}));
    EXPECT_TRUE(window->GetMenuBar()->IsEnabled(MainCommand::ClearReWireMode));

    // Now there is a file, so the same command succeeds: it deletes the file, disables its own
    // menu item and asks for a restart.
    ASSERT_TRUE(writeHandOffFile(44100, 256, 1));
    dialogs.errors.clear();
    command(MainCommand::ClearReWireMode);
    EXPECT_FALSE(fileExists(handOffFilePath()));
    EXPECT_FALSE(window->GetMenuBar()->IsEnabled(MainCommand::ClearReWireMode));
    EXPECT_EQ(dialogs.errors,
              (std::vector<std::string>{
                  "You need to restart Trunel to have standalone mode available again|quiet"}));
    application.reWireMode = false;
}

} // namespace
} // namespace zentor::test
