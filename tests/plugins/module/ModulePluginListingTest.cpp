// Listing module plug-in libraries in a child process, and the factory's
// modules of the listed types.

#include "ModulePluginFixture.h"
#include "engine_records/InstanceEvent.h"
#include "factory/PluginFactory.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "plugins/module/ChildPluginLister.h"
#include "plugins/module/ModulePluginHosting.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zentor::test
{
namespace
{

namespace fs = std::filesystem;

// Each ending keeps the output written before it, including the part sent ahead of a signal or a
// timeout. The status is the exit code or the signal number, and 0 for the two endings that have
// neither. The hanging row uses exec, so that the sleep replaces the shell and is itself the
// process to be stopped.
TEST(LocalChildRunner, ReportsExitSignalTimeoutAndOutput)
{
    LocalChildRunner runner;
    const struct
    {
        const char* name;
        std::string program;
        std::vector<std::string> arguments;
        ChildOutcome::Ending ending;
        int status;
        std::string output;
    } cases[] = {
        {"exit", "/bin/sh", {"-c", "echo listed >&3; exit 3"}, ChildOutcome::Exited, 3, "listed\n"},
        {"signal", "/bin/sh", {"-c", "printf part >&3; kill -SEGV $$"}, ChildOutcome::Signalled, 11, "part"},
        {"hang", "/bin/sh", {"-c", "printf before >&3; exec sleep 30"}, ChildOutcome::TimedOut, 0, "before"},
        {"no program", "/nowhere/lister", {}, ChildOutcome::NotStarted, 0, ""},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // The 500 ms limit applies to each row; only the sleeping one is meant to reach it.
        const ChildOutcome outcome = runner.run(entry.program, entry.arguments, 500);
        EXPECT_EQ(outcome.ending, entry.ending);
        EXPECT_EQ(outcome.status, entry.status);
        EXPECT_EQ(outcome.output, entry.output);
    }
}

// Gives each test an empty program folder of its own. Members are built in the order declared, so
// the temporary settings are in place before the base folder is written, and home exists before
// the plugins path is formed from it.
class ModulePluginListing : public ::testing::Test
{
protected:
    ModulePluginListing() : plugins(home.path() + "/plugins")
    {
        Prefs::writeString(SettingsKeys::Application_baseDir_x64, home.path());
        fs::create_directories(plugins);
    }
    ~ModulePluginListing() override
    {
        // The lister handed over by a test is a local of its body and is already destroyed here,
        // so the pointer must be cleared before anything lists again.
        setPluginLibraryLister(nullptr);
        uninstallModulePluginHosting();
    }
    // The copy gets a name chosen by the test, separate from the plug-in's own, which also fixes
    // its place in the expected log.
    void add(const std::string& plugin, const std::string& file)
    {
        fs::copy_file(modulePluginPath(plugin), plugins + "/" + file);
    }

    TempSettings settings;
    TempFolder home;
    const std::string plugins;
};

// The libraries are opened by the lister program in a child, so a crash or a hang ends that child
// and the factory goes on with the next file. The log shows how far each one came: the crashing
// and the hanging library stop after "before filling info", and Gain alone gets "back from filling
// info".
TEST_F(ModulePluginListing, ACrashingOrHangingLibraryIsSkippedAndTheOthersListed)
{
    add("CrashInFill", "crash.so");
    add("Gain", "gain.so");
    add("HangInFill", "hang.so");
    add("NoEntries", "noentries.so");
    LocalChildRunner runner;
    // One second is the limit for the hanging library; it has to suffice for the working one.
    ChildPluginLister lister(TRUNEL_PLUGIN_LISTER, runner, 1000);
    setPluginLibraryLister(&lister);
    LogCapture log;
    PluginFactory factory;

    // The first letter of an entry is the severity and the message starts at the third character.
    // The line "E loader" stands for the system loader's own text, of which only "undefined
    // symbol" is compared.
    const std::vector<std::string> expected = {
        "I attempting to load: " + plugins + "/crash.so",
        "I before queriying numTrunels",
        "I 1 trunels",
        "I before filling info: 0",
        "E " + plugins + "/crash.so is not a Trunel plugin1! signal 11",
        "I attempting to load: " + plugins + "/gain.so",
        "I before queriying numTrunels",
        "I 1 trunels",
        "I before filling info: 0",
        "I back from filling info: 0",
        "I attempting to load: " + plugins + "/hang.so",
        "I before queriying numTrunels",
        "I 1 trunels",
        "I before filling info: 0",
        "E " + plugins + "/hang.so is not a Trunel plugin1! timed out",
        "I attempting to load: " + plugins + "/noentries.so",
        "E " + plugins + "/noentries.so is not a Trunel plugin2! ",
        "E loader",
    };
    const std::vector<std::string> lines = log.lines();
    // The sizes are asserted first because the loop indexes both lists together.
    ASSERT_EQ(lines.size(), expected.size()) << log.text();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i][0], expected[i][0]);
        if (expected[i] == "E loader")
            EXPECT_NE(messageOf(lines[i]).find("undefined symbol"), std::string::npos);
        else
            EXPECT_EQ(messageOf(lines[i]), expected[i].substr(2));
    }
    std::vector<TrunelDescription> descriptions;
    factory.getDescriptions(descriptions);
    // Of the four libraries only Gain leaves a description; a partly listed one must not appear in
    // the menu.
    ASSERT_EQ(descriptions.size(), 1u);
    EXPECT_EQ(descriptions[0].identifier, "com.test.module.Gain");
    EXPECT_EQ(descriptions[0].displayName, "Gain");
    EXPECT_EQ(descriptions[0].menuPath, "Test Plugins\tGain");
}

TEST_F(ModulePluginListing, TheInstalledHostingMakesNamedModulesThatPlay)
{
    add("Gain", "gain.so");
    installModulePluginHosting(TRUNEL_PLUGIN_LISTER);
    PluginFactory factory;
    RecordingContext context;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<Trunel>> made;
    // Two modules of one type show the numbering of names. The events are taken after each
    // creation, so a rename is collected once and in order.
    for (int i = 0; i < 2; ++i)
    {
        made.emplace_back(factory.createTrunel(&context, "com.test.module.Gain"));
        ASSERT_TRUE(made.back());
        // Checked before the static_cast below, which would not notice a module of another class.
        EXPECT_NE(dynamic_cast<TrunelPlug*>(made.back().get()), nullptr);
        EXPECT_EQ(static_cast<TrunelPlug&>(*made.back()).getLibraryPath(), plugins + "/gain.so");
        for (const InstanceEvent& event : context.takeEvents())
            if (event.kind == InstanceEventRenameTrunel)
                names.push_back(std::string(event.getText()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Gain_0", "Gain_1"}));
    EXPECT_EQ(made[0]->getTypeId(), "com.test.module.Gain");
    EXPECT_EQ(made[0]->getTypeName(), "Gain");
}

} // namespace
} // namespace zentor::test
