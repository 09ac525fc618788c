// The application's start-up and shut-down under the harness's X server,
// with recording doubles of the services still to come: the order of the
// log lines, the values the steps hand on, and the starts that end early.

#include "app/startup/TrunelApp.h"
#include "app/mainwindow/MainWindow.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/Singleton.h"
#include "platform/instance/SingleInstanceLock.h"
#include "platform/paths/XdgPaths.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Every double writes one line into the log, so the log shows the order.
void mark(const std::string& text)
{
    // The line goes into the same log as the application's own, which is how the two can be
    // compared for order. The prefix keeps a double's line from being taken for one of the
    // application's.
    logInfo("double: " + text);
}

// What the mixer double was given. It is kept apart from the double because the shell takes
// ownership of its services. The zeros and false stand as long as init() has not been called.
struct Recorded
{
    int mixerRate = 0;
    int mixerBlock = 0;
    bool mixerStarted = false;
};

// Stopping and forgetting are separate steps. The shut-down test expects die early and forget near
// the end, with most of the other services closed in between.
class RecordingStreamer : public StreamingService
{
public:
    void start() override { mark("streamer start"); }
    void die() override { mark("streamer die"); }
    void forget() override { mark("streamer forget"); }
};

class RecordingOSC : public OSCService
{
public:
    void startServer() override { mark("osc server start"); }
    void createMonitor() override { mark("osc monitor create"); }
    // The client was never made: closing it is only a line.
    void closeClient() override {}
    void closeServer() override { mark("osc server close"); }
    void closeMonitor() override { mark("osc monitor close"); }
};

class RecordingMixer : public MixerManagerService
{
public:
    explicit RecordingMixer(Recorded& recorded) : recorded(recorded) {}
    void init(int sampleRate, int blockSize) override
    {
        recorded.mixerStarted = true;
        recorded.mixerRate = sampleRate;
        recorded.mixerBlock = blockSize;
        mark("mixer init");
    }
    void close() override { mark("mixer close"); }
    // Only a reference, so the record must outlive the mixer that the shell owns.
    Recorded& recorded;
};

class RecordingHID : public HIDManagerService
{
public:
    void close() override { mark("hid close"); }
};

class RecordingPool : public MediaPoolService
{
public:
    void buildFileTypeList() override { mark("media file types"); }
    void close() override { mark("media pool close"); }
};

class RecordingCache : public PluginCacheService
{
public:
    void close() override { mark("plug-in cache close"); }
};

class RecordingAudioFiles : public AudioFileLibraries
{
public:
    // The flag is the answer load() will give, and false plays a machine without the libraries.
    // The load is logged either way.
    explicit RecordingAudioFiles(bool present) : present(present) {}
    bool load(const std::string&, const std::string&) override
    {
        mark("audio files load");
        return present;
    }
    void close() override { mark("audio files close"); }
    bool present;
};

// The text of each line after its "K:0x....:thread:tick:" prefix.
std::vector<std::string> logMessages(const std::string& path)
{
    std::vector<std::string> messages;
    std::istringstream text(readFile(path));
    std::string line;
    while (std::getline(text, line))
    {
        size_t at = 0;
        // Steps over four colons. In "K:0x1f:3:120:OnInit Show" they are at 1, 6, 8 and 12, and
        // the message starts at 13. Later colons belong to the message.
        for (int field = 0; field < 4 && at != std::string::npos; ++field)
            at = line.find(':', at == 0 ? 0 : at + 1);
        // A line with fewer than four colons has no such prefix and is kept whole.
        messages.push_back(at == std::string::npos ? line : line.substr(at + 1));
    }
    return messages;
}

// Each expected line (a trailing '*' matches any rest) appears, in this
// order, among the messages; other lines may come between.
void expectInOrder(const std::vector<std::string>& messages, const std::vector<std::string>& expected)
{
    // The position is shared by all the wanted lines and only moves forward, which is what
    // enforces the order.
    size_t at = 0;
    for (const std::string& wanted : expected)
    {
        // "OnInit end: *" has the stem "OnInit end: " and matches any message that begins with it.
        // Without the star the whole message must be equal.
        const bool prefix = !wanted.empty() && wanted.back() == '*';
        const std::string stem = prefix ? wanted.substr(0, wanted.size() - 1) : wanted;
        while (at < messages.size() && !(prefix ? messages[at].rfind(stem, 0) == 0 : messages[at] == stem))
            ++at;
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's
        // later checks still run.
        ASSERT_LT(at, messages.size()) << "missing, or out of order: \"" << wanted << "\"";
        // Moving past the match keeps one line from serving twice: a row of hyphens wanted three
        // times has to be logged three times.
        ++at;
    }
}

// The separator within the log, matched exactly. The one in the log file's closing lines is a
// character shorter and is checked by itself.
const std::string kHyphens(79, '-');

class TrunelAppTest : public ::testing::Test
{
protected:
    // folder is declared before dataHome, so its path is ready here. The data folder, the log and
    // the instance lock then all lie inside the temporary folder.
    TrunelAppTest() : dataHome("XDG_DATA_HOME", folder.path() + "/data"), remote("SSH_CONNECTION", "")
    {
        // Keeps Mesa's software renderer from starting threads of its own. The last argument of 0
        // leaves a value that is already set alone.
        setenv("LP_NUM_THREADS", "0", 0);
        // The member above has set the variable to an empty string, which still counts as present.
        // Here it is removed altogether.
        unsetenv("SSH_CONNECTION");
    }
    ~TrunelAppTest() override
    {
        // A failed ASSERT can leave a test with the application still running. It is then shut
        // down here, so that its singletons do not reach the next test.
        if (shell && started && !ended)
            end();
        closeLogLeftOpen();
        // The shell's callbacks point back into this fixture, so it is destroyed here, while every
        // member is still alive.
        shell.reset();
        pumpEvents(20);
    }

    // New doubles for each start, since the shell takes them over. Only the mixer's record stays
    // with the fixture.
    ShellServices services(bool audioFilesPresent = true)
    {
        ShellServices made;
        made.streamer = std::make_unique<RecordingStreamer>();
        made.osc = std::make_unique<RecordingOSC>();
        made.mixer = std::make_unique<RecordingMixer>(recorded);
        made.hid = std::make_unique<RecordingHID>();
        made.mediaPool = std::make_unique<RecordingPool>();
        made.pluginCache = std::make_unique<RecordingCache>();
        made.audioFiles = std::make_unique<RecordingAudioFiles>(audioFilesPresent);
        return made;
    }

    TrunelAppOptions options(unsigned cores = 2)
    {
        TrunelAppOptions made;
        // The source tree holds the skins, images and layouts beside the "program".
        made.executablePath = std::string(TRUNEL_SOURCE_DIR) + "/ZentorTrunel_x64";
        // The settings are already in place through the settings member, so values a test writes
        // with Prefs before start() are the ones the shell finds.
        made.openSettings = false;
        // The box is recorded instead of shown, which would block the test. The suffix keeps the
        // quiet flag visible in the text.
        made.showError = [this](const std::string& text, bool quiet)
        { shownErrors.push_back(text + (quiet ? " (quiet)" : "")); };
        // Only the status is noted and the test process lives on, so onInit() continues past this
        // call and returns its result as usual.
        made.endProcess = [this](int status) { endStatus = status; };
        made.cores = cores;
        return made;
    }

    bool start(std::vector<std::string> arguments, bool audioFilesPresent = true, unsigned cores = 2)
    {
        shell = std::make_unique<TrunelAppShell>(services(audioFilesPresent), options(cores));
        // argv[0] is the program's name by convention, so a test passes only the options that
        // follow it.
        arguments.insert(arguments.begin(), "ZentorTrunel_x64");
        std::vector<char*> argv;
        // argv points into the strings of arguments, so that vector must not change from here
        // until onInit() returns.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        // The closing null is not counted in argc: for -sr 48000 argc is 3 while argv holds four
        // entries.
        argv.push_back(nullptr);
        started = shell->onInit(int(arguments.size()), argv.data());
        // Work that was queued during start-up gets its turn here, but only if there is an
        // application to run it.
        if (started)
            pumpEvents(50);
        return started;
    }

    // As the toolkit ends the program: the main window goes, then shut-down.
    void end()
    {
        // Destroy() on a top-level window only schedules the deletion. The loop has to run before
        // onExit(), so that the window is gone before shut-down closes what it uses.
        if (TrunelMainWindow* window = shell->mainWindow())
            window->Destroy();
        pumpEvents(50);
        shell->onExit();
        ended = true;
    }

    std::string dataFolder() const { return folder.path() + "/data/Zentor/Trunel"; }

    TempSettings settings;
    TempFolder folder;
    ScopedEnv dataHome;
    ScopedEnv remote;
    Recorded recorded;
    std::vector<std::string> shownErrors;
    // -1 means that the shell has not asked to end the process.
    int endStatus = -1;
    std::unique_ptr<TrunelAppShell> shell;
    bool started = false;
    bool ended = false;
};

TEST_F(TrunelAppTest, StartsAndEndsInOrderWithEveryLine)
{
    ASSERT_TRUE(start({}));
    ASSERT_NE(shell->mainWindow(), nullptr);
    EXPECT_TRUE(shell->mainWindow()->IsShown());
    EXPECT_TRUE(Singleton<DeviceManager>::instance().isPlaying(shell->state().instance, true));
    const std::string path = shell->logPath();
    EXPECT_EQ(path, dataFolder() + "/trunel.log");
    end();

    const std::vector<std::string> messages = logMessages(path);
    // Start-up and shut-down are matched in two calls, each searching from the first message.
    // Lines that vary by machine or build end in a star.
    expectInOrder(messages, {
                                "Zentor Trunel 0.9754 ( built: *",
                                kHyphens,
                                "nofiles was set to: 2048 actual: *",
                                "double: streamer start",
                                "double: osc server start",
                                "Your message directory is: " + std::string(TRUNEL_SOURCE_DIR) + "/messages",
                                "locale guessed system language: *",
                                "No catalog loaded using default locale",
                                "Zentor Trunel 0.9754 (*",
                                kHyphens,
                                "Current Resolution: 1280x1024",
                                kHyphens,
                                "double: audio files load",
                                "double: media file types",
                                kHyphens,
                                "double: osc monitor create",
                                "double: mixer init",
                                "after load factories *",
                                "OnInit Close Splash",
                                kHyphens,
                                "OnInit Opening Main Window",
                                "OnInit TrunelMainWindow in",
                                "OnInit SetTopWindow",
                                "OnInit buildGUI",
                                "OnInit Show",
                                "initMainWindow DONE!",
                                "OnInit Processing at startup is on, so starting audio",
                                "OnInit postInitCommandLine()",
                                "OnInit tips()",
                                "OnInit end: *",
                            });
    // The OSC client's closing line has no double's line after it, because closeClient() in the
    // double writes nothing.
    expectInOrder(messages, {
                                "----TrunelApp::OnExit() in----",
                                "TrunelInstance::dtor() *",
                                "Streamer::instance().die()",
                                "double: streamer die",
                                "closing OSCClient...",
                                "closing OSCServer...",
                                "double: osc server close",
                                "double: osc monitor close",
                                "closing ZHIDManager...",
                                "double: hid close",
                                "closing RewireManager...",
                                "double: mixer close",
                                "closing MediaPool...",
                                "double: media pool close",
                                "closing Skin...",
                                "closing Factory...",
                                "closing NameChangeBroadcaster...",
                                "closing MainDispatchQueue...",
                                "closing HostGUITimer...",
                                "closing DeviceManager...",
                                "closing VSTDLLCache...",
                                "double: plug-in cache close",
                                "closing CommandManager...",
                                "closing ParameterPool...",
                                "closing Streamer...",
                                "double: streamer forget",
                                "AsOSC::clear()",
                                "XMLPlatformUtils::Terminate()",
                                "closing Sndfile...",
                                "double: audio files close",
                            });
    // The log ends with the last three lines and the log file's closing lines.
    ASSERT_GE(messages.size(), 5u);
    // The size check just above guards these indexes: n is unsigned, so n - 5 would wrap round to
    // a huge number for a shorter log.
    const size_t n = messages.size();
    // Compared by fixed index from the end, because expectInOrder would let other lines come
    // between or after.
    EXPECT_EQ(messages[n - 5], "----TrunelApp::OnExit() out---");
    EXPECT_EQ(messages[n - 4], kHyphens);
    EXPECT_EQ(messages[n - 3], "Trunel successful exit");
    EXPECT_EQ(messages[n - 2], std::string(78, '-'));
    // Only the beginning is compared; what follows "closed on: " is left open.
    EXPECT_EQ(messages[n - 1].rfind(path + " closed on: ", 0), 0u) << messages[n - 1];
    // Every closed singleton is gone.
    EXPECT_FALSE(Singleton<DeviceManager>::exists());
    // The worker pool has no closing line in the list above, so its end is checked directly.
    EXPECT_FALSE(Singleton<DSPWorkerThreadPool>::exists());
}

TEST_F(TrunelAppTest, CommandLineValuesReachTheInstanceAndTheSettingsReachTheMixer)
{
    // Written before start(), because the shell reads it while starting.
    Prefs::writeInt("Application.autoProcess", 0);
    ASSERT_TRUE(start({"-sr", "48000", "-bs", "512"}));
    DSPInfo* dsp = shell->state().instance->getDSPInfo();
    EXPECT_EQ(dsp->sampleRateInt, 48000u);
    EXPECT_EQ(dsp->blockSize, 512u);
    EXPECT_TRUE(recorded.mixerStarted);
    // The command line changes the instance only. The mixer still gets the 44100 and 256 of the
    // settings, not 48000 and 512.
    EXPECT_EQ(recorded.mixerRate, 44100);
    EXPECT_EQ(recorded.mixerBlock, 256);
    // "Application.autoProcess" 0: the program starts stopped.
    EXPECT_FALSE(Singleton<DeviceManager>::instance().isPlaying(shell->state().instance, true));
    end();
    const std::vector<std::string> messages = logMessages(shell->logPath());
    // expectInOrder can only prove that a line is there. To prove it absent, each message is
    // compared.
    for (const std::string& line : messages)
        EXPECT_NE(line, "OnInit Processing at startup is on, so starting audio");
}

TEST_F(TrunelAppTest, SlaveModeStartsNoMixerSideAndClosesNone)
{
    ASSERT_TRUE(start({"-rewire"}));
    EXPECT_TRUE(shell->state().isReWireMode());
    // The record was never written to, so init() was not called at all. The loop below makes the
    // same check for closing.
    EXPECT_FALSE(recorded.mixerStarted);
    end();
    const std::vector<std::string> messages = logMessages(shell->logPath());
    expectInOrder(messages,
                  {"Starting in ReWire slave mode", "closing ZHIDManager...", "closing MediaPool..."});
    for (const std::string& line : messages)
    {
        EXPECT_NE(line, "closing RewireManager...");
        EXPECT_NE(line, "double: mixer close");
    }
}

TEST_F(TrunelAppTest, ASecondStartLogsToItsOwnFileAndASecondSlaveStartAborts)
{
    // The lock is taken in the data folder before any shell has run, so the folder has to be made
    // first.
    platform::makeFolders(dataFolder());
    // This lock plays the first running program. It is held until the end of the test, so both
    // starts below find another instance.
    platform::SingleInstanceLock first(dataFolder(), "ZentorTrunel");
    // If the lock were not held here, the starts below would count as first ones and prove
    // nothing.
    ASSERT_FALSE(first.isAnotherRunning());

    ASSERT_FALSE(start({"-rewire"}));
    EXPECT_EQ(shell->mainWindow(), nullptr);
    const std::string path = shell->logPath();
    EXPECT_EQ(path, dataFolder() + "/trunel_0.log");
    // The refused start never went through onExit(), so its log is still open. Shell and log are
    // closed before the file is read and before the next start opens the same name.
    shell.reset();
    closeLogLeftOpen();
    const std::vector<std::string> refused = logMessages(path);
    expectInOrder(refused, {"Starting in ReWire slave mode", kAnotherInstanceAborting});
    // The refusal comes before any service is started, so not even the first of them, the
    // streamer, may have left a line.
    for (const std::string& line : refused)
        EXPECT_NE(line, "double: streamer start");
    // The refused start leaves the device manager out of slave mode.
    EXPECT_FALSE(Singleton<DeviceManager>::instance().isSlaveMode());

    // A normal second start runs beside the first, with its own devices
    // (not the mixer's link).
    ASSERT_TRUE(start({}));
    EXPECT_EQ(shell->logPath(), dataFolder() + "/trunel_0.log");
    EXPECT_FALSE(Singleton<DeviceManager>::instance().isSlaveMode());
    end();
}

TEST_F(TrunelAppTest, MissingAudioFileLibrariesShowTheBoxAndEndWithAFailure)
{
    // The second argument makes the audio file double answer false from load(), and the start must
    // give up there.
    EXPECT_FALSE(start({}, false));
    ASSERT_EQ(shownErrors.size(), 1u);
    EXPECT_EQ(shownErrors[0], std::string(kAudioFilesMissing) + " (quiet)");
    // Two checks, because -1 is also not zero: the status must be a failure, and it must really
    // have been handed over.
    EXPECT_NE(endStatus, 0);
    EXPECT_NE(endStatus, -1);
    EXPECT_EQ(shell->mainWindow(), nullptr);
    // No error line: the box was quiet.
    for (const std::string& line : logMessages(shell->logPath()))
        EXPECT_EQ(line.find(kAudioFilesMissing), std::string::npos);
    // What the start made is closed as shut-down closes it.
    shell->onExit();
    ended = true;
}

TEST_F(TrunelAppTest, WorkersFollowTheCores)
{
    struct Case
    {
        unsigned cores;
        int workers;
    };
    // One core is left to the thread that is not a worker, and the count stops at 11: 4 cores give
    // 3, 12 give 11, and 16 give 11 instead of 15.
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{4, 3}, Case{12, 11}, Case{16, 11}})
        EXPECT_EQ(TrunelAppShell::workersForCores(c.cores), c.workers) << c.cores << " cores";

    // Playing is not needed to count workers, so the program starts stopped.
    Prefs::writeInt("Application.autoProcess", 0);
    ASSERT_TRUE(start({}, true, 16));
    EXPECT_EQ(Singleton<DSPWorkerThreadPool>::instance().getNumWorkers(), 11);
    end();
    // The pool is a singleton, so this second start also shows that end() removed the old one: 11
    // workers left over would fail the check for 0.
    ASSERT_TRUE(start({}, true, 1));
    EXPECT_EQ(Singleton<DSPWorkerThreadPool>::instance().getNumWorkers(), 0);
    end();
}

TEST(NoDisplayLine, NamesTheDisplayOrItsAbsence)
{
    // A null pointer is what getenv gives for an unset variable. An empty value names no display
    // either, so both give the same text, and only a real name is quoted.
    EXPECT_EQ(noDisplayLine(nullptr),
              "Zentor Trunel needs a graphical display and none could be opened (DISPLAY is not set).");
    EXPECT_EQ(noDisplayLine(""),
              "Zentor Trunel needs a graphical display and none could be opened (DISPLAY is not set).");
    EXPECT_EQ(noDisplayLine(":7"),
              "Zentor Trunel needs a graphical display and none could be opened (DISPLAY is :7).");
}

} // namespace
} // namespace zentor::test
