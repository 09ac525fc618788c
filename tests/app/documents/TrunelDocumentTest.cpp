// The patch document over real files: opening into the running graph,
// refusing groups, saving without losing the previous file, and choosing
// the default layout.

#include "app/DocumentFixture.h"

#include "app/startup/AppInstanceServices.h"
#include "support/TestModules.h"

#include "engine/CommandHistory.h"
#include "foundation/Prefs.h"
#include "foundation/StartupOptions.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "support/BuildPaths.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace zentor::test
{
namespace
{

// Takes the patch document through opens and saves on real files, then compares the graph, the
// undo history, the modified flag, the document name and the bytes on disk. Most tests build a
// patch with startEmpty and addGain, save it, and then open or save again with one condition
// changed. Command is an undo entry without effect: once submitted, a history size of 0 or 1 shows
// whether an open cleared the history. Preferences, startup options and the application state
// steer some tests from outside the document, so these set them before the call under test.
class Command : public UndoableCommand
{
public:
    bool doCommand() override { return true; }
    bool undoCommand() override { return true; }
};

// Compares the source pointer of each registered parameter, so one match is enough; it does not
// show that every parameter of the module is registered.
bool poolHoldsParametersOf(const Trunel* module)
{
    const std::vector<Parameter*> registered = ParameterPool::instance().getParameters();
    return std::any_of(registered.begin(), registered.end(),
                       [module](Parameter* parameter) { return parameter->getSource() == module; });
}

// Keeps state outside its parameters that it writes into custom data
// only when asked before a save.
class StateModule : public GainModule
{
public:
    void preSave() override { setCustomData("state", "kept at save"); }
};

using Document = DocumentTest;

TEST_F(Document, EveryModuleIsAskedForItsStateBeforeTheWrite)
{
    startEmpty();
    auto* module = new StateModule();
    ASSERT_TRUE(module->init(instance.get(), instance->getDSPInfo()));
    ASSERT_TRUE(root()->addTrunel(module));
    ASSERT_TRUE(save(folder.path() + "/state.trunel"));
    // The test calls neither preSave nor setCustomData itself, so this element can be in the file
    // only if the save ran the hook before writing the module.
    EXPECT_NE(folder.read("state.trunel").find("<CustomData name=\"state\">kept at save</CustomData>"),
              std::string::npos);
}

TEST_F(Document, OpeningASavedPatchBuildsTheGraphAndClearsModified)
{
    startEmpty();
    addGain("Level");
    const Geometry windowRect{10.0f, 20.0f, 800.0f, 600.0f};
    const std::string path = folder.path() + "/a.trunel";
    ASSERT_TRUE(document().saveDocument(path, &windowRect, true, true));

    RecordingWindow window;
    document().setWindow(&window);
    // The flag and the history are both dirtied after the save, so the clean values checked
    // further down must come from the open.
    instance->setModified(true);
    instance->getCommandProcessor()->submit(std::make_unique<Command>(), true);
    ASSERT_EQ(instance->getCommandProcessor()->size(), 1u);

    ASSERT_TRUE(document().openDocument(path, ""));
    TrunelGroup* opened = root();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->getContext(), instance.get());
    EXPECT_EQ(opened->getDSPInfo(), instance->getDSPInfo());
    std::vector<std::string> ids;
    opened->getTrunelIds(ids);
    ASSERT_EQ(ids.size(), 1u);
    // The saved patch gives only ids; the static lookup turns the id into the module that the open
    // has built.
    Trunel* module = Trunel::findTrunelById(ids[0]);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->getName(), "Level");
    EXPECT_TRUE(poolHoldsParametersOf(module));
    EXPECT_FALSE(instance->isModified());
    EXPECT_FALSE(instance->isLoading());
    EXPECT_EQ(instance->getCommandProcessor()->size(), 0u);
    EXPECT_EQ(document().filePath(), path);
    // The order counts as much as the calls: "show none" comes first, so the window lets go of the
    // former group before it is given the new one, and the rectangle is applied before the layout.
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"show none", "show", "rect", "layout", "title", "title", "scene"}));
    EXPECT_EQ(window.shown, opened);
    ASSERT_EQ(window.rects.size(), 1u);
    // The rectangle passed to saveDocument has made the round trip through the file.
    EXPECT_EQ(window.rects[0], windowRect);

    // A display name names the document instead of the path.
    ASSERT_TRUE(document().openDocument(path, "Shown name"));
    EXPECT_EQ(document().filePath(), "Shown name");
    // The window is a local of this test while the document belongs to the fixture, so the pointer
    // has to be withdrawn before the window goes out of scope.
    document().setWindow(nullptr);
}

// Groups are refused with the two-line box; a file that the load cannot read
// only fails. Either way: an empty patch, an empty history, "Untitled".
TEST_F(Document, AGroupOrAnUnreadableFileLeavesAnEmptyUntitledPatch)
{
    struct Case
    {
        const char* file;
        int inputs;
        int outputs;
        // Selects the hand-written file below; the channel counts of such a row are not used.
        bool garbage;
        bool refused;
    };
    // One channel in either direction makes a patch count as a group: 2 in and 0 out is refused
    // just like 0 in and 1 out. The extension does not decide it, since two of the refused files
    // end in ".trunel".
    const Case cases[] = {
        {"group.tgrp", 1, 1, false, true},
        {"inputs.trunel", 2, 0, false, true},
        {"outputs.trunel", 0, 1, false, true},
        {"unreadable.trunel", 0, 0, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        startEmpty();
        const std::string path = folder.path() + "/" + c.file;
        if (c.garbage)
        {
            // Well-formed, but no patch the load can build.
            folder.write(c.file, "<BoardLayout><TrunelGroup/></BoardLayout>");
        }
        else
        {
            addGain("Inside");
            // The channels go on the root before the save, so the file itself carries what the
            // open has to refuse.
            root()->setChannels(c.inputs, c.outputs, 0, 0, 0, 0, 0, 0);
            ASSERT_TRUE(save(path));
        }
        const std::string before = readFile(path);
        // The error list lives in the fixture and would otherwise still hold the box of the row
        // before.
        services.errors.clear();
        instance->getCommandProcessor()->submit(std::make_unique<Command>(), true);

        LogCapture log;
        EXPECT_FALSE(document().openDocument(path, ""));
        if (c.refused)
        {
            EXPECT_EQ(services.errors,
                      (std::vector<std::string>{"Cannot open a group as main layout\n"
                                                "Please add it as a regular trunel from the palette|0"}));
        }
        else
        {
            EXPECT_TRUE(services.errors.empty());
        }
        // A failed open still leaves a root group with its context set, so code that asks for the
        // root afterwards finds a usable patch.
        ASSERT_NE(root(), nullptr);
        EXPECT_EQ(root()->getContext(), instance.get());
        std::vector<std::string> ids;
        root()->getTrunelIds(ids);
        EXPECT_TRUE(ids.empty());
        // For "inputs.trunel" the file's root has two inputs, so an empty list shows that the
        // refused group itself did not stay as the root.
        EXPECT_TRUE(root()->getChannelList(ChannelDirectionInput).empty());
        EXPECT_EQ(instance->getCommandProcessor()->size(), 0u);
        EXPECT_EQ(document().filePath(), "Untitled");
        EXPECT_FALSE(instance->isLoading());
        EXPECT_EQ(readFile(path), before);
    }
}

// A file that is no XML document at all is refused before the open patch
// goes: the patch, its history and its name stay, and a box says why.
TEST_F(Document, AFileThatIsNoXMLDocumentLeavesTheOpenPatchAsItWas)
{
    startEmpty();
    addGain("Kept");
    instance->getCommandProcessor()->submit(std::make_unique<Command>(), true);
    const std::string name = document().filePath();
    // Cut off inside a tag, so parsing fails, unlike the well-formed file of the test above that
    // fails only when the graph is built.
    const std::string path = folder.write("broken.trunel", "<BoardLayout><TrunelGroup");
    services.errors.clear();
    LogCapture log;
    EXPECT_FALSE(document().openDocument(path, ""));
    ASSERT_EQ(services.errors.size(), 1u);
    // rfind with position 0 is a prefix test: the first line of the message is fixed, and the
    // reason that follows the line break is left open.
    EXPECT_EQ(services.errors[0].rfind("Cannot open the patch " + path + "\n", 0), 0u) << services.errors[0];
    std::vector<std::string> ids;
    root()->getTrunelIds(ids);
    EXPECT_EQ(ids.size(), 1u);
    // The one submitted command is still there, where the refusals above leave a history of 0.
    EXPECT_EQ(instance->getCommandProcessor()->size(), 1u);
    EXPECT_EQ(document().filePath(), name);
    EXPECT_FALSE(instance->isLoading());
}

TEST_F(Document, AMissingFileGivesAnEmptyPatchUnderItsName)
{
    const std::string path = folder.path() + "/new.trunel";
    LogCapture log;
    // The result is false although the document can be used afterwards: it has an empty root and,
    // unlike a refused group, keeps the requested path as its name.
    EXPECT_FALSE(document().openDocument(path, ""));
    EXPECT_TRUE(log.contains("openDocument file:" + path + " not found!"));
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(root()->getContext(), instance.get());
    // A missing file is only logged, with no box.
    EXPECT_TRUE(services.errors.empty());
    EXPECT_EQ(document().filePath(), path);
    // Save writes the new file there.
    addGain("First");
    EXPECT_TRUE(save(document().filePath()));
    EXPECT_NE(folder.read("new.trunel").find("displayName=\"First\""), std::string::npos);
}

TEST_F(Document, SavingKeepsTheVersionBeforeAsPrevious)
{
    startEmpty();
    const std::string path = folder.path() + "/a.trunel";
    addGain("One");
    ASSERT_TRUE(save(path));
    const std::string first = folder.read("a.trunel");
    // A first save has no earlier version to keep, so no ".previous" appears.
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.trunel"}));

    addGain("Two");
    ASSERT_TRUE(save(path));
    const std::string second = folder.read("a.trunel");
    // Guards the checks around it: if both versions had the same bytes, ".previous" could not be
    // told from the destination.
    EXPECT_NE(second, first);
    EXPECT_EQ(folder.read("a.trunel.previous"), first);

    addGain("Three");
    ASSERT_TRUE(save(path));
    // Only one step back is kept: after the third save ".previous" holds the second version, and
    // the first is gone.
    EXPECT_EQ(folder.read("a.trunel.previous"), second);
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.trunel", "a.trunel.previous"}));
}

TEST_F(Document, TheFlagsOfASaveActOnlyOnSuccess)
{
    struct Case
    {
        bool takeName;
        bool clearModified;
        bool succeeds;
        const char* nameAfter;
        bool modifiedAfter;
    };
    // "path" in nameAfter stands for the path just saved to. The row {true, true, false} shows the
    // one effect of a failure: the name is emptied because the save was to take it, while the
    // modified flag stays. With takeName false the same failure leaves "old" in place.
    const Case cases[] = {
        {true, true, true, "path", false}, {false, false, true, "old", true},
        {false, true, true, "old", false}, {true, true, false, "", true},
        {false, true, false, "old", true},
    };
    startEmpty();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.nameAfter) + (c.succeeds ? " ok" : " failing"));
        // The folder "missing" is not there, which makes the save fail without touching any
        // permissions.
        const std::string path = folder.path() + (c.succeeds ? "/b.trunel" : "/missing/b.trunel");
        // Name and flag are reset for each row, since the row before may have changed both.
        document().setFilePath("old");
        instance->setModified(true);
        EXPECT_EQ(document().saveDocument(path, nullptr, c.takeName, c.clearModified), c.succeeds);
        EXPECT_EQ(document().filePath(), std::string(c.nameAfter) == "path" ? path : c.nameAfter);
        EXPECT_EQ(instance->isModified(), c.modifiedAfter);
    }
}

// Stopped after each step, the save leaves the destination as it was and
// nothing beside it; the ".previous" is the old one until its step, then a
// whole copy of the destination.
TEST_F(Document, ASaveStoppedAtAnyStepLeavesBothFilesAsTheyWere)
{
    struct Case
    {
        SaveStep step;
        const char* line;
        bool previousCopied;
    };
    // A stop after the temporary file is logged as a failed save, the two later stops as a failed
    // copy. From PreviousWritten on, ".previous" already equals the current destination.
    const Case cases[] = {
        {SaveStep::TemporaryWritten, "saveDocument FAILED!", false},
        {SaveStep::PreviousWritten, "copyFile failed!", true},
        {SaveStep::BeforeRename, "copyFile failed!", true},
    };
    startEmpty();
    const std::string path = folder.path() + "/a.trunel";
    addGain("One");
    ASSERT_TRUE(save(path));
    addGain("Two");
    ASSERT_TRUE(save(path));
    const std::string current = folder.read("a.trunel");
    const std::string previous = folder.read("a.trunel.previous");
    // Added but not saved, so the patch in memory differs from the file, and a save that went
    // through by mistake would change the destination's bytes.
    addGain("Three");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // The check is asked at each step and answers true to go on; here it says false at the
        // row's step alone, and the save ends there.
        document().setSaveStepCheck([&c](SaveStep step) { return step != c.step; });
        LogCapture log;
        EXPECT_FALSE(save(path));
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(folder.read("a.trunel"), current);
        EXPECT_EQ(folder.read("a.trunel.previous"), c.previousCopied ? current : previous);
        // The exact list also shows that the temporary file was removed on the way out.
        EXPECT_EQ(entries(), (std::vector<std::string>{"a.trunel", "a.trunel.previous"}));
        // Two rows leave a copy of the destination here. Without the old bytes put back, the
        // BeforeRename row could not tell its own copy from the one made in the PreviousWritten
        // row.
        folder.write("a.trunel.previous", previous);
    }
    // An empty function takes the check away. The save that follows shows that the three stopped
    // ones left the document able to save.
    document().setSaveStepCheck({});
    EXPECT_TRUE(save(path));
    EXPECT_EQ(folder.read("a.trunel.previous"), current);
}

// As a user who may not write the destination or make a file beside it
// (the superuser's child becomes nobody): nothing is written in place, the
// copy failure is logged and shown, both files stay, modified stays set and
// Save's name is emptied.
TEST_F(Document, ADestinationThatCannotBeReplacedFailsTheCopyAndTouchesNothing)
{
    struct Case
    {
        const char* what;
        mode_t fileMode;
        mode_t folderMode;
    };
    // The first row has a read-only file in a writable folder, where a plain rename would succeed,
    // because POSIX asks for write permission on the folder and not on the file. The second row
    // turns this round: the file could be written in place, but nothing can be created or renamed
    // beside it.
    const Case cases[] = {
        {"read-only file", 0444, 0777},
        {"read-only folder", 0666, 0555},
    };
    startEmpty();
    const std::string path = folder.path() + "/a.trunel";
    addGain("One");
    ASSERT_TRUE(save(path));
    addGain("Two");
    ASSERT_TRUE(save(path));
    const std::string current = folder.read("a.trunel");
    const std::string previous = folder.read("a.trunel.previous");
    addGain("Three");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::chmod(path.c_str(), c.fileMode);
        ::chmod((path + ".previous").c_str(), c.fileMode);
        ::chmod(folder.path().c_str(), c.folderMode);

        // The child's changes stay in its own memory, so its findings come back as text through
        // this pipe.
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        // The fork also keeps the rows apart: the emptied name and the other changes made by the
        // failing save end with the child, and the parent's document goes into the next row as it
        // was.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child makes no test checks. It builds a report and leaves through _exit, so that
        // destructors and exit handlers inherited from the parent do not run twice.
        if (child == 0)
        {
            ::close(channel[0]);
            constexpr uid_t nobody = 65534;
            // The group is changed first, because a process that has given up user 0 may no longer
            // change it. Any other user skips this step, as the file modes already bind it. Exit
            // code 2 makes the parent's status check fail if the switch does not work.
            if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                ::_exit(2);
            LogCapture log;
            instance->setModified(true);
            services.errors.clear();
            const bool saved = save(path);
            std::string report;
            report += saved ? "saved" : "failed";
            report += log.contains("copyFile failed!") ? " logged" : " silent";
            report += instance->isModified() ? " modified" : " clean";
            report += " name=" + document().filePath();
            for (const std::string& error : services.errors)
                report += " box=" + error;
            (void)!::write(channel[1], report.data(), report.size());
            ::_exit(0);
        }
        ::close(channel[1]);
        std::string report;
        char buffer[512];
        ssize_t got = 0;
        // Reads until end of file, which comes only because the parent has closed its own write
        // end above; with that end open the loop would wait forever. Draining the pipe before
        // waitpid also means the child cannot block on a full pipe.
        while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
            report.append(buffer, static_cast<size_t>(got));
        ::close(channel[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::chmod(folder.path().c_str(), 0700);
        ::chmod(path.c_str(), 0644);
        ::chmod((path + ".previous").c_str(), 0644);
        // The modes are restored before this check, since a failing ASSERT leaves the function and
        // the folder would stay read-only. The next row needs both files writable as well.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // One string covers the whole result: the failure, its log line, the flag still set, the
        // empty name after "name=" and exactly one box.
        EXPECT_EQ(report,
                  "failed logged modified name= box=File saving failed when attempting to copy file to "
                  "destination|0");
        EXPECT_EQ(folder.read("a.trunel"), current);
        EXPECT_EQ(folder.read("a.trunel.previous"), previous);
        EXPECT_EQ(entries(), (std::vector<std::string>{"a.trunel", "a.trunel.previous"}));
    }
}

TEST_F(Document, OscUpdateOnLoadSendsEveryParameterOnlyWhenOne)
{
    startEmpty();
    addGain("Sender");
    const std::string path = folder.path() + "/osc.trunel";
    ASSERT_TRUE(save(path));
    // 2 is here to show that the setting is compared with 1 and not merely tested for being
    // non-zero.
    for (int setting : {1, 0, 2})
    {
        SCOPED_TRACE(setting);
        Prefs::writeInt("OSC.updateOnLoad", setting);
        // The former patch goes before the recording starts: a freed
        // parameter's address may come back for the loaded one.
        startEmpty();
        // Recording starts after the empty patch is in place and before the open, so it covers
        // what the open sends.
        RecordingOsc osc;
        LogCapture log;
        ASSERT_TRUE(document().openDocument(path, ""));
        EXPECT_EQ(log.contains("OSCUpdateAll"), setting == 1);
        std::vector<std::string> ids;
        root()->getTrunelIds(ids);
        Trunel* module = Trunel::findTrunelById(ids.at(0));
        // The pointers only: the old patch's parameters are gone.
        ParameterList own;
        module->collectParameters(own);
        // Looks for at least one sent pointer among the loaded module's own parameters. Only
        // addresses are compared, and nothing in the sent list is dereferenced.
        const bool sentModule =
            std::any_of(osc.sent.begin(), osc.sent.end(),
                        [&own](Parameter* p) { return std::find(own.begin(), own.end(), p) != own.end(); });
        EXPECT_EQ(sentModule, setting == 1);
    }
}

// Puts the program folder and the user folder under the temporary folder, through the preference
// and the first data folder, so the search for a default layout stays away from the machine's real
// ones. Neither folder is created here; a test makes those it needs.
class DefaultLayout : public DocumentTest
{
protected:
    DefaultLayout()
    {
        base = folder.path() + "/program";
        user = folder.path() + "/user";
        Prefs::writeString("Application.baseDir_x64", base);
        application.dataFolders[0] = user;
    }
    std::string base;
    std::string user;
};

TEST_F(DefaultLayout, CandidatesInOrder)
{
    struct Case
    {
        const char* what;
        bool option;
        bool optionExists;
        bool userFileExists;
        bool userIsProgramFolder;
        bool slave;
        bool mustExist;
        // Symbolic, because the real paths depend on the row's temporary folder; it is turned into
        // a path after the call.
        const char* expected; // option, user, layouts
    };
    // With mustExist a candidate whose file is missing is passed over: option, then user folder,
    // then "layouts", which is returned even when nothing is there. Without it the first candidate
    // that applies is taken unchecked. When both folders are the same the user candidate is
    // skipped, so "program/default.trunel" exists in that row and "layouts" is still chosen.
    const Case cases[] = {
        {"option found", true, true, true, false, false, true, "option"},
        {"option missing, must exist", true, false, true, false, false, true, "user"},
        {"option missing, unchecked", true, false, false, false, false, false, "option"},
        {"user folder", false, false, true, false, false, true, "user"},
        {"user file missing, must exist", false, false, false, false, false, true, "layouts"},
        {"user file missing, unchecked", false, false, false, false, false, false, "user"},
        {"user folder is the program folder", false, false, true, true, false, false, "layouts"},
        {"slave mode", false, false, true, false, true, true, "user"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so a file written for an earlier row cannot be found by a
        // later one.
        TempFolder place;
        base = place.path() + "/program";
        user = c.userIsProgramFolder ? base : place.path() + "/user";
        Prefs::writeString("Application.baseDir_x64", base);
        application.dataFolders[0] = user;
        application.reWireMode = c.slave;
        const std::string name = c.slave ? "defaultReWire.trunel" : "default.trunel";
        const std::string optionPath = place.path() + "/chosen.trunel";
        // The options outlast a row, so a layout named by the row before would still be the first
        // candidate.
        clearStartupOptions();
        if (c.option)
        {
            ASSERT_TRUE(
                loadStartupOptionsFile(place.write("options.ini", "DefaultLayout = " + optionPath + "\n")));
        }
        if (c.optionExists)
            place.write("chosen.trunel", "x");
        if (c.userFileExists)
            place.write((c.userIsProgramFolder ? "program/" : "user/") + name, "x");

        LogCapture log;
        const std::string chosen = document().defaultLayoutPath(c.mustExist);
        const std::string expected = std::string(c.expected) == "option" ? optionPath
                                     : std::string(c.expected) == "user" ? user + "/" + name
                                                                         : base + "/layouts/" + name;
        EXPECT_EQ(chosen, expected);
        // The line is logged whenever the option is set, also in the row where its file is missing
        // and the user's layout is returned.
        EXPECT_EQ(log.contains("Default layout for instance: " + optionPath), c.option);
    }
    // The last row leaves slave mode on, and the option rows have loaded startup options; both are
    // reset before the test ends.
    application.reWireMode = false;
    clearStartupOptions();
}

TEST_F(DefaultLayout, TheDefaultDocumentOpensUntitled)
{
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    // A save into a folder that is not there fails, so the user folder has to exist first.
    std::filesystem::create_directories(user);
    startEmpty();
    addGain("From default");
    // Both flags are false: the save only places the file and gives the document neither its name
    // nor a clean flag.
    ASSERT_TRUE(document().saveDocument(user + "/default.trunel", nullptr, false, false));
    instance->setModified(true);
    document().openDefaultDocument();
    // The patch comes from a real file but does not take its path, so a later save is not aimed at
    // the default layout.
    EXPECT_EQ(document().filePath(), "Untitled");
    EXPECT_FALSE(instance->isModified());
    std::vector<std::string> ids;
    root()->getTrunelIds(ids);
    EXPECT_EQ(ids.size(), 1u);

    // Without one: an empty untitled patch and the log line. (The source
    // tree ships its own default layout, so the program folder is another.)
    application.dataFolders[0] = folder.path() + "/nobody";
    const std::string bare = folder.path() + "/bare";
    Prefs::writeString("Application.baseDir_x64", bare);
    LogCapture log;
    document().openDefaultDocument();
    // The log names the last candidate, in the program folder's "layouts", although the user
    // folder has no file either.
    EXPECT_TRUE(log.contains("Default document not found:" + bare + "/layouts/default.trunel"));
    EXPECT_EQ(document().filePath(), "Untitled");
    // Emptied so that the id from the first half cannot be mistaken for a module of the new patch.
    ids.clear();
    root()->getTrunelIds(ids);
    EXPECT_TRUE(ids.empty());
}

TEST(AppInstanceServices, TheInstanceGetsATrunelDocument)
{
    TempSettings settings;
    ApplicationState state;
    {
        // The constructor registers the object as the process-wide services and its destructor
        // takes it out again. The instance is declared after it, so it is destroyed first, while
        // the services are still registered.
        AppInstanceServices services(state);
        EXPECT_EQ(getInstanceServices(), &services);
        TrunelInstance running;
        running.init(44100, 256, "", false);
        EXPECT_NE(dynamic_cast<TrunelDocument*>(running.getDocument()), nullptr);
    }
    EXPECT_EQ(getInstanceServices(), nullptr);
}

} // namespace
} // namespace zentor::test
