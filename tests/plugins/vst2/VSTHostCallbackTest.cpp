/*
 * Checks what a plug-in hears from the host callback and what its requests do to the module and
 * its editor window. The first tests load a recorder plug-in that writes each answer to a journal,
 * once before its module is attached and once after. The editor tests replace the real windows
 * with fakes installed through setVSTEditorWindows, then compare the calls the window received
 * with those the plug-in received. The last ones run automation on a second thread while windows
 * open and close, and try the module with no window provider at all.
 */
#include "VSTTestPlugins.h"
#include "foundation/Prefs.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterUpdateCallback.h"
#include "support/LogCapture.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zentor::test
{
namespace
{

// The recorder's answers: "<phase> <query> <answer>" for the phase before
// the module is attached (entry) and after (open).
std::string answerOf(const std::vector<std::string>& lines, const std::string& phase,
                     const std::string& query)
{
    // The closing space makes the query match whole: "vendor " does not pick up the vendorVersion
    // line, nor "canDo sendVstMidiEvent " the one ending in WithPorts. The first matching line
    // wins, and whatever follows the prefix is the answer.
    const std::string prefix = phase + " " + query + " ";
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return "(not asked)";
}

TEST(VSTHostCallback, TheRecorderGetsTheHostsAnswersBeforeAndAfterAttaching)
{
    const std::string path = testPluginPath("Recorder");
    for (bool offline : {false, true})
    {
        SCOPED_TRACE(offline ? "offline" : "real time");
        // Holds the library for the test's own use, so the journal can be read beside the module.
        // The log capture is made anew in each round, which keeps the counts below per load.
        LoadedPlugin holder(path, true);
        LogCapture log;
        PluginModule loaded(path, "777", 48000, 128);
        // Set before init, because the recorder asks its questions while init runs.
        loaded.dsp.offline = offline ? 1 : 0;
        ASSERT_TRUE(loaded.init());
        const std::vector<std::string> lines = holder.journal();
        const struct
        {
            const char* query;
            // The expected answer without a module, when the host has only defaults such as 44100
            // and 256, or what the load itself knows, such as the path and the type's number 777.
            std::string entry;
            // The expected answer once the module is attached and its own settings count, here
            // 48000 and 128. The process level then follows the offline flag, which the entry
            // phase cannot see.
            std::string open;
        } rows[] = {
            {"version", "2400", "2400"},
            {"currentId", "777", "1416852545"},
            {"idle", "1", "1"},
            {"sampleRate", "44100", "48000"},
            {"blockSize", "256", "128"},
            {"inputLatency", "256", "128"},
            {"outputLatency", "256", "128"},
            {"processLevel", "2", offline ? "4" : "2"},
            {"automationState", "1", "1"},
            {"vendorVersion", "1", "1"},
            {"language", "1", "1"},
            {"wantMidi", "0", "0"},
            {"setTime", "0", "0"},
            {"tempoAt", "0", "0"},
            {"needIdle", "0", "0"},
            {"opcode47", "0", "0"},
            {"opcode48", "0", "0"},
            {"opcode49", "0", "0"},
            {"opcode50", "0", "0"},
            {"opcode51", "0", "0"},
            {"opcode52", "0", "0"},
            {"pinConnected", "0", "0"},
            {"ioChanged", "0", "0"},
            {"updateDisplay", "0", "1"},
            {"beginEdit", "0", "0"},
            {"endEdit", "0", "0"},
            {"offlineStart", "0", "0"},
            {"offlineGetCurrentMetaPass", "0", "0"},
            {"speakerArrangement", "0", "0"},
            {"vendorSpecific0", "0", "1"},
            // The time record is made after effOpen.
            {"getTime", "none", "none"},
            {"closeFileSelector", "1", "1"},
            {"vendor", "1 Zentor", "1 Zentor"},
            {"product", "1 Trunel", "1 Trunel"},
            {"directory", path, path},
            {"vendorSpecific1", "0", "0"},
            {"canDo sendVstEvents", "1", "1"},
            {"canDo sendVstMidiEvent", "1", "1"},
            {"canDo sendVstMidiEventWithPorts", "1", "1"},
            {"canDo sendVstTimeInfo", "1", "1"},
            {"canDo receiveVstEvents", "1", "1"},
            {"canDo receiveVstMidiEvent", "1", "1"},
            {"canDo receiveVstMidiEventWithPorts", "1", "1"},
            {"canDo receiveVstTimeInfo", "1", "1"},
            {"canDo reportConnectionChanges", "1", "1"},
            {"canDo acceptIOChanges", "1", "1"},
            {"canDo sizeWindow", "1", "1"},
            {"canDo asyncProcessing", "0", "0"},
            {"canDo offline", "0", "0"},
            {"canDo supplyIdle", "1", "1"},
            {"canDo supportShell", "0", "0"},
            {"canDo openFileSelector", "1", "1"},
            {"canDo closeFileSelector", "1", "1"},
            {"canDo startStopProcess", "0", "0"},
            {"canDo shellCategory", "1", "1"},
            {"canDo AudioMulch.dynamicAudioMasterPinConnected=true", "0", "1"},
            {"canDo somethingElse", "0", "0"},
        };
        for (const auto& row : rows)
        {
            EXPECT_EQ(answerOf(lines, "entry", row.query), row.entry) << row.query;
            EXPECT_EQ(answerOf(lines, "open", row.query), row.open) << row.query;
        }
        // The question about dynamic pins is refused with one logged error before attaching. Asked
        // again afterwards it is granted, and that is what turns hasDynamicPins on.
        EXPECT_EQ(
            log.count(
                "ERROR AudioMulch.dynamicAudioMasterPinConnected=true asked when plugin is NOT yet init"),
            1u);
        EXPECT_TRUE(loaded.module->hasDynamicPins());
        const VstTimeInfo* time = loaded.module->getTimeInfo();
        ASSERT_NE(time, nullptr);
        // The plug-in receives the address of the module's own record, not a copy.
        EXPECT_EQ(
            TrunelVST::hostCallback(loaded.module->getEffect(), audioMasterGetTime, 0, 0, nullptr, 0.0f),
            reinterpret_cast<intptr_t>(time));
        EXPECT_EQ(time->sampleRate, 48000.0);
        EXPECT_EQ(time->tempo, 120.0);
        EXPECT_EQ(time->timeSigNumerator, 4);
        EXPECT_EQ(time->timeSigDenominator, 4);
        // The VST flags for valid nanoseconds (0x100), tempo (0x400) and time signature (0x2000),
        // the fields checked around this line.
        EXPECT_EQ(time->flags, 0x2500);
        EXPECT_GT(time->nanoSeconds, 0.0);
        // Logged twice because the recorder asks in both phases. Opcodes 47 to 49 also answer 0
        // but are not reported as unknown.
        for (int opcode : {50, 51, 52})
            EXPECT_EQ(log.count("VST Opcode unknown:" + std::to_string(opcode)), 2u);
        for (int opcode : {47, 48, 49})
            EXPECT_EQ(log.count("VST Opcode unknown:" + std::to_string(opcode)), 0u);
    }
}

TEST(VSTHostCallback, AShellIsAskedForTheSavedUniqueIDWhenItDiffersFromTheType)
{
    const std::string path = testPluginPath("Recorder");
    const struct
    {
        // The uniqueID stored with the patch, or null when there is none. It decides what is asked
        // for when it differs from the type: 555 wins over 777.
        const char* saved;
        const char* asked;
    } cases[] = {{nullptr, "777"}, {"777", "777"}, {"555", "555"}};
    for (const auto& shell : cases)
    {
        SCOPED_TRACE(shell.saved ? shell.saved : "none saved");
        LoadedPlugin holder(path, true);
        // The type's number is the part before the first underscore, so "777_2_2" asks for 777.
        PluginModule loaded(path, "777_2_2");
        // Must precede init, as the plug-in asks for the current ID from its entry function.
        if (shell.saved)
            loaded.module->setCustomData("uniqueID", shell.saved);
        ASSERT_TRUE(loaded.init());
        EXPECT_EQ(answerOf(holder.journal(), "entry", "currentId"), shell.asked);
    }
}

TEST(VSTHostCallback, TheTraceNamesEveryCallAndWhetherAModuleIsAttached)
{
    TempSettings settings;
    // Writing the preference alone does not switch the trace; readVSTTraceSetting takes it over.
    // The end of the test does the same with 0.
    Prefs::writeInt("VST.debug", 1);
    readVSTTraceSetting();
    ASSERT_TRUE(isVSTTraceOn());
    const std::string path = testPluginPath("Recorder");
    LoadedPlugin holder(path, true);
    LogCapture log;
    PluginModule loaded(path);
    const bool loadedOK = loaded.init();
    // Switched off before the result is asserted, so a failed load does not leave the trace
    // running for later tests.
    setVSTTrace(false);
    ASSERT_TRUE(loadedOK);
    // The same question is traced twice: as HOSTNOTREADY while no module is attached, then under
    // the plug-in's name.
    EXPECT_EQ(log.count("HOSTNOTREADY opcode:1 *audioMasterVersion*  index:0 value:0 opt:0"), 1u)
        << log.text();
    EXPECT_EQ(log.count("*TestPlugin* opcode:1 *audioMasterVersion*  index:0 value:0 opt:0"), 1u);
    EXPECT_EQ(log.count("*TestPlugin* opcode:37 *audioMasterCanDo*  index:0 value:0 opt:0 *shellCategory*"),
              1u);
    // An opcode without a known name is still traced, with nothing between the stars.
    EXPECT_EQ(log.count("*TestPlugin* opcode:50 **  index:0 value:0 opt:0"), 1u);
    Prefs::writeInt("VST.debug", 0);
    readVSTTraceSetting();
    EXPECT_FALSE(isVSTTraceOn());
}

// --- The editor seam ---

struct WindowJournal
{
    // Owned by the window provider, not by a window, so the "deleted" entry can still be read
    // after the window is gone.
    std::vector<std::string> calls;
};

class RecordingWindow : public VSTEditorWindow
{
public:
    explicit RecordingWindow(WindowJournal& journal) : journal(journal) {}
    // Deletion has an entry of its own, which lets a test tell a window that was only closed from
    // one the module also destroyed.
    ~RecordingWindow() override { journal.calls.push_back("deleted"); }
    void show() override
    {
        shown = true;
        journal.calls.push_back("show");
    }
    void hide() override
    {
        shown = false;
        journal.calls.push_back("hide");
    }
    bool isShown() const override { return shown; }
    void close(bool forced) override { journal.calls.push_back(forced ? "close forced" : "close"); }
    Geometry getRect() const override { return Geometry(); }
    void retitle(const std::string& title) override { journal.calls.push_back("retitle " + title); }
    void resize(int32_t clientWidth, int32_t clientHeight, int32_t panelWidth, int32_t panelHeight) override
    {
        journal.calls.push_back("resize " + std::to_string(clientWidth) + "x" + std::to_string(clientHeight) +
                                " panel " + std::to_string(panelWidth) + "x" + std::to_string(panelHeight));
    }
    void markParameter(int32_t index) override { journal.calls.push_back("mark " + std::to_string(index)); }

private:
    WindowJournal& journal;
    // Starts out shown, so opening a window adds no "show" entry; only a later showGUI does.
    bool shown = true;
};

class RecordingWindows : public VSTEditorWindows
{
public:
    VSTEditorWindow* open(TrunelVST& module) override
    {
        journal.calls.push_back("open");
        last = new RecordingWindow(journal);
        // The provider tells the module that the editor is open; the tests rely on this when they
        // expect isEditorOpen after showGUI.
        module.editorOpened();
        return last;
    }
    WindowJournal journal;
    // Not owned. After closeGUI has deleted the window this pointer must not be used; after
    // editorClosed the test itself deletes through it.
    RecordingWindow* last = nullptr;
};

class CountingCallback : public ParameterUpdateCallback
{
public:
    // Counts the touch, then lets the base class handle it as usual.
    void parameterTouched(Parameter* parameter) override
    {
        ++touches;
        ParameterUpdateCallback::parameterTouched(parameter);
    }
    int touches = 0;
};

// A module whose plug-in claims an editor, with recording windows behind it. Window calls end up
// in windows.journal and plug-in calls in the holder's journal; the two are kept apart.
class VSTEditorSeam : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setVSTEditorWindows(&windows);
        holder = std::make_unique<LoadedPlugin>(path, true);
        // The flags are configured before the module is made, so init already sees a plug-in with
        // an editor and picks the own-window kind.
        holder->configure("flags", effFlagsHasEditor | effFlagsCanReplacing);
        loaded = std::make_unique<PluginModule>(path);
        ASSERT_TRUE(loaded->init());
        ASSERT_EQ(module().getGUIType(), EditorKindOwnWindow);
        // Drops the calls made during init, so dispatched() returns only what the test itself
        // causes.
        holder->clearJournal();
    }
    void TearDown() override
    {
        // The module goes first, while its library and the window provider still exist; the
        // provider is withdrawn last.
        loaded.reset();
        holder.reset();
        setVSTEditorWindows(nullptr);
    }
    TrunelVST& module() { return *loaded->module; }
    std::vector<std::string> dispatched() { return journalWith(holder->journal(), "dispatch "); }

    const std::string path = testPluginPath("Gain");
    RecordingWindows windows;
    std::unique_ptr<LoadedPlugin> holder;
    std::unique_ptr<PluginModule> loaded;
};

TEST_F(VSTEditorSeam, ThePluginsViewSizeGrowsTheWindowByItsStrip)
{
    // Without a window the request is answered all the same.
    EXPECT_EQ(module().dispatch(effVendorSpecific, 2, 300, nullptr, 200.0f), 1);
    EXPECT_TRUE(windows.journal.calls.empty());
    module().showGUI(nullptr);
    ASSERT_NE(module().getEditorWindow(), nullptr);
    EXPECT_EQ(module().dispatch(effVendorSpecific, 2, 300, nullptr, 200.0f), 1);
    // The panel keeps the requested 300x200, while the client area is 57 higher for the host's own
    // strip: 200 + 57 = 257.
    EXPECT_EQ(windows.journal.calls, (std::vector<std::string>{"open", "resize 300x257 panel 300x200"}));
    // With a window already there, showGUI shows that one again and does not open a second.
    module().showGUI(nullptr);
    module().hideGUI();
    EXPECT_EQ(windows.journal.calls.back(), "hide");
    EXPECT_EQ(windows.journal.calls[windows.journal.calls.size() - 2], "show");
}

TEST_F(VSTEditorSeam, EditorKeysGoToThePluginAsKeyDownAndKeyUp)
{
    // The three numbers reach the plug-in unchanged as index, value and opt; the last argument
    // picks key down or key up.
    EXPECT_EQ(module().sendEditorKey(65, 13, 4, true), 1);
    EXPECT_EQ(module().sendEditorKey(65, 13, 4, false), 1);
    EXPECT_EQ(dispatched(), (std::vector<std::string>{"dispatch effEditKeyDown 65 13 4 resvd1 set",
                                                      "dispatch effEditKeyUp 65 13 4 resvd1 set"}));
}

TEST_F(VSTEditorSeam, AWindowThatClosedItselfIsForgottenAndTheEditorClosed)
{
    module().showGUI(nullptr);
    RecordingWindow* window = windows.last;
    ASSERT_TRUE(module().isEditorOpen());
    Parameter* openUI = module().getParameter(BuiltinParameter::OpenUI);
    // Set to true first, so that the false read below proves editorClosed reset it.
    if (openUI)
        openUI->setValue(true);
    // What a window calls when it closes by itself. The module sends effEditClose and drops its
    // pointer, but neither closes nor deletes the window.
    module().editorClosed();
    EXPECT_EQ(module().getEditorWindow(), nullptr);
    EXPECT_FALSE(module().isEditorOpen());
    EXPECT_EQ(dispatched(), (std::vector<std::string>{"dispatch effEditClose 0 0 0 resvd1 set"}));
    if (openUI)
    {
        bool value = true;
        openUI->getValue(value);
        EXPECT_FALSE(value);
    }
    // The window deletes itself; the module did not.
    EXPECT_EQ(windows.journal.calls, (std::vector<std::string>{"open"}));
    // Stands in for the window deleting itself. It comes after the journal check, since the
    // destructor adds an entry.
    delete window;
}

TEST_F(VSTEditorSeam, ClosingTheGUIClosesTheEditorThenTheWindow)
{
    module().showGUI(nullptr);
    module().closeGUI();
    EXPECT_EQ(module().getEditorWindow(), nullptr);
    EXPECT_EQ(dispatched(), (std::vector<std::string>{"dispatch effEditClose 0 0 0 resvd1 set"}));
    // Here the module ends the window's life: a forced close first, then the delete. Compare
    // editorClosed, where neither happens.
    EXPECT_EQ(windows.journal.calls, (std::vector<std::string>{"open", "close forced", "deleted"}));
}

TEST_F(VSTEditorSeam, AnAutomatedParameterTellsTheCallbackAndMarksTheWindow)
{
    CountingCallback callback;
    module().setParameterCallback(&callback);
    // Makes the plug-in automate parameter 0 to 0.25. The callback hears of it even without a
    // window; the mark needs an open one.
    module().dispatch(effVendorSpecific, 1, 0, nullptr, 0.25f);
    EXPECT_EQ(callback.touches, 1);
    EXPECT_TRUE(windows.journal.calls.empty());
    module().showGUI(nullptr);
    module().dispatch(effVendorSpecific, 1, 0, nullptr, 0.75f);
    EXPECT_EQ(callback.touches, 2);
    EXPECT_EQ(windows.journal.calls.back(), "mark 0");
    // The callback is local to this test while the module lives until TearDown, so it must be
    // detached before it goes out of scope.
    module().setParameterCallback(nullptr);
}

TEST_F(VSTEditorSeam, TheEditorGetsIdleCallsOnlyWhileOpenAndShown)
{
    // Counts over the whole journal, so the total never falls; a number that stays at 2 means no
    // further idle call was sent.
    auto idleCalls = [&] { return journalWith(dispatched(), "dispatch effEditIdle").size(); };
    module().onGuiIdle(66.0);
    EXPECT_EQ(idleCalls(), 0u);
    module().showGUI(nullptr);
    module().onGuiIdle(66.0);
    module().onGuiIdle(66.0);
    EXPECT_EQ(idleCalls(), 2u);
    // Hiding is enough to stop the idle calls although the editor is still open; closing keeps
    // them stopped.
    module().hideGUI();
    module().onGuiIdle(66.0);
    EXPECT_EQ(idleCalls(), 2u);
    module().closeGUI();
    module().onGuiIdle(66.0);
    EXPECT_EQ(idleCalls(), 2u);
}

// Windows that count their marks; marking a deleted one is a use after
// free the address checker reports.
class CountingWindow : public VSTEditorWindow
{
public:
    explicit CountingWindow(std::atomic<int>& marks) : marks(marks) {}
    void show() override {}
    void hide() override {}
    bool isShown() const override { return true; }
    void close(bool) override {}
    Geometry getRect() const override { return Geometry(); }
    void retitle(const std::string&) override {}
    void resize(int32_t, int32_t, int32_t, int32_t) override {}
    // Can be called from the automation thread, hence the atomic counter.
    void markParameter(int32_t) override { marks.fetch_add(1); }

private:
    std::atomic<int>& marks;
};

class CountingWindows : public VSTEditorWindows
{
public:
    VSTEditorWindow* open(TrunelVST& module) override
    {
        auto* window = new CountingWindow(marks);
        module.editorOpened();
        return window;
    }
    // Kept in the provider because each round creates and deletes a window; the total has to
    // outlast them all.
    std::atomic<int> marks{0};
};

TEST(VSTEditorMarks, AutomationOnAnotherThreadWhileTheWindowOpensAndClosesMarksOnlyOpenWindows)
{
    CountingWindows windows;
    setVSTEditorWindows(&windows);
    const std::string path = testPluginPath("Gain");
    {
        // The inner scope destroys the module and the library before the provider is withdrawn and
        // the marks are judged.
        LoadedPlugin holder(path, true);
        holder.configure("flags", effFlagsHasEditor | effFlagsCanReplacing);
        PluginModule loaded(path);
        ASSERT_TRUE(loaded.init());
        TrunelVST& module = *loaded.module;
        std::atomic<bool> done{false};
        std::atomic<bool> started{false};
        std::thread automation(
            [&]
            {
                // Climbs in steps of 0.01 to just above 0.9 and starts again at 0, so each call
                // carries a new value.
                for (float value = 0.0f; !done.load(); value = value > 0.9f ? 0.0f : value + 0.01f)
                {
                    module.automateParameter(0, value);
                    started = true;
                }
            });
        // Waits for the first automation call, so that the rounds do not run before the other
        // thread is at work.
        while (!started.load())
            std::this_thread::yield();
        // On a loaded machine the other thread may miss the short open spans
        // of the first rounds: go on until one mark arrived.
        for (int round = 0; round < 500 || (windows.marks.load() == 0 && round < 500000); ++round)
        {
            module.showGUI(nullptr);
            // Gives the automation thread a chance to run while the window is open.
            std::this_thread::yield();
            module.closeGUI();
        }
        // The thread uses the module by reference, so it is stopped and joined before the module
        // leaves its scope.
        done = true;
        automation.join();
        EXPECT_EQ(module.getEditorWindow(), nullptr);
    }
    setVSTEditorWindows(nullptr);
    // Without a single mark the two threads never met at an open window, and the rounds would have
    // shown nothing.
    EXPECT_GT(windows.marks.load(), 0) << "no mark reached an open window";
}

// The plug-in does claim an editor here, so it is the missing provider that leaves showGUI without
// effect.
TEST(VSTEditorSeamDefault, WithoutWindowsNoEditorOpens)
{
    const std::string path = testPluginPath("Gain");
    LoadedPlugin holder(path, true);
    holder.configure("flags", effFlagsHasEditor | effFlagsCanReplacing);
    PluginModule loaded(path);
    ASSERT_TRUE(loaded.init());
    loaded.module->showGUI(nullptr);
    EXPECT_EQ(loaded.module->getEditorWindow(), nullptr);
    EXPECT_FALSE(loaded.module->isEditorOpen());
}

} // namespace
} // namespace zentor::test
