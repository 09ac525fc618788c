// Every test plug-in's editor window in the running program, opened by a
// double-click on its box: a VST 2 library's own editor or its generic
// window of a row per parameter, and the VST 3 bundle's view. At its first
// size and resized small and large, without a window manager and with one,
// every control, bar and button shows, drawn and apart from the others (the
// check the built-in editors' rows use). The test libraries that fault on
// purpose, or list 32767 parameters, are left to their own rows.

#include "EditorLayoutCheck.h"
#include "PluginProgramRows.h"
#include "ProgramHarness.h"
#include "ScreenGrab.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"

#include <gtest/gtest.h>

#include <wx/toplevel.h>

#include <filesystem>

namespace zentor::test
{
namespace
{

// The VST 2 test libraries that load and process as plug-ins do.
const char* const kVST2Plugins[] = {"Gain",          "Recorder",   "Speakers", "MainOnly", "MidiEcho",
                                    "MidiSink",      "Automation", "Programs", "OddNames", "TimeJournal",
                                    "ParameterList", "Biquad",     "Chunk",    "IOChange", "Editor"};

// The module of the class alone in a patch, its window opened through its
// box and checked at every size, then closed.
void checkWindowOf(Program& program, const std::string& identifier)
{
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(program
                     .openThroughOSC(
                         "plugin-layout.trunel",
                         patchDocument("Plugin layout", {moduleElement("UID_3", identifier, "Plugin", 0, 0)}))
                     .empty());
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    program.pump(200);
    Trunel* module = program.root() ? program.root()->findTrunel("UID_3") : nullptr;
    ASSERT_NE(module, nullptr) << program.logText();
    doubleClickBox(program, "Plugin");
    if (module->getGUIType() == EditorKindNone)
    {
        // No editor and no parameters: nothing to show.
        program.pump(300);
        EXPECT_EQ(module->getGUI(), nullptr) << "a window for a plug-in with nothing to show";
        return;
    }
    wxTopLevelWindow* window = nullptr;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            window = dynamic_cast<wxTopLevelWindow*>(module->getGUI());
            return window && window->IsShown();
        }))
        << "no window after the double-click\n"
        << program.logText();
    window->Raise();
    program.pump(300);
    expectLayoutAtEverySize(*window, true);
    module->closeGUI();
    program.pump(100);
}

// Most test libraries name one plug-in id, which the palette lists once:
// each is checked alone in the user's folder (the one of another suite
// that shares the id set aside meanwhile), and the folder is left as found.
void checkEveryPluginWindow()
{
    Program& program = Program::get();
    const std::string folder = program.home() + "/vst";
    auto linkOf = [&](const std::string& name) { return folder + "/" + name + ".so"; };
    auto present = [](const std::string& link)
    { return std::filesystem::exists(std::filesystem::symlink_status(link)); };
    auto place = [&](const std::string& name)
    {
        if (!present(linkOf(name)))
            std::filesystem::create_symlink(std::string(TRUNEL_VST_TEST_PLUGIN_DIR) + "/" + name + ".so",
                                            linkOf(name));
    };
    const bool throwingWasThere = present(linkOf("ProcessThrow"));
    std::filesystem::remove(linkOf("ProcessThrow"));
    for (const char* name : kVST2Plugins)
    {
        SCOPED_TRACE(name);
        for (const char* other : kVST2Plugins)
            if (std::string(other) != "Editor")
                std::filesystem::remove(linkOf(other));
        place(name);
        ASSERT_TRUE(program.chooseMenu("Edit", "Update plugins and groups"));
        std::string identifier;
        ASSERT_TRUE(program.waitUntil([&] { return !(identifier = vst2IdentifierOf(linkOf(name))).empty(); }))
            << name << " is not in the palette\n"
            << program.logText();
        checkWindowOf(program, identifier);
    }
    for (const char* other : kVST2Plugins)
        if (std::string(other) != "Editor")
            std::filesystem::remove(linkOf(other));
    if (throwingWasThere)
        place("ProcessThrow");
    ASSERT_TRUE(program.chooseMenu("Edit", "Update plugins and groups"));
    program.pump(100);
    SCOPED_TRACE("VST 3 view");
    scanWithOnly(program, "Editor", "Editor");
    checkWindowOf(program, kModuleClass);
    openEmptyPatch(program);
}

TEST(ProgramPluginWindows, EveryTestPluginsWindowShowsEveryControlAtEverySize)
{
    checkEveryPluginWindow();
}

TEST(ProgramPluginWindowsManaged, UnderAWindowManagerEveryTestPluginsWindowShowsEveryControlAtEverySize)
{
    WindowManagerRun manager;
    ASSERT_TRUE(manager.running()) << "openbox did not start (is the openbox package installed?)";
    checkEveryPluginWindow();
}

} // namespace
} // namespace zentor::test
