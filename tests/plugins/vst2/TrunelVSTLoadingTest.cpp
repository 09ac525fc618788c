/*
 * Loads test plug-ins, and two from installed packages, through a module and checks what the
 * module, its log, its context and the library cache show afterwards. Where a test needs settings
 * or the plug-in's own record of calls, a holder opens the same path first: it passes the settings
 * in before init() and outlives the module, so that the calls made during destruction can still be
 * read. Log captures start before the step whose lines they count. The later tests let plug-ins
 * fault inside calls, negotiate channel counts and claim capabilities, and look at how the module
 * answers.
 */
#include "VSTTestPlugins.h"
#include "foundation/RealtimeSection.h"
#include "model/parameters/Parameter.h"
#include "platform/library/RenderingContextRelease.h"
#include "platform/library/VSTDLLCache.h"
#include "support/LogCapture.h"
#include "support/RealtimeGuard.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

using platform::VSTDLLCache;

// The first argument picks the side, 0 for inputs and 1 for outputs; the second picks the kind, 0
// for audio and 1 for MIDI.
int32_t audioIn(TrunelVST& module)
{
    return module.getChannelCount(0, 0);
}
// Includes the latency output, so it can be one more than getPluginOutputs(): a plug-in with two
// outputs and a delay of 64 gives 3.
int32_t audioOut(TrunelVST& module)
{
    return module.getChannelCount(1, 0);
}

// Replaces whatever the target held. The output stream is a temporary that is flushed and closed
// at the end of its statement, so the copy can be loaded as soon as this returns.
void copyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary | std::ios::trunc) << in.rdbuf();
}

TEST(TrunelVSTLoading, EveryFailedLoadLeavesAnInactiveModuleAndNoLibrary)
{
    TempFolder folder;
    const std::string notALibrary = folder.path() + "/Text.so";
    std::ofstream(notALibrary) << "What is this?";
    const std::string missingText =
        "Plugin found in VST cache but not on disk!\nPlease rescan your plugins and retry!";
    // A null errorLine means that no log line is checked, and an empty shownText that no event may
    // be queued at all. noChannels adds the checks for empty channel lists and no editor, made
    // only where the path holds no file to open.
    const struct
    {
        const char* name;
        std::string path;
        const char* errorLine;
        std::string shownText;
        bool noChannels;
    } cases[] = {
        {"missing file", folder.path() + "/Missing.so", nullptr, missingText, true},
        {"a folder", folder.path(), nullptr, missingText, true},
        {"not a library", notALibrary, "What kind of a crap file is that? I said a VST plugin!",
         "Please rescan your plugins and retry!", false},
        {"no entry point", testPluginPath("NoEntry"), "It's a dll but it's not a VST plugin", "", false},
        {"null record", testPluginPath("NullRecord"), "pEffect is 0 or not the kind we expect", "", false},
        {"wrong magic", testPluginPath("WrongMagic"), "pEffect is 0 or not the kind we expect", "", false},
    };
    for (const auto& failure : cases)
    {
        SCOPED_TRACE(failure.name);
        LogCapture log;
        PluginModule loaded(failure.path);
        EXPECT_FALSE(loaded.init());
        EXPECT_FALSE(loaded.module->isActive());
        if (failure.errorLine)
        {
            EXPECT_EQ(log.count(failure.errorLine), 1u) << log.text();
        }
        std::vector<InstanceEvent> events = loaded.context.takeEvents();
        if (failure.shownText.empty())
            EXPECT_TRUE(events.empty());
        else
        {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, InstanceEventShowError);
            EXPECT_EQ(std::string(events[0].getText()), failure.shownText);
        }
        if (failure.noChannels)
        {
            EXPECT_TRUE(loaded.module->getChannelList(0).empty());
            EXPECT_TRUE(loaded.module->getChannelList(1).empty());
            EXPECT_EQ(loaded.module->getGUIType(), EditorKindNone);
        }
        // Checked while the failed module is still alive: it must have let go of the library by
        // itself, not in its destructor.
        EXPECT_EQ(VSTDLLCache::instance().count(failure.path), 0);
        EXPECT_FALSE(isLibraryLoaded(failure.path));
    }
}

// An ordinary failure must not be remembered against the path. The text file is refused, a real
// plug-in is copied over it under the same name, and the next module has to load it. This differs
// from a library that faulted while loading, which is refused on later attempts too.
TEST(TrunelVSTLoading, ALibraryMendedAfterAFailureLoadsOnRetry)
{
    TempFolder folder;
    const std::string path = folder.path() + "/Mended.so";
    std::ofstream(path) << "not yet";
    {
        PluginModule broken(path);
        EXPECT_FALSE(broken.init());
    }
    copyFile(testPluginPath("Gain"), path);
    PluginModule mended(path);
    EXPECT_TRUE(mended.init());
    EXPECT_TRUE(mended.module->isActive());
    EXPECT_EQ(VSTDLLCache::instance().count(path), 1);
}

// The unique ID tells which entry point made the record. BothEntries has to give 1416852545,
// whereas MainOnly, which is reached through main, gives 1416852546.
TEST(TrunelVSTLoading, TheEntryPointIsVSTPluginMainBeforeMain)
{
    const struct
    {
        const char* plugin;
        const char* uniqueID;
    } cases[] = {{"BothEntries", "1416852545"}, {"MainOnly", "1416852546"}, {"Gain", "1416852545"}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.plugin);
        PluginModule loaded(testPluginPath(entry.plugin));
        ASSERT_TRUE(loaded.init());
        EXPECT_EQ(loaded.module->getCustomData("uniqueID"), entry.uniqueID);
    }
}

// Resident memory of the process in bytes.
size_t residentBytes()
{
    // The first two fields of statm are counted in pages, the total size and then the resident
    // part, so the second is multiplied by the page size. If the file can't be read the result is
    // 0.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

// The limits are inclusive: 64 outputs load, 100000 are refused, and so is a count of -1. When
// outputs, parameters and programs are all out of range, the refusal looked for is the one about
// the outputs.
TEST(TrunelVSTLoading, APluginClaimingAbsurdCountsIsRefusedBeforeAnythingIsSizedByThem)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, int32_t>> settings;
        const char* refusal; // null: loads
    } cases[] = {
        {"100000 outputs",
         {{"outputs", 100000}},
         "VST: TestPlugin claims 100000 audio outputs (at most 64): not loaded"},
        {"100000 inputs",
         {{"inputs", 100000}},
         "VST: TestPlugin claims 100000 audio inputs (at most 64): not loaded"},
        {"a negative output count",
         {{"outputs", -1}},
         "VST: TestPlugin claims -1 audio outputs (at most 64): not loaded"},
        {"10^6 parameters",
         {{"params", 1000000}},
         "VST: TestPlugin claims 1000000 parameters (at most 65536): not loaded"},
        {"10^6 programs",
         {{"programs", 1000000}},
         "VST: TestPlugin claims 1000000 programs (at most 16384): not loaded"},
        {"all three",
         {{"outputs", 100000}, {"params", 1000000}, {"programs", 1000000}},
         "VST: TestPlugin claims 100000 audio outputs (at most 64): not loaded"},
        {"64 outputs", {{"outputs", 64}}, nullptr},
    };
    const std::string path = testPluginPath("Programs");
    for (const auto& claim : cases)
    {
        SCOPED_TRACE(claim.name);
        LoadedPlugin holder(path, true);
        holder.configure("reset", 0);
        for (const auto& [key, value] : claim.settings)
            holder.configure(key, value);
        // Measured once the holder has the library in memory, so that only what the module adds is
        // counted. It may add less than 100 MiB (100 << 20 bytes), and this is checked while the
        // module still exists.
        const size_t before = residentBytes();
        LogCapture log;
        {
            PluginModule loaded(path);
            EXPECT_EQ(loaded.init(), claim.refusal == nullptr);
            EXPECT_EQ(loaded.module->isActive(), claim.refusal == nullptr);
            if (claim.refusal)
            {
                EXPECT_EQ(log.count(claim.refusal), 1u) << log.text();
                // The holder still has the library open here, so its own load does not count in
                // the cache; only the module's would.
                EXPECT_EQ(VSTDLLCache::instance().count(path), 0);
                EXPECT_TRUE(loaded.module->getChannelList(1).empty());
                // Never opened; told to let its record go.
                size_t opened = 0, closed = 0;
                for (const std::string& line : holder.journal())
                {
                    // rfind with position 0 can match only at the start of the line, so this is a
                    // prefix test, and its result adds 0 or 1. The space after the name keeps
                    // longer names from matching.
                    opened += line.rfind("dispatch effOpen ", 0) == 0;
                    closed += line.rfind("dispatch effClose ", 0) == 0;
                }
                EXPECT_EQ(opened, 0u);
                EXPECT_EQ(closed, 1u);
            }
            else
                EXPECT_EQ(audioOut(*loaded.module), 64);
            EXPECT_LT(residentBytes(), before + (size_t(100) << 20));
        }
        // Done after the inner block, when the module that used these settings is gone.
        holder.configure("reset", 0);
    }
}

// Loads the library that faults in its constructor twice, then another on
// the same thread; reports on stderr and exits 0 when all went as it should.
[[noreturn]] void loadTheFaultingLibrary()
{
    // The first attempt runs the faulting constructor and must report the access violation. The
    // second must be refused with a reason that refers to the earlier fault. Each attempt has its
    // own log capture, so a count of 1 means one line for that attempt.
    const std::string path = testPluginPath("ConstructorFault");
    bool good = true;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        LogCapture log;
        PluginModule loaded(path);
        const std::string reason = attempt == 0 ? "the library's initialisation faulted (access violation)"
                                                : "the library faulted while it was being loaded before";
        const bool refused = !loaded.init() && !loaded.module->isActive();
        const bool reported = log.count("What kind of a crap file is that? I said a VST plugin!") == 1 &&
                              log.count("VST: TestPlugin " + path + ": " + reason) == 1;
        const bool released = VSTDLLCache::instance().count(path) == 0;
        if (!refused || !reported || !released)
        {
            std::fprintf(stderr, "attempt %d: refused %d reported %d released %d\n%s", attempt, refused,
                         reported, released, log.text().c_str());
            good = false;
        }
    }
    // A fault in one library must not keep this thread from loading others.
    PluginModule gain(testPluginPath("Gain"));
    if (!gain.init())
    {
        std::fprintf(stderr, "the next library did not load\n");
        good = false;
    }
    std::fprintf(stderr, good ? "contained\n" : "not contained\n");
    std::fflush(stderr);
    // _Exit runs no destructors and no exit handlers, so neither the gain module nor any static
    // object is torn down in a process where a library has faulted halfway through loading. The
    // exit code carries the verdict to the parent.
    std::_Exit(good ? 0 : 1);
}

// In a process of its own: the loader's lock stays with the thread whose
// library faulted, so no other test may meet that process.
TEST(TrunelVSTLoadingDeathTest, ALibraryFaultingInItsConstructorIsContainedReportedAndRefusedAfterwards)
{
    SKIP_UNLESS_FAULTS_USABLE();
    // In this style the child starts the test program anew and runs up to the statement, instead
    // of carrying on from a fork of a process that may already have threads and loaded libraries.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadTheFaultingLibrary(), ::testing::ExitedWithCode(0), "contained");
}

// 32767 is below the limit of 65536, so the plug-in is not refused. The module becomes ready
// without parameters, while the log still gives the number that was claimed.
TEST(TrunelVSTLoading, APluginClaiming32767ParametersGetsNone)
{
    LogCapture log;
    PluginModule loaded(testPluginPath("ManyParameters"));
    ASSERT_TRUE(loaded.init());
    EXPECT_EQ(loaded.module->getNumParameters(), 0);
    EXPECT_EQ(log.count(" with 32767 parameters"), 1u);
    EXPECT_EQ(log.count("VST: TestPlugin doesnt initialize variables and expect it to works?!"), 1u)
        << log.text();
}

TEST(TrunelVSTLoading, LoadingLogsAndAnswersTheGainPlugin)
{
    LogCapture log;
    const std::string path = testPluginPath("Gain");
    PluginModule loaded(path);
    ASSERT_TRUE(loaded.init());
    TrunelVST& module = *loaded.module;
    EXPECT_TRUE(module.isActive());
    EXPECT_TRUE(module.isReady());
    EXPECT_EQ(audioIn(module), 2);
    EXPECT_EQ(audioOut(module), 2);
    // The list holds audio and MIDI channels together, so a size of 2 beside two audio outputs
    // shows that there is no MIDI output.
    EXPECT_EQ(module.getChannelList(1).size(), 2u);
    EXPECT_EQ(module.getGUIType(), EditorKindContainer);
    Parameter* notesOff = module.getParameter(TrunelVST::kSendNotesOffParameter);
    ASSERT_NE(notesOff, nullptr);
    EXPECT_EQ(notesOff->getName(), "Send Notes Off On Processing Changes");
    // Starts false, so that reading true shows the value was really written through the reference.
    bool on = false;
    EXPECT_TRUE(notesOff->getValue(on));
    EXPECT_TRUE(on);
    EXPECT_EQ(log.count("VST loaded TestPlugin by Test Vendor"), 1u);
    EXPECT_EQ(log.count("No io config using 2 ins 2 outs"), 1u);
    EXPECT_EQ(log.count("VSTPlugin(" + path +
                        ") name(TestPlugin) version(1234) loaded using VST version 2400 latency: 0"),
              1u)
        << log.text();
    EXPECT_EQ(log.count(" with 1 parameters"), 1u);
    // Nothing downstream pulls a module without outputs only; this one has outputs.
    EXPECT_TRUE(loaded.context.postClock.empty());
    ASSERT_EQ(loaded.context.guiIdleListeners.size(), 1u);
}

// The journal is cleared as the last step of the inner block, so what it holds afterwards comes
// from the destructor alone. A journal line gives the opcode, index, value and float argument,
// then whether resvd1 is set. It is set for the suspend and null for effClose, so the module
// detaches itself between the two.
TEST(TrunelVSTLoading, DestructionSuspendsDetachesClosesThenReleases)
{
    const std::string path = testPluginPath("Gain");
    LoadedPlugin holder(path, true);
    {
        PluginModule loaded(path);
        ASSERT_TRUE(loaded.init());
        holder.clearJournal();
    }
    EXPECT_EQ(VSTDLLCache::instance().count(path), 0);
    const std::vector<std::string> lines = holder.journal();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "dispatch effMainsChanged 0 0 0 resvd1 set");
    EXPECT_EQ(lines[1], "dispatch effClose 0 0 0 resvd1 null");
}

// The installed release of the thread's rendering context runs once, after
// the suspend and before effClose.
std::vector<std::string>* releasedAfter = nullptr;
// The release is a plain function without arguments, so it finds the journal to read and the place
// to store it through these two pointers.
LoadedPlugin* releasingHolder = nullptr;

// Copies the journal as it stands at the moment of the release. Clearing the target makes a second
// call record nothing, and lets the test tell that the first one happened.
void recordRelease()
{
    if (releasedAfter && releasingHolder)
        *releasedAfter = releasingHolder->journal();
    releasedAfter = nullptr;
}

// The release is installed only after loading and after the journal is cleared, so the copy can
// hold nothing but calls of the destructor. It has to contain the suspend and not yet effClose.
// The text put in beforehand would remain if the release never ran.
TEST(TrunelVSTLoading, DestructionReleasesTheRenderingContextJustBeforeEffClose)
{
    const std::string path = testPluginPath("Gain");
    LoadedPlugin holder(path, true);
    std::vector<std::string> before = {"not released"};
    {
        PluginModule loaded(path);
        ASSERT_TRUE(loaded.init());
        holder.clearJournal();
        platform::setRenderingContextRelease(&recordRelease);
        releasingHolder = &holder;
        releasedAfter = &before;
    }
    // Uninstalled before the checks, so that modules destroyed in later tests do not call into
    // this one's pointers.
    platform::setRenderingContextRelease(nullptr);
    releasingHolder = nullptr;
    EXPECT_EQ(releasedAfter, nullptr) << "the release did not run";
    EXPECT_EQ(before, (std::vector<std::string>{"dispatch effMainsChanged 0 0 0 resvd1 set"}));
    EXPECT_EQ(holder.journal().back(), "dispatch effClose 0 0 0 resvd1 null");
}

// The sample rate and block size given to the module must arrive between effOpen and the first
// effMainsChanged: 48000 as the float argument and 128 as the value. The plug-in is then switched
// on (1) and off again (0). Only the first five calls have a fixed place; the eight effCanDo
// queries may come anywhere.
TEST(TrunelVSTLoading, LoadingSendsItsCallsInOrder)
{
    const std::string path = testPluginPath("Gain");
    LoadedPlugin holder(path, true);
    PluginModule loaded(path, "1416852545", 48000, 128);
    ASSERT_TRUE(loaded.init());
    const std::vector<std::string> lines = journalWith(holder.journal(), "dispatch ");
    const std::vector<std::string> expected = {
        "dispatch effOpen 0 0 0 resvd1 set",           "dispatch effSetSampleRate 0 0 48000 resvd1 set",
        "dispatch effSetBlockSize 0 128 0 resvd1 set", "dispatch effMainsChanged 0 1 0 resvd1 set",
        "dispatch effMainsChanged 0 0 0 resvd1 set",
    };
    // Needed before the next line, which takes the first five entries and would run past the end
    // of a shorter list.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), expected);
    EXPECT_EQ(journalWith(lines, "dispatch effCanDo").size(), 8u);
}

// --- The fault guard around the plug-in ---

TEST(TrunelVSTGuard, AFaultInEffOpenIsReportedOnceAndLoadingGoesOn)
{
    SKIP_UNLESS_FAULTS_USABLE();
    const char* const plugins[] = {"FaultNullWrite", "FaultThrow", "FaultDivide"};
    const std::string line = "VST: TestPlugin crashed on effOpen with 0 0 0x0 0";
    for (const char* plugin : plugins)
    {
        SCOPED_TRACE(plugin);
        LogCapture log;
        PluginModule first(testPluginPath(plugin));
        ASSERT_TRUE(first.init());
        EXPECT_TRUE(first.module->isActive());
        EXPECT_EQ(log.count(line), 1u) << log.text();
        // The same call faults again: it answers 0 and adds no second line.
        EXPECT_EQ(first.module->dispatch(effOpen), 0);
        EXPECT_EQ(log.count(line), 1u);
        // With the last argument true the fault reaches the caller as an exception and is not
        // logged.
        EXPECT_THROW(first.module->dispatch(effOpen, 0, 0, nullptr, 0.0f, true), std::exception);
        EXPECT_EQ(log.count(line), 1u);

        // The first module is still alive, yet this one reports the same fault again. What has
        // been reported is therefore kept per module, not per library or process.
        PluginModule second(testPluginPath(plugin));
        ASSERT_TRUE(second.init());
        EXPECT_EQ(log.count(line), 2u);
    }
}

TEST(TrunelVSTGuard, FaultingParameterCallsAnswerZeroAndAreReportedOnce)
{
    SKIP_UNLESS_FAULTS_USABLE();
    for (const char* plugin : {"FaultNullWrite", "FaultThrow", "FaultDivide"})
    {
        SCOPED_TRACE(plugin);
        PluginModule loaded(testPluginPath(plugin));
        ASSERT_TRUE(loaded.init());
        // Started after loading, so the effOpen fault of init() is not in this log. Each call is
        // made twice and may be reported once; the getter answers 0 both times.
        LogCapture log;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(loaded.module->getPluginParameter(3), 0.0f);
            loaded.module->setPluginParameter(3, 0.5f);
        }
        EXPECT_EQ(log.count("VST: TestPlugin crashed on getParameter 3"), 1u) << log.text();
        EXPECT_EQ(log.count("VST: TestPlugin crashed on setParameter 3 for val 0.5"), 1u);
    }
}

// Two threads make 500 faulting calls each and must share a single report. Loading has already
// reported effOpen with index 0, and index 7 still gets a line of its own, so the index is part of
// what counts as the same fault.
TEST(TrunelVSTGuard, ThousandFaultsOnTwoRealtimeThreadsAreReportedOnceWithoutAllocating)
{
    SKIP_UNLESS_FAULTS_USABLE();
    PluginModule loaded(testPluginPath("FaultNullWrite"));
    ASSERT_TRUE(loaded.init());
    LogCapture log;
    RealtimeGuard guard;
    auto run = [&]
    {
        RealtimeSection section;
        for (int i = 0; i < 500; ++i)
            loaded.module->dispatch(effOpen, 7);
    };
    std::thread first(run);
    std::thread second(run);
    first.join();
    second.join();
    [[maybe_unused]] const RealtimeCounts counts = guard.takeCounts();
    EXPECT_EQ(counts.blockingLocks, 0u) << guard.describe();
#if !defined(__SANITIZE_ADDRESS__)
    // The address checker's own siglongjmp hook reads the thread's stack
    // bounds through the heap; elsewhere the fault path touches none.
    EXPECT_TRUE(counts.clean()) << guard.describe();
#endif
    // The report was posted for a thread that may write, not written.
    EXPECT_EQ(writePostedLogLines(), 1u);
    EXPECT_EQ(log.count("VST: TestPlugin crashed on effOpen with 7 0 0x0 0"), 1u) << log.text();
}

// --- Input and output configuration ---

TEST(TrunelVSTConfiguration, SpeakerArrangementsDecideTheAudioChannels)
{
    // A sent line gives the input arrangement and channel count, then the same for the outputs: -1
    // for no inputs, 0 for mono, 1 for stereo, 15 for 5.1 and 23 for 7.1. Policy 0 accepts the
    // first proposal, 1 only the second, and 2 neither. The second keeps the counts and falls back
    // to stereo. With 4 inputs and 8 outputs under policy 2, "1 4 23 8" and then "1 4 1 8" are
    // refused, and the module keeps the plug-in's own 2 and 2.
    const struct
    {
        const char* name;
        int32_t pluginInputs, pluginOutputs, policy, inputs, outputs;
        int32_t expectedInputs, expectedOutputs;
        std::vector<std::string> sent;
        const char* line;
    } cases[] = {
        {"instrument, 6 outputs refused as 5.1, taken as stereo",
         0,
         2,
         1,
         0,
         6,
         0,
         6,
         {"speakers -1 0 15 6 zeroed 1", "speakers -1 0 1 6 zeroed 1"},
         "ioConfig successful with 0 ins 6 outs"},
        {"instrument with configured inputs", 0, 2, 0, 2, 4, 0, 4, {"speakers -1 0 1 4 zeroed 1"}, nullptr},
        {"instrument mono", 0, 2, 0, 0, 1, 0, 1, {"speakers -1 0 0 1 zeroed 1"}, nullptr},
        {"effect 5.1 refused, retried as stereo",
         2,
         2,
         1,
         6,
         6,
         6,
         6,
         {"speakers 15 6 15 6 zeroed 1", "speakers 1 6 1 6 zeroed 1"},
         nullptr},
        {"effect 7.1 outputs", 2, 2, 0, 1, 8, 1, 8, {"speakers 0 1 23 8 zeroed 1"}, nullptr},
        {"more speakers than the record holds",
         2,
         2,
         0,
         2,
         16,
         2,
         16,
         {"speakers 1 2 1 16 zeroed 1"},
         nullptr},
        {"refused",
         2,
         2,
         2,
         4,
         8,
         2,
         2,
         {"speakers 1 4 23 8 zeroed 1", "speakers 1 4 1 8 zeroed 1"},
         "ioConfig failed reverting to 2 ins 2 outs"},
    };
    const std::string path = testPluginPath("Speakers");
    for (const auto& configuration : cases)
    {
        SCOPED_TRACE(configuration.name);
        LoadedPlugin holder(path, true);
        holder.configure("inputs", configuration.pluginInputs);
        holder.configure("outputs", configuration.pluginOutputs);
        holder.configure("speakers", configuration.policy);
        LogCapture log;
        PluginModule loaded(path);
        // Has to come before init(), which sends the speaker arrangements and builds the channels
        // from the outcome.
        loaded.module->setIOConfiguration(configuration.inputs, configuration.outputs);
        ASSERT_TRUE(loaded.init());
        EXPECT_EQ(audioIn(*loaded.module), configuration.expectedInputs);
        EXPECT_EQ(audioOut(*loaded.module), configuration.expectedOutputs);
        EXPECT_EQ(journalWith(holder.journal(), "speakers "), configuration.sent);
        EXPECT_EQ(log.count("uses IO Config"), 1u);
        if (configuration.line)
        {
            EXPECT_EQ(log.count(configuration.line), 1u) << log.text();
        }
    }
}

// A delay of 64 leaves the plug-in's own outputs at 2 and adds a third channel to the module, at
// index 2 after the real ones. With a delay of 0 there is no such channel.
TEST(TrunelVSTConfiguration, ALatencyAddsANamedOutput)
{
    const std::string path = testPluginPath("Speakers");
    for (int32_t delay : {0, 64})
    {
        SCOPED_TRACE(delay);
        LoadedPlugin holder(path, true);
        holder.configure("delay", delay);
        PluginModule loaded(path);
        ASSERT_TRUE(loaded.init());
        TrunelVST& module = *loaded.module;
        EXPECT_EQ(module.getPluginOutputs(), 2u);
        EXPECT_EQ(audioOut(module), delay > 0 ? 3 : 2);
        EXPECT_EQ(module.getLatency(), float(delay));
        if (delay > 0)
        {
            ASSERT_EQ(module.getChannelList(1).size(), 3u);
            EXPECT_EQ(module.getChannelList(1)[2].name, "Latency in samples");
        }
    }
}

TEST(TrunelVSTConfiguration, AModuleWithoutOutputsRunsFromTheClock)
{
    const std::string path = testPluginPath("Speakers");
    LoadedPlugin holder(path, true);
    holder.configure("inputs", 2);
    holder.configure("outputs", 0);
    PluginModule loaded(path);
    ASSERT_TRUE(loaded.init());
    EXPECT_TRUE(loaded.module->getChannelList(1).empty());
    ASSERT_EQ(loaded.context.postClock.size(), 1u);
    // The module has several base classes, so the cast picks the address of its clock listener
    // part, which is the one the context stores.
    EXPECT_EQ(loaded.context.postClock[0], static_cast<ClockListener*>(loaded.module.get()));
    // Destroyed by hand while the context still exists, to see that the destructor takes the
    // module off the clock list.
    loaded.module.reset();
    EXPECT_TRUE(loaded.context.postClock.empty());
}

TEST(TrunelVSTConfiguration, CapabilitiesGiveMIDIPortsAndTheSyncRoles)
{
    // These numbers complete the setting names: ReceiveMidi becomes "canDo5", which makes the
    // plug-in answer yes to that query.
    enum
    {
        SendMidi = 1,
        SendPorts = 2,
        SendTime = 3,
        ReceiveEvents = 4,
        ReceiveMidi = 5,
        ReceivePorts = 6,
        ReceiveTime = 7
    };
    // Receiving events alone gives no MIDI input; receiving MIDI events or the synth flag gives
    // one, and the ports capabilities raise one to 16. Sending time makes the module a sync source
    // and puts it on the clock list, unless the vendor is the one whose claim is turned off.
    const struct
    {
        const char* name;
        std::vector<int> canDo;
        int32_t flags;
        const char* vendor;
        int32_t midiIn, midiOut;
        bool source, follows;
        bool sendLine;
    } cases[] = {
        {"nothing", {}, 0, "Test Vendor", 0, 0, false, false, false},
        {"receiveVstEvents alone", {ReceiveEvents}, 0, "Test Vendor", 0, 0, false, false, false},
        {"receiveVstMidiEvent", {ReceiveMidi}, 0, "Test Vendor", 1, 0, false, false, false},
        {"a synth", {}, effFlagsIsSynth, "Test Vendor", 1, 0, false, false, false},
        {"with ports",
         {ReceiveMidi, ReceivePorts, SendMidi, SendPorts},
         0,
         "Test Vendor",
         16,
         16,
         false,
         false,
         true},
        {"sendVstMidiEvent", {SendMidi}, 0, "Test Vendor", 0, 1, false, false, true},
        {"sendVstTimeInfo", {SendTime}, 0, "Test Vendor", 0, 0, true, false, false},
        {"sendVstTimeInfo of a vendor that cannot",
         {SendTime},
         0,
         "Native Instruments GmbH",
         0,
         0,
         false,
         false,
         false},
        {"both time roles", {SendTime, ReceiveTime}, 0, "Test Vendor", 0, 0, true, true, false},
    };
    const std::string path = testPluginPath("Speakers");
    for (const auto& capability : cases)
    {
        SCOPED_TRACE(capability.name);
        LoadedPlugin holder(path, true);
        for (int query : capability.canDo)
            holder.configure(("canDo" + std::to_string(query)).c_str(), 1);
        holder.configure("flags", effFlagsCanReplacing | capability.flags);
        LogCapture log;
        PluginModule loaded(path, "1416852545", 48000, 128, capability.vendor);
        ASSERT_TRUE(loaded.init());
        TrunelVST& module = *loaded.module;
        EXPECT_EQ(module.getChannelCount(0, 1), capability.midiIn);
        EXPECT_EQ(module.getChannelCount(1, 1), capability.midiOut);
        EXPECT_EQ(module.hasFlags(TrunelFlags::SyncSource), capability.source);
        // Taken while the module is alive. After the reset below it serves only as an address to
        // look up, never to reach the object.
        SyncSource* asSource = &module;
        EXPECT_EQ(loaded.context.sources.contains(asSource), capability.source);
        EXPECT_EQ(loaded.context.postClock.size(), capability.source ? 1u : 0u);
        EXPECT_EQ(module.hasFlags(TrunelFlags::FollowsSync), capability.follows);
        // With both roles the module is its own relay: it follows sync and passes it on as a
        // source, so each side has to name the same object.
        if (capability.source && capability.follows)
        {
            EXPECT_EQ(module.getRelaySource(), static_cast<SyncSource*>(&module));
            EXPECT_EQ(module.SyncSource::getOwner(), static_cast<SyncListener*>(&module));
        }
        EXPECT_EQ(log.count("CanDo - sendVstMidiEvent"), capability.sendLine ? 1u : 0u);
        EXPECT_EQ(log.count("can't really do sendVstTimeInfo so turning it off"),
                  std::string(capability.vendor) == "Native Instruments GmbH" ? 1u : 0u);
        loaded.module.reset();
        EXPECT_FALSE(loaded.context.sources.contains(asSource));
        EXPECT_TRUE(loaded.context.postClock.empty());
    }
}

// --- The plug-ins of the Debian packages ---

const char kLspCoreLibrary[] = "/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so";

// Keeps a library of the Debian plug-ins in the process: they leak from
// their own code, and the leak checker names a loaded library's file
// (system-plugins.supp).
void keepLoaded(const char* path)
{
    // The handle is dropped on purpose. With RTLD_NODELETE the library stays mapped even after the
    // module has closed its own handle.
    if (fileExists(path))
        dlopen(path, RTLD_NOW | RTLD_NODELETE);
}

TEST(TrunelVSTSystemPlugins, DebianPluginsInitialise)
{
    const char* const plugins[] = {"/usr/lib/vst/3BandEQ-vst.so",
                                   "/usr/lib/vst/lsp-plugins/compressor-stereo.so"};
    for (const char* path : plugins)
    {
        SCOPED_TRACE(path);
        if (!fileExists(path))
        {
            // Goes on to the next path instead of skipping the test, so that one missing package
            // does not hide the other plug-in.
            std::cout << "skipped " << path << ": install dpf-plugins-vst and lsp-plugins-vst\n";
            continue;
        }
        keepLoaded(path);
        keepLoaded(kLspCoreLibrary);
        LogCapture log;
        PluginModule loaded(path);
        ASSERT_TRUE(loaded.init());
        TrunelVST& module = *loaded.module;
        AEffect* effect = module.getEffect();
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(module.isActive());
        // The expected numbers come from the plug-in's own record, since an installed plug-in may
        // differ between package versions. A delay above 0 adds the latency output here too.
        EXPECT_EQ(audioIn(module), effect->numInputs);
        EXPECT_EQ(audioOut(module), effect->numOutputs + (effect->initialDelay > 0 ? 1 : 0));
        EXPECT_EQ(module.getCustomData("uniqueID"), std::to_string(effect->uniqueID));
        EXPECT_EQ(log.count("VST loaded TestPlugin by Test Vendor"), 1u);
        // The version number isn't known in advance, so the line is matched by its beginning and
        // by the text that follows the number.
        bool versionLine = false;
        for (const std::string& message : log.messages())
            versionLine |=
                message.rfind(std::string("VSTPlugin(") + path + ") name(TestPlugin) version(", 0) == 0 &&
                message.find(") loaded using VST version ") != std::string::npos;
        EXPECT_TRUE(versionLine) << log.text();
    }
}

// The file is a real library and opens, but it has no plug-in entry point, so the refusal is the
// same as for the NoEntry test plug-in. Only the cache count can be checked afterwards, because
// keepLoaded() holds the library in the process.
TEST(TrunelVSTSystemPlugins, TheLspCoreLibraryIsNoPlugin)
{
    const std::string path = kLspCoreLibrary;
    if (!fileExists(path))
        GTEST_SKIP() << "install lsp-plugins-vst for " << path;
    keepLoaded(kLspCoreLibrary);
    LogCapture log;
    PluginModule loaded(path);
    EXPECT_FALSE(loaded.init());
    EXPECT_EQ(log.count("It's a dll but it's not a VST plugin"), 1u) << log.text();
    EXPECT_EQ(VSTDLLCache::instance().count(path), 0);
}

} // namespace
} // namespace zentor::test
