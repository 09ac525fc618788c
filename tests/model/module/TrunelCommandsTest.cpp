// The module's string commands and OSC methods.

#include "model/ModelFakes.h"
#include "model/TrunelFixture.h"

#include "foundation/Constants.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/parameters/Parameter.h"
#include "model/services/MonitorWindowService.h"
#include "support/FakeEditorHost.h"
#include "support/FakePresetFileService.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Drives modules through their two command entrances, handleCommand with a command and its
// argument, and oscCallback with an address and typed arguments. Most OSC messages only queue an
// event on the context shared with the fixture, so the tests drain that queue, send a message and
// compare what it left. The user range messages are different and change the parameter within the
// call. What a queued command later does is tested by passing the command straight to
// handleCommand. Fakes take the place of the editor, the preset files, the monitor window and the
// OSC output, and they record or answer the calls that reach them.
class RecordingMonitor : public MonitorWindowService
{
public:
    // Registers itself for its own lifetime, so declaring one in a test is what makes a monitor
    // service available. The destructor sets null and does not bring back an earlier service, so
    // two of these must not overlap.
    RecordingMonitor() { setMonitorWindowService(this); }
    ~RecordingMonitor() override { setMonitorWindowService(nullptr); }
    void openMonitor(Trunel& module, int32_t audioInputs, int32_t audioOutputs, int32_t midiInputs,
                     int32_t midiOutputs, int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        // This flag is the only thing the fake changes on the module. The monitor test sends the
        // command twice and expects one record, so the second command has to be stopped by state
        // left behind by the first.
        module.setMonitoring(true);
        // Fields are joined by spaces in parameter order: "<uid> 1 1 0 0 -1 -1 -1 -1" means one
        // audio input, one audio output, no MIDI, then x, y, width and height of -1.
        opened.push_back(module.getUID() + " " + std::to_string(audioInputs) + " " +
                         std::to_string(audioOutputs) + " " + std::to_string(midiInputs) + " " +
                         std::to_string(midiOutputs) + " " + std::to_string(x) + " " + std::to_string(y) +
                         " " + std::to_string(width) + " " + std::to_string(height));
    }
    std::vector<std::string> opened;
};

// A gain with one parameter "level" (0, Number 0..10).
class LevelModule : public GainModule
{
public:
    // The flags let a test take a capability away, such as Presets, and see which methods remain.
    explicit LevelModule(uint32_t flags = TrunelFlags::Default)
    {
        setCapabilityFlags(flags);
        // The tests rely on both the id 0, which OSC messages pass as their first argument, and
        // the name, which the OSC log shows as "osc level".
        parameters[0] = new Parameter(this, 0, "level", 5.0, GuiType::Slider, true, "", 2, 0.0, 10.0, 0.1,
                                      DisplayCurve::Linear, "");
    }
};

class ModuleCommands : public TrunelTest
{
protected:
    // The commands posted since the last call, as "command|argument".
    std::vector<std::string> postedCommands()
    {
        std::vector<std::string> commands;
        // takeEvents empties the queue, so events of other kinds are dropped here too. A test that
        // needs one of those, such as a rename, must call takeEvents itself.
        for (const InstanceEvent& event : context.takeEvents())
            if (event.kind == InstanceEventTrunelCommand)
                commands.push_back(std::string(event.getFirstText()) + "|" +
                                   std::string(event.getSecondText()));
        return commands;
    }

    // The result does not tell whether the work was done: preset_add, presets_save and others are
    // expected to return false while their effects are checked right after. True is expected only
    // for a UI_ command that reaches an open editor.
    bool command(Trunel& module, const char* name, const std::string& argument = std::string())
    {
        return module.handleCommand(stringCommand(name), argument);
    }
};

TEST_F(ModuleCommands, MethodListsAndHelpTexts)
{
    auto withPresets = make<LevelModule>();
    // Clears the one Presets bit and keeps the other default flags.
    auto without = make<LevelModule>(TrunelFlags::Default & ~TrunelFlags::Presets);
    std::vector<std::string> methods;
    without->getOSCMethods(methods);
    EXPECT_EQ(methods, (std::vector<std::string>{"monitor", "name_set", "parameter_min_set",
                                                 "parameter_max_set", "parameters_osc_update"}));
    methods.clear();
    withPresets->getOSCMethods(methods);
    // Must stop the test on a wrong count, since begin() + 5 would run past the end of a shorter
    // list. The five general methods come first, then the four for presets.
    ASSERT_EQ(methods.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(methods.begin() + 5, methods.end()),
              (std::vector<std::string>{"presets_save", "presets_load", "preset_add", "preset_slot_add"}));

    // Covers the same nine methods as the full list. Texts are compared exactly, including line
    // breaks and the space after them, so any change of wording must be made here as well.
    const std::pair<const char*, const char*> help[] = {
        {"presets_save", "Save current presets to file:\n[string]"},
        {"presets_load", "Load a presets file:\n[string]"},
        {"preset_add", "Add a new static preset (preset name(optional)):\n[string]"},
        {"preset_slot_add", "Add a new dynamic preset (preset name(optional)):\n[string]"},
        {"parameter_min_set",
         "Set the minimum value for a parameter (when applicable)\n paramID: [int] newMinValue: [float]"},
        {"parameter_max_set",
         "Set the maximum value for a parameter (when applicable)\n paramID: [int] newMaxValue: [float]"},
        {"name_set", "Rename this trunel\n: [string]"},
        {"monitor", "Bring the monitoring window for this trunel."},
        {"parameters_osc_update",
         "Will send OSC messages for all parameters to all the OSC Servers for this trunel."},
    };
    for (const auto& entry : help)
    {
        std::string text;
        EXPECT_TRUE(withPresets->getOSCMethodDescription(entry.first, text));
        EXPECT_EQ(text, entry.second);
    }
    std::string untouched = "kept";
    // An unknown method returns false and must leave the caller's string alone.
    EXPECT_FALSE(withPresets->getOSCMethodDescription("syncable_state_change", untouched));
    EXPECT_EQ(untouched, "kept");
}

// Messages become commands for the GUI thread; wrong argument types do
// nothing.
TEST_F(ModuleCommands, OSCMessagesPostCommands)
{
    auto module = make<LevelModule>();
    const OSCArgument text = OSCArgument::fromString("Chorus");
    const OSCArgument number = OSCArgument::fromInt(3);
    struct Case
    {
        const char* address;
        OSCArgumentList arguments;
        std::vector<std::string> commands;
    };
    // The file methods and name_set need a string and post nothing without one. preset_add still
    // posts when its arguments do not fit, but with an empty argument, hence "TRU_preset_add|".
    // monitor ignores its argument, so "Chorus" does not appear after the bar.
    const Case cases[] = {
        {"/patch/gain/presets_load", {number}, {}},
        {"/patch/gain/presets_save", {}, {}},
        {"/patch/gain/preset_add", {text, text}, {"TRU_preset_add|"}},
        {"/patch/gain/preset_add", {number}, {"TRU_preset_add|"}},
        {"/patch/gain/preset_slot_add", {text}, {"TRU_preset_slot_add|Chorus"}},
        {"/patch/gain/monitor", {text}, {"TRU_monitor|"}},
        {"/patch/gain/parameters_osc_update", {}, {"TRU_parameters_osc_update|"}},
        {"/patch/gain/name_set", {number}, {}},
        {"/patch/gain/syncable_state_change", {}, {}},
        {"/patch/gain/unknown", {text}, {}},
        {"", {text}, {}},
    };
    // Drops whatever is already queued, so that the first row sees only its own commands.
    context.takeEvents();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        module->oscCallback(c.address, c.arguments);
        EXPECT_EQ(postedCommands(), c.commands);
    }

    module->oscCallback("/patch/gain/name_set", {text});
    // A rename travels as its own event kind, which postedCommands would discard.
    const std::vector<InstanceEvent> events = context.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InstanceEventRenameTrunel);
    EXPECT_EQ(events[0].getText(), "Chorus");

    // Two strings give the default name.
    EXPECT_FALSE(command(*module, zentor::TrunelCommands::preset_add, ""));
    // The number is still 1 because the preset messages above only queued commands and nothing in
    // this test ran them.
    EXPECT_EQ(module->getPresets().back()->name, "Preset 1");
}

TEST_F(ModuleCommands, UserRangeMessagesActAtOnce)
{
    EventLog log;
    RecordingOsc osc(log);
    setOscParameterSink(&osc);
    FakeEditorHost host;
    auto module = make<LevelModule>();
    // The editor must be open for the changedParameters check further down, which reads the list
    // from the module's editor container.
    module->showGUI(nullptr);
    Parameter* level = module->getParameter(0);
    const std::string address = "/patch/gain/parameter_min_set";

    // In order: the value is missing, the id is a string, the value is a string, there is one
    // argument too many, and no parameter has the id 99. Each must leave the minimum at 0 and send
    // nothing.
    const OSCArgumentList refused[] = {
        {OSCArgument::fromInt(0)},
        {OSCArgument::fromString("0"), OSCArgument::fromFloat(2.0f)},
        {OSCArgument::fromInt(0), OSCArgument::fromString("2")},
        {OSCArgument::fromInt(0), OSCArgument::fromFloat(2.0f), OSCArgument::fromFloat(3.0f)},
        {OSCArgument::fromInt(99), OSCArgument::fromFloat(2.0f)},
    };
    for (const OSCArgumentList& arguments : refused)
        module->oscCallback(address, arguments);
    EXPECT_EQ(level->getUserMin(), 0.0);
    EXPECT_TRUE(log.empty());

    // 2.5 has an exact float form, so it can be compared with the double for equality. The maximum
    // below is sent as an int, which is accepted too and becomes 8.0.
    module->oscCallback(address, {OSCArgument::fromInt(0), OSCArgument::fromFloat(2.5f)});
    EXPECT_EQ(level->getUserMin(), 2.5);
    module->oscCallback("/patch/gain/parameter_max_set", {OSCArgument::fromInt(0), OSCArgument::fromInt(8)});
    EXPECT_EQ(level->getUserMax(), 8.0);
    EXPECT_EQ(log, (EventLog{"osc level", "osc level"}));
    const auto& changed = FakeEditorHost::of(module->getEditorContainer())->changedParameters;
    // The editor hears of id 0 twice, once for each accepted message.
    EXPECT_EQ(std::count(changed.begin(), changed.end(), 0), 2);
    module->closeGUI();
    // The sink is a local object, so the global pointer to it is cleared before the test ends.
    setOscParameterSink(nullptr);
}

TEST_F(ModuleCommands, EditorCommandsReachOnlyAnOpenEditor)
{
    FakeEditorHost host;
    auto module = make<LevelModule>();
    // With no editor open the command is refused and the host sees no call at all.
    EXPECT_FALSE(module->handleCommand("UI_CONTAINED_choice_reset", "3"));
    EXPECT_TRUE(host.calls.empty());
    module->showGUI(nullptr);
    EXPECT_TRUE(module->handleCommand("UI_CONTAINED_choice_reset", "3"));
    // The "UI_" prefix is taken off before the rest goes to the editor with its argument.
    EXPECT_EQ(host.calls.back(), "command CONTAINED_choice_reset 3");
    EXPECT_FALSE(module->handleCommand("OTHER_thing", ""));
    EXPECT_FALSE(command(*module, "no_such_command"));
    module->closeGUI();
}

TEST_F(ModuleCommands, PresetAddNamesCopiesAndRecalls)
{
    FakeEditorHost host;
    auto module = make<LevelModule>();
    Parameter* level = module->getParameter(0);
    module->setParameterDouble(level, 3.0);
    // An empty argument gives the default name. A slot made this way can be written to, while
    // preset_add further down makes a read-only one.
    EXPECT_FALSE(command(*module, zentor::TrunelCommands::preset_slot_add, ""));
    EXPECT_EQ(module->getCurrentPreset(), 0);
    EXPECT_FALSE(module->getPresets()[0]->readOnly);
    EXPECT_EQ(module->getPresets()[0]->name, "Preset 1");

    module->showGUI(nullptr);
    module->setParameterDouble(level, 6.0);
    EXPECT_FALSE(command(*module, zentor::TrunelCommands::preset_add, "Verse"));
    ASSERT_EQ(module->getPresets().size(), 2u);
    EXPECT_TRUE(module->getPresets()[1]->readOnly);
    EXPECT_EQ(module->getPresets()[1]->name, "Verse");
    EXPECT_EQ(module->getCurrentPreset(), 1);
    // The current preset was copied into the new one, after storing it.
    EXPECT_EQ(module->getPresets()[1]->values.at(0).doubleValue, 6.0);
    // This preset was made at 3.0. Finding 6.0 in it shows that adding "Verse" first wrote the
    // live value back into the preset that was current.
    EXPECT_EQ(module->getPresets()[0]->values.at(0).doubleValue, 6.0);
    // rfind with position 0 can match only at the start, so this is a prefix test and leaves the
    // rest of the recorded call open.
    EXPECT_EQ(host.calls.back().rfind("command CONTAINER_Preset_Add Verse", 0), 0u);
    module->closeGUI();
}

TEST_F(ModuleCommands, PresetFilesSaveAndLoadOnlyTheirOwnType)
{
    FakeEditorHost host;
    FakePresetFileService files;
    auto module = make<LevelModule>();
    Parameter* level = module->getParameter(0);
    module->setParameterDouble(level, 4.0);
    command(*module, zentor::TrunelCommands::preset_slot_add, "Saved");
    EXPECT_FALSE(command(*module, zentor::TrunelCommands::presets_save, "/somewhere/chosen.tprs"));
    // Must stop the test if the file is missing, because the lookup by [] below would otherwise
    // create an empty entry and copy that.
    ASSERT_EQ(files.files.count("/somewhere/chosen.tprs"), 1u);

    // Of another type, or of this type but refused once read: the presets stay.
    files.files["other.tprs"].typeId = "com.zentor.other";
    files.files["refused.tprs"] = files.files["/somewhere/chosen.tprs"];
    // The copy has the right type, so only this flag can cause the refusal.
    files.files["refused.tprs"].refused = true;
    for (const char* refused : {"other.tprs", "refused.tprs"})
    {
        command(*module, zentor::TrunelCommands::presets_load, refused);
        ASSERT_EQ(module->getPresets().size(), 1u) << refused;
        EXPECT_EQ(module->getPresets()[0]->name, "Saved") << refused;
    }

    // A second preset and a different value make the load visible: two presets must become one and
    // 9.0 must return to 4.0, so loading replaces the list and applies the preset.
    module->setParameterDouble(level, 9.0);
    command(*module, zentor::TrunelCommands::preset_slot_add, "Scratch");
    module->showGUI(nullptr);
    context.takeEvents();
    EXPECT_FALSE(command(*module, zentor::TrunelCommands::presets_load, "/somewhere/chosen.tprs"));
    ASSERT_EQ(module->getPresets().size(), 1u);
    EXPECT_EQ(module->getPresets()[0]->name, "Saved");
    EXPECT_EQ(module->getCurrentPreset(), 0);
    double value = 0.0;
    level->getValue(value);
    EXPECT_EQ(value, 4.0);
    EXPECT_EQ(host.calls.back(), "refreshPresetChoice");
    EXPECT_EQ(postedCommands(), (std::vector<std::string>{"UI_CONTAINED_choice_reset|-5"}));
    module->closeGUI();
}

// A presets path from the network stays inside the presets folders unless
// the user allows any path.
TEST_F(ModuleCommands, OSCPresetPathsStayInThePresetsFolders)
{
    TempFolder home;
    // Moves the per-user data folder into the temporary one, so the expected paths are known and
    // the real presets of whoever runs the test stay out of it.
    ScopedEnv dataHome("XDG_DATA_HOME", home.path());
    const std::string userPresets = home.path() + "/Zentor/Trunel/presets";
    auto module = make<LevelModule>();
    context.takeEvents();
    auto save = [&](const std::string& path)
    {
        module->oscCallback("/patch/gain/presets_save", {OSCArgument::fromString(path)});
        return postedCommands();
    };

    LogCapture log;
    // "sub/../../escape.tprs" goes down one folder and up two, ending one above the presets
    // folder. The backslash form is refused too, although a backslash is an ordinary character in
    // a POSIX file name.
    for (const char* refused :
         {"/etc/passwd", "../escape.tprs", "sub/../../escape.tprs", "..", "a\\..\\b", ""})
    {
        SCOPED_TRACE(refused);
        EXPECT_TRUE(save(refused).empty());
    }
    EXPECT_TRUE(
        log.contains("OSC presets path refused (it must lie inside the presets folders): /etc/passwd"));
    // This name has neither dots nor separators, so it is its length that counts: common Linux
    // file systems allow 255 bytes for one name.
    EXPECT_TRUE(save(std::string(300, 'x')).empty());

    EXPECT_EQ(save("mine.tprs"),
              (std::vector<std::string>{"TRU_presets_save|" + userPresets + "/mine.tprs"}));
    EXPECT_EQ(save("live/set.tprs"),
              (std::vector<std::string>{"TRU_presets_save|" + userPresets + "/live/set.tprs"}));
    // The struct keyword is needed because stat is also the name of the function called below.
    struct stat info
    {
    };
    // The subfolder exists as soon as the message has been handled, before any save command has
    // run.
    EXPECT_EQ(stat((userPresets + "/live").c_str(), &info), 0);

    // Loading looks in the per-user folder, then in the program's folder.
    TempFolder program;
    program.write("presets/factory.tprs", "x");
    ASSERT_TRUE(Prefs::writeString(SettingsKeys::Application_baseDir_x64, program.path()));
    module->oscCallback("/patch/gain/presets_load", {OSCArgument::fromString("factory.tprs")});
    EXPECT_EQ(postedCommands(),
              (std::vector<std::string>{"TRU_presets_load|" + program.path() + "/presets/factory.tprs"}));
    // The earlier save of this name only queued a command, so the test never wrote the file. With
    // no match to find, the per-user path is the one posted.
    module->oscCallback("/patch/gain/presets_load", {OSCArgument::fromString("mine.tprs")});
    EXPECT_EQ(postedCommands(), (std::vector<std::string>{"TRU_presets_load|" + userPresets + "/mine.tprs"}));

    // The module already exists at this point, so the setting has to take effect for later
    // messages without making a new module. The absolute path is then passed on unchanged.
    ASSERT_TRUE(Prefs::writeInt(SettingsKeys::OSC_allowAnyPresetPath, 1));
    EXPECT_EQ(save("/tmp/anywhere.tprs"), (std::vector<std::string>{"TRU_presets_save|/tmp/anywhere.tprs"}));
}

// A link inside the presets folder cannot lead a path from the network out
// of it: links are resolved before the check, a final link is refused, and
// nothing is made or written outside.
TEST_F(ModuleCommands, LinksInThePresetsFolderLeadNowhereOutside)
{
    TempFolder home;
    TempFolder outside;
    ScopedEnv dataHome("XDG_DATA_HOME", home.path());
    const std::string userPresets = home.path() + "/Zentor/Trunel/presets";
    // Comes before the links because it also creates the presets folder they are placed in.
    home.write("Zentor/Trunel/presets/real/kept.tprs", "x");
    const std::string victim = outside.write("victim.tprs", "precious");
    // Three kinds of link: "evil.tprs" is itself a link to a file outside, "out" is a folder link
    // leading outside, and "alias" is a folder link that stays inside.
    ASSERT_EQ(symlink(victim.c_str(), (userPresets + "/evil.tprs").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), (userPresets + "/out").c_str()), 0);
    ASSERT_EQ(symlink((userPresets + "/real").c_str(), (userPresets + "/alias").c_str()), 0);
    auto module = make<LevelModule>();
    context.takeEvents();
    const auto send = [&](const char* method, const std::string& path)
    {
        module->oscCallback(std::string("/patch/gain/") + method, {OSCArgument::fromString(path)});
        return postedCommands();
    };

    LogCapture log;
    // "out/new/x.tprs" matters because saving normally creates missing subfolders, and here that
    // would make "new" in the outside folder.
    const struct
    {
        const char* method;
        const char* path;
    } refused[] = {
        {"presets_save", "evil.tprs"},       {"presets_save", "out/victim.tprs"},
        {"presets_save", "out/new/x.tprs"},  {"presets_load", "evil.tprs"},
        {"presets_load", "out/victim.tprs"},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(std::string(r.method) + " " + r.path);
        EXPECT_TRUE(send(r.method, r.path).empty());
    }
    EXPECT_TRUE(log.contains(
        "OSC presets path refused (it leads to no regular file inside the presets folders): evil.tprs"));
    EXPECT_EQ(outside.read("victim.tprs"), "precious");
    struct stat info
    {
    };
    // A nonzero result means the folder does not exist, so the refusal came before any folder was
    // made.
    EXPECT_NE(stat((outside.path() + "/new").c_str(), &info), 0);

    // A link that stays inside is followed, and the command gets the real path.
    EXPECT_EQ(send("presets_save", "alias/new.tprs"),
              (std::vector<std::string>{"TRU_presets_save|" + userPresets + "/real/new.tprs"}));
    EXPECT_EQ(send("presets_load", "alias/kept.tprs"),
              (std::vector<std::string>{"TRU_presets_load|" + userPresets + "/real/kept.tprs"}));
}

TEST_F(ModuleCommands, MonitorOpensForAudioModulesOnly)
{
    auto midiOnly = make<MIDISourceModule>();
    auto gain = make<LevelModule>();
    // No monitor service is registered yet, and the command must cope with that.
    EXPECT_FALSE(command(*gain, zentor::TrunelCommands::monitor));

    RecordingMonitor monitor;
    command(*midiOnly, zentor::TrunelCommands::monitor);
    // A module without audio opens no window even though the service is now there.
    EXPECT_TRUE(monitor.opened.empty());
    command(*gain, zentor::TrunelCommands::monitor);
    command(*gain, zentor::TrunelCommands::monitor);
    EXPECT_EQ(monitor.opened, (std::vector<std::string>{gain->getUID() + " 1 1 0 0 -1 -1 -1 -1"}));
}

TEST_F(ModuleCommands, ParametersOSCUpdateSendsEveryParameterInIdOrder)
{
    EventLog log;
    RecordingOsc osc(log);
    setOscParameterSink(&osc);
    auto module = make<LevelModule>();
    EXPECT_FALSE(command(*module, zentor::TrunelCommands::parameters_osc_update));
    // Must stop the test on an empty log, since back() and front() need at least one entry.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "osc level");
    // "level" has id 0 and still comes last, so in id order the module's other parameters come
    // before 0.
    EXPECT_EQ(log.front(), "osc Num Columns");
    setOscParameterSink(nullptr);
}

} // namespace
} // namespace zentor::test
