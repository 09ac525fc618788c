// Bank and program files against files written by a script of their own
// (write_fx_files.py) from the published layouts, and the commands and OSC
// methods that load and save them.

#include "VSTTestPlugins.h"
#include "foundation/SenderPaths.h"
#include "model/parameters/Parameter.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

namespace zentor::test
{
namespace
{

// The files of the script, written once for all tests.
class FxFiles : public ::testing::Test
{
public:
    // Runs before the first test of the suite. The folder is a static pointer because it has to
    // outlive the fixture objects, which gtest makes anew for each test.
    static void SetUpTestSuite()
    {
        folder = new TempFolder();
        const std::string command = std::string("python3 ") + TRUNEL_VST_TEST_SOURCE_DIR +
                                    "/write_fx_files.py " + folder->path() + " > /dev/null";
        // Kept rather than asserted here, so that SetUp can fail each test with a readable reason.
        // Only the script's standard output goes to /dev/null; its errors stay visible.
        scriptResult = std::system(command.c_str());
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to read files
    // that were not written.
    void SetUp() override { ASSERT_EQ(scriptResult, 0) << "python3 must run write_fx_files.py"; }

    static std::string file(const std::string& name) { return folder->path() + "/" + name; }
    // Gives the bytes of a script file another name or extension and returns the new path. The
    // subfolder keeps the script's own files from being overwritten.
    static std::string copy(const std::string& name, const std::string& as)
    {
        return folder->write("copies/" + as, readFile(file(name)));
    }

    // A module of a test plug-in with the settings made before it loads.
    struct Loaded
    {
        // The holder and the module get the same plug-in path: tests configure the plug-in and
        // read its journal and counters through the holder, and drive it through the module.
        Loaded(const std::string& plugin, const std::function<void(const LoadedPlugin&)>& configure)
            : holder(testPluginPath(plugin), true)
        {
            // The order matters: reset, then the test's settings, then the module, because the
            // number of programs and parameters must be in place when init() loads the plug-in.
            holder.configure("reset", 0);
            configure(holder);
            module = std::make_unique<PluginModule>(testPluginPath(plugin));
            EXPECT_TRUE(module->init());
            // Loading may itself leave journal lines and events. Dropping both here lets the tests
            // compare whole lists with exact expectations.
            holder.clearJournal();
            module->context.takeEvents();
        }
        TrunelVST& vst() { return *module->module; }
        // The texts of the user messages posted since the last call.
        std::vector<std::string> messages()
        {
            std::vector<std::string> texts;
            // Taking the events empties the queue, so events of other kinds are lost here. A test
            // that needs them, as the OSC one does, must call takeEvents() itself.
            for (const InstanceEvent& event : module->context.takeEvents())
                if (event.kind == InstanceEventShowError)
                    texts.emplace_back(event.getText());
            return texts;
        }
        std::string programName(int32_t index)
        {
            // Asks by index, so the current program stays as it is. The buffer is zeroed, so a
            // plug-in that writes nothing yields an empty name.
            char name[64] = {};
            vst().dispatch(effGetProgramNameIndexed, index, 0, name);
            return name;
        }

        // Declared before the module, so it is destroyed after it: members go in reverse order.
        LoadedPlugin holder;
        std::unique_ptr<PluginModule> module;
    };

    // Two programs of three parameters, so a full bank load shows as 2 x 3 = 6 setParameter lines.
    static Loaded programs() { return Loaded("Programs", twoByThree); }
    static void twoByThree(const LoadedPlugin& p)
    {
        p.configure("programs", 2);
        p.configure("params", 3);
    }

    static TempFolder* folder;
    static int scriptResult;
};

TempFolder* FxFiles::folder = nullptr;
// Not 0 until the script has run, since 0 is what SetUp takes for success.
int FxFiles::scriptResult = -1;

using Messages = std::vector<std::string>;

TEST_F(FxFiles, SavedBanksAndProgramsEqualTheScriptsFilesByteForByte)
{
    const struct
    {
        const char* plugin;
        const char* saveAs;
        const char* expected;
        // The whole file, 8 bytes more than its byteSize, which leaves out the magic and itself. A
        // program is 56 + 4 x 3 = 68. With chunks, a 4-byte length follows the header: 156 + 4 +
        // 1000 = 1160 and 56 + 4 + 100 = 160.
        size_t size;
    } cases[] = {
        // 156 + 2 x (56 + 4 x 3): byteSize 284, records of byteSize 60.
        {"Programs", "bank.fxb", "saved-bank.fxb", 292},
        {"Programs", "program.fxp", "saved-program.fxp", 68},
        {"Chunk", "bank.fxb", "saved-chunk-bank.fxb", 1160},
        {"Chunk", "program.fxp", "saved-chunk-program.fxp", 160},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(std::string(test.plugin) + " " + test.saveAs);
        Loaded loaded(test.plugin, twoByThree);
        TrunelVST& vst = loaded.vst();
        // 0.25, 0.5 and 0.75 have exact float forms, so rounding cannot make the bytes differ.
        for (int32_t i = 0; i < 3; ++i)
            vst.setPluginParameter(i, 0.25f * float(i + 1));
        // A name of 40 characters keeps its first 27 and a zero.
        char longName[] = "A program name of forty characters long!";
        // effSetProgramName names the current program, hence the switch to program 1 and back.
        // Program 0 is current again when saving, so program.fxp holds program 0 and the long name
        // belongs to the bank's second record.
        vst.dispatch(effSetProgram, 0, 1);
        vst.dispatch(effSetProgramName, 0, 0, longName);
        vst.dispatch(effSetProgram, 0, 0);
        TempFolder out;
        const std::string path = out.path() + "/" + test.saveAs;
        vst.saveFx(path);
        EXPECT_EQ(loaded.messages(), Messages{});
        const std::string written = readFile(path);
        EXPECT_EQ(written.size(), test.size);
        // Compared inside EXPECT_TRUE so that a failure names the expected file instead of
        // printing binary data.
        EXPECT_TRUE(written == readFile(file(test.expected))) << "differs from " << test.expected;
        // Saving a bank visits every program and goes back to the current one.
        EXPECT_EQ(loaded.holder.value("currentProgram"), 0);
    }
}

TEST_F(FxFiles, BanksLoadTheirNamesAndValuesAndDamagedOnesAreRefused)
{
    const std::string notLoaded = "Bank could not be loaded!";
    const struct
    {
        std::string path;
        Messages messages;
        std::vector<std::string> parameterLines; // empty: nothing reached the plug-in
    } cases[] = {
        {file("bank.fxb"),
         {},
         {"setParameter 0 0.125", "setParameter 1 0.25", "setParameter 2 0.375", "setParameter 0 0.5",
          "setParameter 1 0.625", "setParameter 2 0.875"}},
        {file("bank-version-0.fxb"), {}, {"setParameter 0 0.125"}},
        {file("bank-trailing.fxb"), {}, {"setParameter 0 0.125"}},
        // A record of fewer values than the first gives 0 for the rest.
        {file("bank-mixed.fxb"),
         {},
         {"setParameter 0 0.125", "setParameter 1 0.25", "setParameter 2 0.375", "setParameter 0 0.5",
          "setParameter 1 0", "setParameter 2 0"}},
        {file("bank-version-2.fxb"), {notLoaded}, {}},
        {file("bank-cut-short.fxb"), {notLoaded}, {}},
        {file("bank-mixed-overrun.fxb"), {notLoaded}, {}},
        {file("bank-programs-minus-1.fxb"), {notLoaded}, {}},
        {file("bank-programs-huge.fxb"), {notLoaded}, {}},
        {file("program.fxp") + ".missing.fxb", {notLoaded}, {}},
        {copy("program.fxp", "a-program.fxb"), {notLoaded}, {}},
        {file("bank-other-id.fxb"), {"This bank is not made for this plugin!"}, {}},
        // The extension is compared as it is written.
        {copy("bank.fxb", "upper.FXB"), {}, {}},
        {copy("bank.fxb", "a-bank.fxp"), {}, {}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.path);
        Loaded loaded = programs();
        // On program 1 the value shown after loading comes from the bank's second record, which
        // tells it apart from the first.
        loaded.vst().dispatch(effSetProgram, 0, 1);
        loaded.vst().loadFx(test.path);
        EXPECT_EQ(loaded.messages(), test.messages);
        const std::vector<std::string> lines = journalWith(loaded.holder.journal(), "setParameter ");
        // Covers both the files refused with a message and those passed over silently for their
        // extension. Neither kind may change a value or a name.
        if (test.parameterLines.empty())
        {
            EXPECT_EQ(lines, std::vector<std::string>{});
            EXPECT_EQ(loaded.programName(0), "Init");
            continue;
        }
        // Six lines are compared as a whole. A single line in the table stands for the first
        // setParameter only, for files whose point is that they load at all.
        if (test.parameterLines.size() == 6)
            EXPECT_EQ(lines, test.parameterLines);
        else
            EXPECT_EQ(lines.front(), test.parameterLines.front());
        EXPECT_EQ(loaded.programName(0), "Alpha");
        // The plug-in is back on its program; the module shows its values.
        EXPECT_EQ(loaded.holder.value("currentProgram"), 1);
        float shown = 0.0f;
        loaded.vst().getParameter(0)->getValue(shown);
        // 0.5 is parameter 0 of the second record; 0.125 would mean the module still showed
        // program 0.
        EXPECT_EQ(shown, 0.5f);
    }
}

TEST_F(FxFiles, ChunkBanksAndProgramsGoToPluginsThatTakeChunks)
{
    {
        Loaded chunks("Chunk", [](const LoadedPlugin&) {});
        chunks.vst().loadFx(file("chunk-bank.fxb"));
        EXPECT_EQ(chunks.messages(), Messages{});
        EXPECT_EQ(chunks.holder.value("setChunkCalls"), 1);
        EXPECT_EQ(chunks.holder.value("setChunkMatches"), 1);
        chunks.vst().loadFx(file("chunk-program.fxp"));
        EXPECT_EQ(chunks.holder.value("setProgramChunkCalls"), 1);
        EXPECT_EQ(chunks.holder.value("setProgramChunkMatches"), 1);
        EXPECT_EQ(chunks.programName(0), "Chunky");
        // A chunk size past the file's end is refused before anything is read.
        chunks.vst().loadFx(file("chunk-bank-huge-size.fxb"));
        EXPECT_EQ(chunks.messages(), Messages{"Bank could not be loaded!"});
        // Still 1 from the good bank, so the refused file never reached the plug-in.
        EXPECT_EQ(chunks.holder.value("setChunkCalls"), 1);
    }
    Loaded loaded = programs();
    // Must hold at the start, or the checks below that the selector stays and then goes would show
    // nothing.
    ASSERT_TRUE(loaded.vst().hasProgramSelector());
    loaded.vst().loadFx(file("chunk-program.fxp"));
    EXPECT_EQ(loaded.messages(), Messages{"The plugin can't handle that type of chunk programs!"});
    EXPECT_TRUE(loaded.vst().hasProgramSelector());
    // Comes after the program file on purpose: a refused chunk program leaves the selector alone,
    // while a refused chunk bank takes it away, along with the preset number parameter.
    loaded.vst().loadFx(file("chunk-bank.fxb"));
    EXPECT_EQ(loaded.messages(), Messages{"The plugin can't handle that type of chunk banks!"});
    EXPECT_FALSE(loaded.vst().hasProgramSelector());
    EXPECT_FALSE(loaded.vst().getParameter(BuiltinParameter::PresetNumber)->isVisible());
    EXPECT_EQ(journalWith(loaded.holder.journal(), "dispatch effSetChunk"), std::vector<std::string>{});
}

TEST_F(FxFiles, AProgramFileRenamesAndSetsTheCurrentProgram)
{
    Loaded loaded = programs();
    // With program 1 current, "Solo" must land there and program 0 must keep "Init".
    loaded.vst().dispatch(effSetProgram, 0, 1);
    loaded.vst().loadFx(file("program.fxp"));
    EXPECT_EQ(loaded.messages(), Messages{});
    EXPECT_EQ(loaded.programName(1), "Solo");
    EXPECT_EQ(loaded.programName(0), "Init");
    EXPECT_EQ(
        journalWith(loaded.holder.journal(), "setParameter "),
        (std::vector<std::string>{"setParameter 0 0.125", "setParameter 1 0.25", "setParameter 2 0.375"}));
    float shown = 0.0f;
    loaded.vst().getParameter(2)->getValue(shown);
    EXPECT_EQ(shown, 0.375f);

    loaded.vst().loadFx(file("program-other-id.fxp"));
    EXPECT_EQ(loaded.messages(), Messages{"This program is not made for this plugin!"});
    // An unreadable program file says nothing.
    loaded.vst().loadFx(file("bank-cut-short.fxb") + ".fxp");
    loaded.vst().loadFx(copy("bank.fxb", "bank-as-program.fxp"));
    EXPECT_EQ(loaded.messages(), Messages{});
    // The journal is not cleared within this test, so 3 is the count of the first load and the
    // later files added nothing.
    EXPECT_EQ(journalWith(loaded.holder.journal(), "setParameter ").size(), 3u);
}

TEST_F(FxFiles, SavesThatFailSaySoAndKeepTheOldFile)
{
    TempFolder out;
    {
        // A chunk of 0 bytes makes no image.
        Loaded chunks("Chunk",
                      [](const LoadedPlugin& p)
                      {
                          p.configure("chunkSize", 0);
                          p.configure("programChunkSize", 0);
                      });
        chunks.vst().saveFx(out.path() + "/empty.fxb");
        chunks.vst().saveFx(out.path() + "/empty.fxp");
        // The two kinds report the same cause with different texts, in the order of the saves.
        EXPECT_EQ(chunks.messages(),
                  (Messages{"Bank saver could not allocate memory!", "Program could not be saved!"}));
        EXPECT_FALSE(fileExists(out.path() + "/empty.fxb"));
        EXPECT_FALSE(fileExists(out.path() + "/empty.fxp"));
    }
    Loaded loaded = programs();
    loaded.vst().saveFx(out.path() + "/no/such/folder/bank.fxb");
    loaded.vst().saveFx(out.path() + "/no/such/folder/program.fxp");
    // Neither a bank nor a program: nothing, not even a message.
    loaded.vst().saveFx(out.path() + "/bank.FXB");
    loaded.vst().saveFx(out.path() + "/bank.txt");
    // Four saves, two messages: the missing folder is reported for both kinds, the two unknown
    // extensions are not.
    EXPECT_EQ(loaded.messages(), (Messages{"Bank could not be saved!", "Program could not be saved!"}));
    EXPECT_FALSE(fileExists(out.path() + "/bank.FXB"));

    const std::string old = out.write("old.fxb", "the old bank");
    // The old text has 12 characters and fits the limit of 16; the new bank of 292 bytes does not,
    // so writing fails partway.
    runInChildWithFileSizeLimit(16,
                                [&]()
                                {
                                    loaded.vst().saveFx(old);
                                    const bool said =
                                        loaded.messages() == Messages{"Bank could not be saved!"};
                                    // The child reports through its exit code, as a gtest failure
                                    // recorded there would not reach the parent. _exit skips exit
                                    // handlers and destructors, so the child does not clean up
                                    // what the parent still uses.
                                    _exit(said && readFile(old) == "the old bank" ? 0 : 1);
                                });
    EXPECT_EQ(readFile(old), "the old bank");
}

// --- Commands and OSC ---

TEST_F(FxFiles, OSCFileMessagesPostTheirCommandsAndTheGUIThreadLoadsAndSaves)
{
    Loaded loaded = programs();
    TrunelVST& vst = loaded.vst();
    std::vector<std::string> methods;
    vst.getOSCMethods(methods);
    // Guards the end() - 4 below, which would be invalid on a shorter list.
    ASSERT_GE(methods.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(methods.end() - 4, methods.end()),
              (std::vector<std::string>{"bank_load", "patch_load", "patch_save", "bank_save"}));
    std::string help;
    ASSERT_TRUE(vst.getOSCMethodDescription("patch_load", help));
    EXPECT_EQ(help, "Load a VST Patch (fxp) file:\n [string]");
    EXPECT_FALSE(vst.getOSCMethodDescription("patch_delete", help));

    // Paths from a sender lie inside the user's presets folder.
    TempFolder home;
    // Must be set before userFolderOf is asked, so that the presets folder lies in the temporary
    // home and not in the real user's.
    ScopedEnv dataHome("XDG_DATA_HOME", home.path());
    const std::string presets = userFolderOf(SenderFileKind::Presets);
    const std::string bank = presets + "/banks/bank.fxb";
    // write() takes a path relative to the folder, so the home path and its slash are cut off.
    home.write(bank.substr(home.path().size() + 1), readFile(file("bank.fxb")));
    const std::string saved = presets + "/out/saved.fxb";
    LogCapture log;
    // The OSC server's thread only posts.
    std::thread server(
        [&]()
        {
            // A bank sent to patch_load is accepted: the same VST_LoadFX command is posted, and
            // the file's extension decides how it is loaded.
            vst.oscCallback("/TestPlugin/patch_load", {OSCArgument::fromString("banks/bank.fxb")});
            vst.oscCallback("/TestPlugin/bank_save", {OSCArgument::fromString("out/saved.fxb")});
            // Two arguments, or one that is not a string, are dropped without a command or a log
            // line.
            vst.oscCallback("/TestPlugin/bank_save",
                            {OSCArgument::fromString(saved), OSCArgument::fromString(saved)});
            vst.oscCallback("/TestPlugin/patch_load", {OSCArgument::fromInt(1)});
            vst.oscCallback("/TestPlugin/bank_load",
                            {OSCArgument::fromString(std::string(300, 'x') + ".fxb")});
            vst.oscCallback("/TestPlugin/bank_load", {OSCArgument::fromString(file("bank.fxb"))});
            vst.oscCallback("/TestPlugin/bank_save", {OSCArgument::fromString("../saved.fxb")});
        });
    // Joined before anything is checked, so all seven messages have been handled and the module is
    // used by one thread again.
    server.join();
    EXPECT_EQ(journalWith(loaded.holder.journal(), "setParameter "), std::vector<std::string>{});
    EXPECT_FALSE(fileExists(saved));
    // The long, the absolute and the escaping path: one line each, nothing posted.
    const std::vector<std::string> refused = {
        "OSC presets path refused (too long): " + std::string(80, 'x') + "...",
        "OSC presets path refused (it must lie inside the presets folders): " + file("bank.fxb"),
        "OSC presets path refused (it must lie inside the presets folders): ../saved.fxb"};
    EXPECT_EQ(log.messages(), refused);
    std::vector<InstanceEvent> commands = loaded.module->context.takeEvents();
    // Of seven messages, two are posted, three are logged as refused and two are ignored.
    ASSERT_EQ(commands.size(), 2u);
    const std::pair<const char*, std::string> expected[] = {{"VST_LoadFX", bank}, {"VST_SaveFX", saved}};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(commands[i].kind, InstanceEventTrunelCommand);
        EXPECT_EQ(commands[i].getTrunelId(), vst.getUID());
        EXPECT_EQ(commands[i].getFirstText(), expected[i].first);
        EXPECT_EQ(commands[i].getSecondText(), expected[i].second);
        // Plays the GUI thread's part. The load runs first, so the save writes the bank just
        // loaded.
        EXPECT_TRUE(vst.handleCommand(std::string(commands[i].getFirstText()),
                                      std::string(commands[i].getSecondText())));
    }
    EXPECT_EQ(loaded.programName(1), "Beta");
    EXPECT_EQ(journalWith(loaded.holder.journal(), "setParameter ").size(), 6u);
    // The same 156 + 2 x 68 bytes as in the first test.
    EXPECT_EQ(readFile(saved).size(), 292u);
}

} // namespace
} // namespace zentor::test
