/*
 * Drives the VST3 module through its whole life against small test bundles, each built to show one
 * shape or one failure. Loading creates the component, its processor and the controller, and turns
 * buses, latency, parameters, controller mappings and presets into the module's own; the tests
 * read these back from the module. The order and number of calls a bundle receives are read from a
 * journal, and messages from a captured log. What a failed load, a fault inside the bundle or the
 * destructor must give back is checked through the journal, the library cache's user count and
 * whether the bundle is still mapped.
 */
#include "plugins/vst3/TrunelVST3.h"
#include "VST3ModuleFixture.h"
#include "VST3TestBundles.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "platform/library/RenderingContextRelease.h"
#include "platform/library/VST3DLLCache.h"
#include "plugins/vst3/TrunelVST3Text.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using platform::VST3DLLCache;

// The room is the number of UTF-16 units the source array has, and the text ends at its first zero
// or at the room, whichever comes first. A surrogate without its partner becomes U+FFFD, the bytes
// EF BF BD, and the units around it are kept.
TEST(TrunelVST3Text, UTF16TextsBecomeUTF8UpToTheirZeroAndTheirRoom)
{
    // The text with the zero inside is given its length, 5, or it would end at the zero already
    // here. U+1F3B9 is the pair D83C DFB9; with a room of 2 behind an "a" just D83C is inside, so
    // it counts as a lone unit. The "1" after the euro sign stands in a literal of its own because
    // the hex escape before it would swallow it.
    const struct
    {
        const char* name;
        std::u16string text;
        size_t room;
        std::string expected;
    } cases[] = {
        {"ascii", u"Gain", 128, "Gain"},
        {"stops at the zero", std::u16string(u"Ab\0cd", 5), 128, "Ab"},
        {"two bytes", u"Pr\u00e4sens", 128, "Pr\xc3\xa4sens"},
        {"three bytes", u"\u20ac1", 128,
         "\xe2\x82\xac"
         "1"},
        {"a pair", u"\U0001F3B9", 128, "\xf0\x9f\x8e\xb9"},
        {"a lone leading unit", std::u16string{0xD83C, u'x'}, 128, "\xef\xbf\xbdx"},
        {"a lone trailing unit", std::u16string{u'x', 0xDF39}, 128, "x\xef\xbf\xbd"},
        {"a pair cut by the room", std::u16string{u'a', 0xD83C, 0xDFB9}, 2, "a\xef\xbf\xbd"},
        {"the room without a zero", std::u16string(130, u'z'), 128, std::string(128, 'z')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string padded = c.text;
        // The buffer goes four units beyond the room and is filled with "q", so a read past the
        // zero or past the room shows in the result. "Gain" becomes 132 units with the zero at
        // index 4. The 130 units of "z" get no zero, and 128 of them must come back.
        padded.resize(std::max(padded.size(), c.room) + 4, u'q');
        if (c.text.size() < c.room)
            padded[c.text.size()] = 0;
        EXPECT_EQ(utf8FromUTF16(padded.data(), c.room), c.expected);
    }
    EXPECT_EQ(utf8FromUTF16(nullptr), "");
}

// The constructor takes names and a path and leaves the library alone, so a module can exist for a
// plug-in that is never loaded. The built-in parameters are there at once; the plug-in's own, such
// as parameter 1, come with the load.
TEST(TrunelVST3Loading, ConstructionLoadsNothing)
{
    const std::string path = testBundlePath("Gain");
    TrunelVST3 module(kModuleClass, "Gain", "Test Vendor", path);
    EXPECT_EQ(module.getTypeId(), kModuleClass);
    EXPECT_EQ(module.getTypeName(), "Gain");
    EXPECT_FALSE(module.isActive());
    EXPECT_EQ(module.getGUIType(), EditorKindOwnWindow);
    EXPECT_TRUE(module.hasFlags(TrunelFlags::FollowsSync));
    EXPECT_TRUE(module.getChannelList(0).empty());
    EXPECT_TRUE(module.getChannelList(1).empty());
    EXPECT_EQ(module.getParameter(1), nullptr);
    EXPECT_NE(module.getParameter(BuiltinParameter::PresetNumber), nullptr);
    // The cache counts the users of a library by path, while isBundleLoaded looks at the library
    // itself. Both are checked, so a library opened without the cache would show too.
    EXPECT_EQ(VST3DLLCache::instance().count(path), 0);
    EXPECT_FALSE(isBundleLoaded(path));
}

TEST(TrunelVST3Loading, BusesLatencyAndParametersBecomeTheModulesOwn)
{
    ModuleJournal journal;
    // The channel counts are the module's and not the plug-in's. A latency other than 0 adds one
    // audio output at the end, so "Gain" with two output channels and a latency of 64 has three.
    // The check functions hold what is special to a shape.
    const struct
    {
        const char* shape;
        int32_t audioIn, audioOut, midiIn, midiOut;
        uint32_t latency;
        std::vector<std::string> infoLines;
        std::vector<std::string> errorLines;
        std::function<void(TrunelVST3&)> check;
    } cases[] = {
        {"Gain",
         2,
         3,
         0,
         0,
         64,
         {"VST3 loaded Gain by Test Vendor", "2 parameters", "audio main input bus : 0 In has  2 channels"},
         {},
         [](TrunelVST3& m)
         {
             ASSERT_NE(m.getParameter(1), nullptr);
             EXPECT_EQ(m.getParameter(1)->getName(), "Gain");
             EXPECT_EQ(m.getParameter(1)->getUnit(), "dB");
             EXPECT_DOUBLE_EQ(m.getParameter(1)->getStep(), 0.001);
             EXPECT_DOUBLE_EQ(m.getParameter(2)->getStep(), 1.0);
             EXPECT_EQ(m.getParameter(1)->getDecimals(), 3);
             EXPECT_EQ(m.getProcessData().numInputs, 1);
             EXPECT_EQ(m.getProcessData().inputs[0].numChannels, 2);
             EXPECT_EQ(m.getProcessData().numSamples, 128);
             // The last sample of the second channel: the buffers must exist after the load and
             // hold the full 128 samples.
             EXPECT_EQ(m.getProcessData().outputs[0].channelBuffers32[1][127], 0.0f);
         }},
        {"Buses",
         3,
         4,
         2,
         1,
         3,
         {"audio aux input bus : 1 Side has  1 channels", "and is inactive by default",
          "audio aux input bus : 2 Empty has  0 channels", "event main input bus : 0 Notes has  16 channels",
          "event input bus 0 channel count: 16", "event output bus 0 channel count: 1"},
         {"error while querying input audio bus 3: 2", "error while querying input event bus 1 : 2"},
         [](TrunelVST3& m)
         {
             // first is where a bus begins in the module's flat list of channels. The main bus
             // takes channels 0 and 1, so the side bus begins at 2 and the empty one at 3. Bus 3
             // can't be queried: it is logged and gets no entry, and the buses before it stay.
             const auto& in = m.getAudioInputBuses();
             ASSERT_EQ(in.size(), 3u);
             EXPECT_EQ(in.at(1).first, 2);
             EXPECT_EQ(in.at(1).count, 1);
             EXPECT_EQ(in.at(2).first, 3);
             EXPECT_EQ(in.at(2).count, 0);
             EXPECT_EQ(in.count(3), 0u);
             EXPECT_EQ(m.getAudioOutputBuses().at(1).first, 2);
         }},
        {"Units",
         0,
         0,
         0,
         0,
         0,
         {"7 parameters", "param 20 is program change, step count is 7",
          "param 21 is program change, step count is 9"},
         {"error while trying to get parameter info 2 : 2", "automate but read-only?!?"},
         [](TrunelVST3& m)
         {
             ASSERT_NE(m.getParameter(10), nullptr);
             EXPECT_EQ(m.getParameter(10)->getName(), "U2 - U5 - Title");
             EXPECT_DOUBLE_EQ(m.getParameter(11)->getStep(), 0.25);
             EXPECT_DOUBLE_EQ(m.getParameter(10)->getMax(), 1.0);
             EXPECT_EQ(m.getParameter(12), nullptr);
             EXPECT_EQ(m.getParameter(30)->getName(), "Meter");
             // A plug-in parameter must not take the place of a built-in one, so the preset number
             // keeps its own name.
             EXPECT_NE(m.getParameter(BuiltinParameter::PresetNumber)->getName(), "Shadow");
             // The plug-in has two program change parameters, 20 with 7 steps and 21 with 9. The
             // module keeps one of them, 21, together with its step count.
             EXPECT_EQ(m.getProgramChangeParameter(), m.getParameter(21));
             EXPECT_EQ(m.getProgramChangeStepCount(), 9);
             EXPECT_TRUE(m.getParameter(10)->isExposed());
             EXPECT_FALSE(m.getParameter(11)->isExposed());
         }},
        {"Single",
         0,
         1,
         0,
         0,
         0,
         {"Single Controller is component"},
         {},
         [](TrunelVST3& m) { EXPECT_TRUE(m.isControllerComponent()); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shape);
        journal.clear();
        LogCapture log;
        Module3 loaded(c.shape);
        ASSERT_TRUE(loaded.init()) << log.text();
        TrunelVST3& m = *loaded.module;
        EXPECT_TRUE(m.isActive());
        EXPECT_EQ(m.getChannelCount(0, 0), c.audioIn);
        EXPECT_EQ(m.getChannelCount(1, 0), c.audioOut);
        EXPECT_EQ(m.getChannelCount(0, 1), c.midiIn);
        EXPECT_EQ(m.getChannelCount(1, 1), c.midiOut);
        EXPECT_EQ(m.getLatencySamples(), c.latency);
        EXPECT_FLOAT_EQ(m.getLatencyValue(), float(c.latency));
        // The latency channel is the last output, index 2 for "Gain". The loop after this block
        // stops one short when there is such a channel, and looks at all outputs when there is
        // none.
        if (c.latency)
        {
            EXPECT_EQ(m.getLatencyChannel(), uint32_t(c.audioOut - 1));
            EXPECT_EQ(loaded.outputName(c.audioOut - 1), "Latency in samples");
        }
        for (int32_t i = 0; i < c.audioOut - (c.latency ? 1 : 0); ++i)
            EXPECT_NE(loaded.outputName(i), "Latency in samples");
        for (const std::string& line : c.infoLines)
            EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text();
        for (const std::string& line : c.errorLines)
            EXPECT_EQ(moduleErrorLines(log, line), 1u) << line << "\n" << log.text();
        // A plug-in may leave optional calls out, so that result must not be logged as an error.
        EXPECT_EQ(moduleErrorLines(log, "kNotImplemented"), 0u);
        EXPECT_EQ(loaded.context.guiIdleListeners.size(), 1u);
        EXPECT_EQ(VST3DLLCache::instance().count(testBundlePath(c.shape)), 1);
        const std::string name = c.shape;
        EXPECT_EQ(journal.count(name + " setupProcessing 0 0 128 48000"), 1u);
        EXPECT_EQ(journal.count(name + " setComponentState 4 TRNL"), 1u);
        EXPECT_EQ(journal.count(name + " setComponentHandler set"), 1u);
        // Read before the module is destroyed, so both calls belong to the load: the component is
        // switched on once and off once.
        EXPECT_EQ(journal.count(name + " setActive 1"), 1u);
        EXPECT_EQ(journal.count(name + " setActive 0"), 1u);
        c.check(m);
        // Destroyed here and not at the end of the scope, so that the journal lines of the
        // teardown can be counted below.
        loaded.module.reset();
        EXPECT_EQ(VST3DLLCache::instance().count(testBundlePath(c.shape)), 0);
        EXPECT_EQ(journal.count(name + " component terminate"), 1u);
        EXPECT_EQ(journal.count(name + " ModuleExit"), 1u);
        // With one object as both halves, a second initialize or terminate through the controller
        // would reach the same object twice. With two objects the halves are connected to each
        // other in both directions instead.
        if (name == "Single")
        {
            EXPECT_EQ(journal.count(name + " controller initialize"), 0u);
            EXPECT_EQ(journal.count(name + " controller terminate"), 0u);
            EXPECT_EQ(journal.count(name + " component initialize"), 1u);
        }
        else
        {
            EXPECT_EQ(journal.count(name + " controller terminate"), 1u);
            EXPECT_EQ(journal.count(name + " component connect"), 1u);
            EXPECT_EQ(journal.count(name + " controller connect"), 1u);
        }
    }
    // Every bus is activated, an inactive one too.
    journal.clear();
    // The last number in the journal line is the bus index. Bus 1 is inactive by default and still
    // activated; bus 3, whose query failed, must be left alone.
    Module3 buses("Buses");
    ASSERT_TRUE(buses.init());
    EXPECT_EQ(journal.count("Buses activateBus 0 0 1"), 1u);
    EXPECT_EQ(journal.count("Buses activateBus 0 0 3"), 0u);
}

// Each shape stops the load at another step, and what the earlier steps made must be undone at
// once, before the module is destroyed. What was never set up must not be undone: no ModuleExit
// after an entry that refused, and no terminate on a half whose initialize failed, though that
// half is still deleted.
TEST(TrunelVST3Loading, EveryFailedLoadLogsItsLineAndGivesBackWhatItMade)
{
    ModuleJournal journal;
    TempFolder folder;
    // The three lists hold log lines expected once, journal lines expected once while the module
    // still lives, and journal lines that must not appear. "Missing" has empty lists because it
    // tells the user through an event and there is no bundle to write a journal.
    const struct
    {
        const char* shape;
        std::string path;
        std::vector<std::string> errorLines;
        std::vector<std::string> released;
        std::vector<std::string> notCalled;
    } cases[] = {
        {"Missing", folder.path() + "/Missing.vst3/Contents/x86_64-linux/Missing.so", {}, {}, {}},
        {"EntryFalse",
         testBundlePath("EntryFalse"),
         {"loading error for " + testBundlePath("EntryFalse")},
         {},
         {"EntryFalse ModuleExit"}},
        {"NoFactory", testBundlePath("NoFactory"), {"no plugin factory!"}, {"NoFactory ModuleExit"}, {}},
        {"NullFactory",
         testBundlePath("NullFactory"),
         {"GetPluginFactory gave no factory"},
         {"NullFactory ModuleExit"},
         {}},
        {"NoComponent",
         testBundlePath("NoComponent"),
         {"failed to create component instance : 1"},
         {"NoComponent factory release", "NoComponent ModuleExit"},
         {}},
        {"ComponentInitFails",
         testBundlePath("ComponentInitFails"),
         {"component failed to initialize! : 1"},
         {"ComponentInitFails component deleted", "ComponentInitFails ModuleExit"},
         {"ComponentInitFails component terminate"}},
        {"ControllerInitFails",
         testBundlePath("ControllerInitFails"),
         {"controller failed to initialize! : 1"},
         {"ControllerInitFails component terminate", "ControllerInitFails controller deleted",
          "ControllerInitFails component deleted", "ControllerInitFails ModuleExit"},
         {"ControllerInitFails controller terminate"}},
        {"NoProcessor",
         testBundlePath("NoProcessor"),
         {"failed to get an audioprocessor for NoProcessor : -1", "Failed to create instance of NoProcessor"},
         {"NoProcessor component deleted", "NoProcessor factory release", "NoProcessor ModuleExit"},
         {"NoProcessor component initialize"}},
        {"NullProcessor",
         testBundlePath("NullProcessor"),
         {"failed to get an audioprocessor for NullProcessor : 0"},
         {"NullProcessor component deleted", "NullProcessor ModuleExit"},
         {}},
        {"NoController",
         testBundlePath("NoController"),
         {"no controller class for NoController : 3"},
         {"NoController component terminate", "NoController component deleted", "NoController ModuleExit"},
         {}},
        {"HandlerFails",
         testBundlePath("HandlerFails"),
         {"setComponentHandler failed: 1"},
         {"HandlerFails controller terminate", "HandlerFails component terminate",
          "HandlerFails controller deleted", "HandlerFails component deleted", "HandlerFails ModuleExit"},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shape);
        journal.clear();
        LogCapture log;
        {
            Module3 loaded(c.shape, c.path);
            EXPECT_FALSE(loaded.init());
            TrunelVST3& m = *loaded.module;
            EXPECT_FALSE(m.isActive());
            EXPECT_TRUE(m.getChannelList(0).empty());
            EXPECT_TRUE(m.getChannelList(1).empty());
            EXPECT_TRUE(loaded.context.guiIdleListeners.empty());
            std::vector<InstanceEvent> events = loaded.context.takeEvents();
            // A missing file is the one case here that the user is told about and that takes the
            // editor away. The others go to the log, and the module keeps its editor kind.
            if (std::string(c.shape) == "Missing")
            {
                ASSERT_EQ(events.size(), 1u);
                EXPECT_EQ(events[0].kind, InstanceEventShowError);
                EXPECT_EQ(
                    std::string(events[0].getText()),
                    "Plugin found in VST3 cache but not on disk!\nPlease rescan your plugins and retry!");
                EXPECT_EQ(m.getGUIType(), EditorKindNone);
            }
            else
            {
                EXPECT_TRUE(events.empty());
                EXPECT_EQ(m.getGUIType(), EditorKindOwnWindow);
            }
            for (const std::string& line : c.errorLines)
                EXPECT_EQ(moduleErrorLines(log, line), 1u) << line << "\n" << log.text();
            // Released before the module goes.
            for (const std::string& line : c.released)
                EXPECT_EQ(journal.count(line), 1u) << line;
            for (const std::string& line : c.notCalled)
                EXPECT_EQ(journal.count(line), 0u) << line;
            EXPECT_EQ(VST3DLLCache::instance().count(c.path), 0);
            EXPECT_FALSE(isBundleLoaded(c.path));
        }
        // Counted after the module is gone, so a fault during its destruction would be seen as
        // well.
        EXPECT_EQ(moduleFaultLines(log), 0u);
        // The order in which the halves went.
        const int terminated = journal.position(std::string(c.shape) + " component terminate");
        const int deleted = journal.position(std::string(c.shape) + " component deleted");
        // position gives -1 where terminate wasn't called, for example after a failed initialize;
        // there is no order to check then. Otherwise terminate must come before the component is
        // deleted.
        if (terminated >= 0)
            EXPECT_LT(terminated, deleted);
    }
}

// Three things the load gathers from a plug-in: which parameter a MIDI controller, pitch bend,
// channel pressure or program change drives, the programs, and the preset files on disk. Programs
// come first among the entries and files after them.
TEST(TrunelVST3Mapping, ControllersProgramsAndPresetFilesAsThePluginTellsThem)
{
    TempFolder home;
    ScopedEnv homeVariable("HOME", home.path());
    // One of the three files in the "Programs" folder may become an entry: the text file has the
    // wrong extension and "Cold" lies in a hidden folder. HOME must be set before the modules
    // load, since the search starts there.
    home.write(".vst3/presets/Test Vendor/Programs/Pads/Warm.vstpreset", "preset");
    home.write(".vst3/presets/Test Vendor/Programs/notes.txt", "not a preset");
    home.write(".vst3/presets/Test Vendor/Programs/.hidden/Cold.vstpreset", "hidden");
    home.write(".vst3/presets/Test Vendor/Gain/Bright.vstpreset", "preset");
    using Key = TrunelVST3::MidiMappingKey;
    // For pitch bend, channel pressure and program change the controller number has no meaning,
    // and the checks below pass 0 for it.
    auto key = [](int32_t bus, uint8_t channel, uint8_t controller)
    {
        Key k;
        k.bus = bus;
        k.channel = channel;
        k.controller = controller;
        return k;
    };
    // "Mapping" assigns controllers 0 to 61 on 16 channels, 16 * 62 = 992. "EventCounts" has buses
    // of 16, 16 and 4 channels, together 36, and 128 controllers on each channel, 4608 in all.
    const struct
    {
        const char* shape;
        size_t cc, pb, cp, pc;
        std::vector<std::string> entries;
        std::vector<std::string> infoLines;
        std::function<void(TrunelVST3&)> check;
    } cases[] = {
        {"Mapping",
         16 * 62,
         1,
         1,
         1,
         {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"},
         {"NEW PARAMETER : 42 for CC 7 of channel 0 on bus 0", "_ccToParam count : 992",
          "_pcToParam count : 1"},
         [&](TrunelVST3& m)
         {
             EXPECT_EQ(m.getCCMap().at(key(0, 0, 7)), 42u);
             EXPECT_EQ(m.getCCMap().at(key(0, 15, 61)), 161u);
             EXPECT_EQ(m.getPBMap().at(key(0, 0, 0)), 101u);
             EXPECT_EQ(m.getCPMap().at(key(0, 1, 0)), 102u);
             EXPECT_EQ(m.getPCMap().at(key(0, 3, 0)), 200u);
             EXPECT_EQ(m.getPresetProgramIndex().at(7), 7);
         }},
        {"Programs",
         0,
         0,
         0,
         0,
         {"A", "B", "Warm"},
         {"there are 3 program lists", "program list : 7 has 2 programs ", "program 1 is Y",
          "program 1 is B"},
         [&](TrunelVST3& m)
         {
             EXPECT_EQ(m.getPresetProgramIndex().at(0), 0);
             EXPECT_EQ(m.getPresetProgramIndex().at(1), 1);
             // A file entry has no program, hence -1, and a path, which programs lack. Its short
             // name is "Warm", while the menu name keeps the subfolder it lies in.
             EXPECT_EQ(m.getPresetProgramIndex().at(2), -1);
             EXPECT_EQ(m.getPresetPaths().at(2),
                       home.path() + "/.vst3/presets/Test Vendor/Programs/Pads/Warm.vstpreset");
             EXPECT_EQ(m.getPresetMenuNames().at(2), "Pads/Warm");
             EXPECT_EQ(m.getPresetMenuNames().at(0), "A");
             EXPECT_EQ(m.getPresetPaths().count(0), 0u);
         }},
        {"EventCounts",
         36 * 128,
         36,
         36,
         0,
         {},
         {"_cpToParam count : 36"},
         [&](TrunelVST3& m)
         {
             EXPECT_EQ(m.getCCMap().count(key(0, 15, 127)), 1u);
             EXPECT_EQ(m.getCCMap().count(key(1, 15, 127)), 1u);
             // The last bus has four channels, so channel 3 is mapped and channel 4 is not. Asking
             // for 16 channels on every bus would give too many entries.
             EXPECT_EQ(m.getCCMap().count(key(2, 3, 127)), 1u);
             EXPECT_EQ(m.getCCMap().count(key(2, 4, 0)), 0u);
             // The parameter id shows the key it was asked for, bus 1, channel 02, controller 005,
             // so mixed-up arguments would give another number.
             EXPECT_EQ(m.getCCMap().at(key(1, 2, 5)), 102005u);
         }},
        {"Gain", 0, 0, 0, 0, {}, {"_ccToParam count : 0", "_pcToParam count : 0"}, [](TrunelVST3&) {}},
        {"Units", 0, 0, 0, 0, {}, {"there are 0 program lists"}, [](TrunelVST3&) {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shape);
        LogCapture log;
        Module3 loaded(c.shape);
        ASSERT_TRUE(loaded.init()) << log.text();
        TrunelVST3& m = *loaded.module;
        EXPECT_EQ(m.getCCMap().size(), c.cc);
        EXPECT_EQ(m.getPBMap().size(), c.pb);
        EXPECT_EQ(m.getCPMap().size(), c.cp);
        EXPECT_EQ(m.getPCMap().size(), c.pc);
        EXPECT_EQ(m.getPresetCount(), int32_t(c.entries.size()));
        std::vector<std::string> names;
        for (const auto& entry : m.getPresetNames())
            names.push_back(entry.second);
        // Compares the order as well as the names, since a preset number refers to an entry by its
        // position.
        EXPECT_EQ(names, c.entries);
        for (const std::string& line : c.infoLines)
            EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text();
        Parameter* presetNumber = m.getParameter(BuiltinParameter::PresetNumber);
        ASSERT_NE(presetNumber, nullptr);
        if (!c.entries.empty())
        {
            EXPECT_EQ(presetNumber->getChoices(), c.entries);
            // The parameter counts from 0: three entries give a maximum of 2.
            EXPECT_DOUBLE_EQ(presetNumber->getMax(), double(c.entries.size() - 1));
            EXPECT_TRUE(presetNumber->isExposed());
            EXPECT_TRUE(presetNumber->isEnabled());
        }
        else if (std::string(c.shape) == "Units")
        {
            // The plug-in has the units' face but no programs, and no files were found, so there
            // is nothing to choose from and the parameter is switched off.
            EXPECT_FALSE(presetNumber->isExposed());
            EXPECT_FALSE(presetNumber->isEnabled());
        }
        else
        {
            // Without the units' face the base's settings stay, files or not.
            Module3 fresh(c.shape);
            Parameter* base = fresh.module->getParameter(BuiltinParameter::PresetNumber);
            EXPECT_EQ(presetNumber->isExposed(), base->isExposed());
            EXPECT_EQ(presetNumber->isEnabled(), base->isEnabled());
            EXPECT_EQ(presetNumber->getChoices(), base->getChoices());
        }
        c.check(m);
    }
}

TEST(TrunelVST3Mapping, PresetFolderNamesStayOneLevelBelowTheirLocation)
{
    // Separators and the characters * ? : < > | become "_", and so does a dot at the beginning.
    // "../../etc" turns into "_._.._etc": the first dot and both slashes are replaced, and what is
    // left is one plain name. Dots further in and spaces stay.
    const struct
    {
        const char* name;
        const char* folder;
    } names[] = {{"Pads", "Pads"},
                 {"../../etc", "_._.._etc"},
                 {"a\\b*c?d/e:f<g>h|i", "a_b_c_d_e_f_g_h_i"},
                 {".hidden", "_hidden"},
                 {"Test Vendor", "Test Vendor"}};
    for (const auto& n : names)
        EXPECT_EQ(TrunelVST3::presetFolderName(n.name), n.folder) << n.name;

    TempFolder home;
    ScopedEnv homeVariable("HOME", home.path());
    // Vendor and class name both become folder names, so both are given characters that would
    // otherwise lead elsewhere. The module is never loaded; the folder depends on the names alone.
    TrunelVST3 module(kModuleClass, "a/b:c", "../Evil", testBundlePath("Gain"));
    std::string path;
    LogCapture log;
    // The last argument asks for the folder to be made. Without it a missing folder is logged and
    // the call fails; with it the whole path is created, the missing parents included.
    EXPECT_FALSE(module.presetFolder(0, path, false));
    EXPECT_EQ(moduleErrorLines(log, home.path() + "/.vst3/presets doesn't exist"), 1u);
    ASSERT_TRUE(module.presetFolder(0, path, true));
    EXPECT_EQ(path, home.path() + "/.vst3/presets/_._Evil/a_b_c");
    // The word struct is needed because a function of the same name hides the type.
    struct stat status = {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The shared locations are never made.
    EXPECT_EQ(TrunelVST3::presetBase(1), "/usr/share/vst3/presets");
    EXPECT_EQ(TrunelVST3::presetBase(2), "/usr/local/share/vst3/presets");
    EXPECT_FALSE(module.presetFolder(1, path, true));
    EXPECT_FALSE(module.presetFolder(2, path, true));
}

// The release hook is a plain function without an argument, so the journal has to be reached
// through a variable. It points at a local of the teardown test and is null outside it, when the
// hook does nothing.
ModuleJournal* moduleGLJournal = nullptr;
void recordModuleGLRelease()
{
    if (moduleGLJournal)
        moduleGLJournal->append("host GL release");
}

// Two modules share one library here, and a third of another kind is linked to the first.
// Destroying the first must undo its own load in order and leave the library to the second; the
// second, as the last user, also calls ModuleExit and unmaps it.
TEST(TrunelVST3Teardown, DestructionUndoesTheLoadInOrderAndOnceForTheLastUser)
{
    ModuleJournal journal;
    moduleGLJournal = &journal;
    platform::setRenderingContextRelease(&recordModuleGLRelease);
    const std::string path = testBundlePath("Gain");
    // Held by pointers so that the test can choose when each one goes.
    auto first = std::make_unique<Module3>("Gain");
    auto second = std::make_unique<Module3>("Gain");
    ASSERT_TRUE(first->init());
    ASSERT_TRUE(second->init());
    EXPECT_EQ(VST3DLLCache::instance().count(path), 2);
    Module3 other("Single");
    ASSERT_TRUE(other.init());
    // A link points at parameters of two modules. When the first is destroyed the link must vanish
    // from the other's list too, or it would keep a parameter that no longer exists.
    ASSERT_TRUE(ParameterPool::instance().linkParameters(first->module->getParameter(1),
                                                         other.module->getParameter(1), nullptr, true));
    ParameterLinkList links;
    ParameterPool::instance().getLinksOfTrunel(first->module.get(), links);
    EXPECT_EQ(links.size(), 1u);

    journal.clear();
    first.reset();
    links.clear();
    ParameterPool::instance().getLinksOfTrunel(other.module.get(), links);
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(VST3DLLCache::instance().count(path), 1);
    EXPECT_EQ(journal.count("Gain ModuleExit"), 0u);
    // The graphics context is released first, while the plug-in is still whole. The halves are
    // then disconnected and the handler is taken away before terminate, and both are terminated
    // before either is deleted.
    const std::vector<std::string> order = {"host GL release",
                                            "Gain component disconnect",
                                            "Gain controller disconnect",
                                            "Gain setComponentHandler null",
                                            "Gain controller terminate",
                                            "Gain component terminate",
                                            "Gain controller deleted",
                                            "Gain component deleted"};
    int previous = -1;
    for (const std::string& line : order)
    {
        // Each position must be greater than the one before. A missing line gives -1, which fails
        // even for the first entry, as previous starts at -1.
        const int at = journal.position(line);
        EXPECT_GT(at, previous) << line;
        EXPECT_EQ(journal.count(line), 1u) << line;
        previous = at;
    }
    EXPECT_TRUE(isBundleLoaded(path));

    journal.clear();
    second.reset();
    EXPECT_EQ(journal.count("Gain ModuleExit"), 1u);
    // ModuleExit has to wait until the last object is deleted, since that object's code lies in
    // the library.
    EXPECT_GT(journal.position("Gain ModuleExit"), journal.position("Gain component deleted"));
    EXPECT_EQ(VST3DLLCache::instance().count(path), 0);
    EXPECT_FALSE(isBundleLoaded(path));

    // A module that never loaded tears nothing down and needs no GL release.
    journal.clear();
    {
        Module3 missing("Missing", "/nonexistent/Missing.so");
        EXPECT_FALSE(missing.init());
    }
    EXPECT_EQ(journal.count("host GL release"), 0u);
    // The hook and the pointer are cleared before the journal goes out of scope. "other" is still
    // alive and is torn down after this, when nothing may write to the journal through the hook
    // any more.
    platform::setRenderingContextRelease(nullptr);
    moduleGLJournal = nullptr;
}

void copyBundle(const std::string& from, const std::string& to)
{
    // Copies through the stream buffer, so the bytes stay as they are. A source that can't be
    // opened leaves an empty target, which then fails to load.
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary | std::ios::trunc) << in.rdbuf();
}

// Counts through the calls a bundle receives and lets it fault at the first, the second and so on,
// until a run gets through without a fault. Each time one log line, a module that is out of use
// and a program that carries on are expected, whether the fault falls into the load or the
// teardown.
TEST(TrunelVST3Faults, AFaultAtAnyCallEndsItsModuleAloneWithOneLine)
{
    if (!bundleFaultsUsable())
        GTEST_SKIP() << "the address checker would take the faults";
    TempFolder folder;
    for (const char* how : {"1", "2"})
    {
        ScopedEnv faultHow("TRUNEL_VST3_TEST_FAULT_HOW", how);
        bool clean = false;
        int64_t k = 1;
        // k is raised once more after the clean run, before the condition ends the loop: with 50
        // calls, k = 51 is the clean run and k leaves as 52. The limit of 400 stops a bundle that
        // faults every time, and clean is then still false.
        for (; k < 400 && !clean; ++k)
        {
            SCOPED_TRACE(std::string("how ") + how + " at call " + std::to_string(k));
            // A copy of its own each time: a faulted library stays mapped and refused.
            const std::string path = folder.path() + "/Fault-" + how + "-" + std::to_string(k) + ".so";
            copyBundle(testBundlePath("Fault"), path);
            LogCapture log;
            bool loaded = false;
            {
                ScopedEnv faultAt("TRUNEL_VST3_TEST_FAULT_AT", std::to_string(k));
                Module3 faulting("Fault", path);
                loaded = faulting.init();
                const size_t duringInit = moduleFaultLines(log);
                EXPECT_LE(duringInit, 1u) << log.text();
                // The load succeeds exactly when no fault was logged during it. A fault in the
                // teardown comes later, so loaded may be true in a run that still has one.
                EXPECT_EQ(loaded, duringInit == 0) << log.text();
                EXPECT_EQ(faulting.module->isActive(), loaded);
                if (!loaded)
                {
                    EXPECT_TRUE(faulting.context.guiIdleListeners.empty());
                    EXPECT_TRUE(faulting.module->getChannelList(1).empty());
                }
            }
            const size_t faults = moduleFaultLines(log);
            EXPECT_LE(faults, 1u) << log.text();
            // The line names the call.
            size_t named = 0;
            // A method is named with "::" and the three functions of the library by their own
            // names. Added up, the matches must equal the number of faults, so a line that fits
            // none of them, or two, is noticed.
            for (const char* call : {"::", "ModuleEntry ", "GetPluginFactory ", "ModuleExit "})
                named += moduleErrorLines(log, call);
            EXPECT_EQ(named, faults) << log.text();
            clean = faults == 0;
            if (!clean)
            {
                // Still mapped, and not called after its fault.
                LoadedBundle faulted(path);
                EXPECT_TRUE(faulted.isLoaded());
                // The library counts its own calls, and its data is still in memory because it
                // stays mapped. The count has stopped at k, the call that faulted, so teardown has
                // made no further call into it.
                EXPECT_EQ(faulted.value("calls"), k);
            }
            // The cache has given up the user although the library is still mapped, so the entry
            // doesn't keep counting a module that is gone.
            EXPECT_EQ(VST3DLLCache::instance().count(path), 0);
            // The program goes on: a good bundle loads next.
            Module3 good("Single");
            EXPECT_TRUE(good.init());
        }
        EXPECT_TRUE(clean);
        // Guards against a loop that ends early because the bundle hardly gets called: the load
        // and the teardown together must have offered about forty places to fault.
        EXPECT_GT(k, 40) << "the faulting bundle is called at every step";
    }
}

} // namespace
} // namespace zentor::test
