// VST 2 plug-ins in the running program: the libraries are put into the
// user's plug-in folder and found by Edit > Update plugins and groups, then
// opened in patches by the identifiers the palette lists. A test plug-in
// whose processing throws: its fault's report reaches the log, and its bank
// is written and read back over OSC. A Debian limiter that reports its
// latency once it runs: it leaves bypass and its gain is heard at the
// output (an Audio Value Display names the first sample of each block).
// A double-click opens a Debian plug-in's own editor inside the program's
// frame, and a plug-in without one gets the generic window of a row per
// parameter, whose slider the mouse drags. Two modules of one Debian
// library share its one load through the library cache, and deleting one
// box leaves the other playing.

#include "DocumentCompare.h"
#include "PluginProgramRows.h"
#include "PreferencesDriving.h"
#include "ProgramHarness.h"
#include "ScreenGrab.h"

#include "../audio/DummyJackServer.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "gui/plugins/NativeWindow.h"
#include "gui/plugins/PluginEditorFrame.h"
#include "gui/plugins/VST3GUI.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/ZToggleButton.h"
#include "gui/widgets/ZToolBar.h"

#include "app/mainwindow/ModulePalette.h"
#include "canvas/PatchWindow.h"
#include "canvas/Scene.h"
#include "engine/DeviceManager.h"
#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/module/ChannelEntry.h"
#include "model/module/PlaceholderModule.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "platform/library/VSTDLLCache.h"
#include "plugins/vst2/TrunelVST.h"
#include "plugins/vst2/VSTFactory.h"
#include "plugins/vst2/Vst2Abi.h"
#include "plugins/vst3/TrunelVST3.h"
#include "plugins/vst3/VST3Factory.h"
#include "support/JackMIDIClient.h"
#include "support/SignalAnalysis.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace zentor::test
{
namespace
{

const char kLimiter[] = "/usr/lib/vst/lsp-plugins/limiter-mono.so";
const char kLspLibrary[] = "/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so";
// A plug-in with an OpenGL editor of its own, and one without an editor.
const char kEqualizer[] = "/usr/lib/vst/3BandEQ-vst.so";
const char kBitcrusher[] = "/usr/lib/vst/MaBitcrush-vst.so";
// Another editor of its own: a compressor's (the Debian reverbs allocate
// while they process, which the tests' real-time guard refuses).
const char kCompressor[] = "/usr/lib/vst/lsp-plugins/compressor-stereo.so";
// A synth whose tuning knob, set to the value it holds at its default,
// sharpens it by a major third.
const char kSynth[] = "/usr/lib/vst/Nekobi-vst.so";
// A reverb with an editor of its own; left uncabled, so that it is never
// processed.
const char kReverb[] = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";

size_t pluginColoursShown(const wxImage& screen, const wxRect& rect)
{
    std::set<uint32_t> colours;
    const wxRect inside = rect.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y)
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x)
            colours.insert(uint32_t(screen.GetRed(x, y)) << 16 | uint32_t(screen.GetGreen(x, y)) << 8 |
                           screen.GetBlue(x, y));
    return colours.size();
}

// The sizes of the X windows under the window, as xwininfo -tree lists them.
std::vector<wxSize> childWindowsOf(unsigned long window)
{
    std::vector<wxSize> sizes;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return sizes;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
        for (unsigned i = 0; i < count; ++i)
        {
            int x = 0;
            int y = 0;
            unsigned width = 0;
            unsigned height = 0;
            unsigned border = 0;
            unsigned depth = 0;
            if (XGetGeometry(display, children[i], &root, &x, &y, &width, &height, &border, &depth))
                sizes.emplace_back(int(width), int(height));
        }
    if (children)
        XFree(children);
    XCloseDisplay(display);
    return sizes;
}

std::string testPlugin(const std::string& name)
{
    return std::string(TRUNEL_VST_TEST_PLUGIN_DIR) + "/" + name + ".so";
}

// The third harmonic of the recorded tone against the tone, in dB; NaN
// when nothing was recorded.
double thirdHarmonic(Program& program, double pitch)
{
    const std::vector<float> sound = recordedSound(program);
    if (sound.size() < 4096 + 16384)
        return std::nan("");
    const Spectrum spectrum = analyse(sound, 4096, 16384, 44100.0);
    return decibels(spectrum.powerNear(3.0 * pitch, 4), spectrum.powerNear(pitch, 4));
}

// The number at the start of the plug-in's text for the parameter.
double displayNumber(TrunelVST& plugin, Parameter& parameter)
{
    std::string shown;
    plugin.getDisplayValue(&parameter, shown);
    return std::strtod(shown.c_str(), nullptr);
}

TrunelVST* pluginOf(Program& program)
{
    return dynamic_cast<TrunelVST*>(program.root()->findTrunel("UID_3"));
}

// The number an Audio Value Display shows as its name; NaN before it shows one.
double shownValue(Program& program, const std::string& id)
{
    Trunel* display = program.root()->findTrunel(id);
    if (!display)
        return std::nan("");
    char* end = nullptr;
    const std::string& name = display->getName();
    const double value = std::strtod(name.c_str(), &end);
    return end != name.c_str() && *end == 0 ? value : std::nan("");
}

// The OSC address of the module's parameter (a name's spaces are "_").
std::string parameterAddress(const std::vector<std::string>& methods, Parameter& parameter)
{
    std::string name = parameter.getName();
    std::replace(name.begin(), name.end(), ' ', '_');
    return oscMethodEndingWith(methods, "Plugin/" + name);
}

// A constant into the plug-in, the plug-in into a display.
std::string pluginPatch(const std::string& name, const std::string& identifier, const std::string& level)
{
    return patchDocument(
        name, {
                  moduleElement("UID_2", "com.zentor.Constant", "Level", -300, 0, parameterElement(1, level)),
                  moduleElement("UID_3", identifier, "Plugin", 0, 0),
                  moduleElement("UID_4", "com.zentor.AudioValueDisplay.Terminal", "Shown", 300, 0),
                  linkElement("UID_2", 0, "UID_3", 0),
                  linkElement("UID_3", 0, "UID_4", 0),
              });
}

class ProgramPlugins : public ::testing::Test
{
protected:
    // One refresh finds both libraries (each probed once, in a child).
    static void SetUpTestSuite()
    {
        Program& program = Program::get();
        const std::string folder = program.home() + "/vst";
        throwing = folder + "/ProcessThrow.so";
        std::filesystem::create_symlink(testPlugin("ProcessThrow"), throwing);
        for (const char* misbehaving : {"ProcessAbort", "ProcessNotANumber", "ProcessHang", "ThreadFault"})
            std::filesystem::create_symlink(testPlugin(misbehaving), folder + "/" + misbehaving + ".so");
        testEditor = folder + "/Editor.so";
        // The plug-in windows' suite may have put it there first.
        if (!std::filesystem::exists(std::filesystem::symlink_status(testEditor)))
            std::filesystem::create_symlink(testPlugin("Editor"), testEditor);
        // Resident, so that the tests configure it and read its journal.
        editorLibrary = dlopen(testPlugin("Editor").c_str(), RTLD_NOW | RTLD_NODELETE);
        if (::access(kLimiter, R_OK) == 0)
        {
            limiter = folder + "/limiter-mono.so";
            std::filesystem::create_symlink(kLimiter, limiter);
            // Loaded to the end, its own leaks are named by its file.
            dlopen(kLimiter, RTLD_NOW | RTLD_NODELETE);
            dlopen(kLspLibrary, RTLD_NOW | RTLD_NODELETE);
        }
        for (const char* library : {kEqualizer, kBitcrusher, kCompressor})
            if (::access(library, R_OK) == 0)
            {
                const std::string link = folder + "/" + std::filesystem::path(library).filename().string();
                std::filesystem::create_symlink(library, link);
                if (library == kEqualizer)
                    equalizer = link;
                else if (library == kBitcrusher)
                    bitcrusher = link;
                else
                    otherEditors.push_back(link);
                if (library == kCompressor)
                    dlopen(library, RTLD_NOW | RTLD_NODELETE);
            }
        if (::access(kSynth, R_OK) == 0)
        {
            synth = folder + "/Nekobi-vst.so";
            std::filesystem::create_symlink(kSynth, synth);
        }
        if (::access(kReverb, R_OK) == 0)
        {
            reverb = folder + "/DragonflyRoomReverb-vst.so";
            std::filesystem::create_symlink(kReverb, reverb);
        }
        ASSERT_TRUE(program.chooseMenu("Edit", "Update plugins and groups"));
        program.pump(100);
    }

    bool openPlugin(const std::string& library, const std::string& level)
    {
        const std::string identifier = vst2IdentifierOf(library);
        EXPECT_FALSE(identifier.empty()) << library << " is not in the palette\n" << program.logText();
        if (identifier.empty())
            return false;
        const std::string path = program.scratchFolder("plugins") + "/plugin.trunel";
        std::ofstream(path) << pluginPatch("Plugins", identifier, level);
        if (!program.openPatch(path))
            return false;
        return program.waitUntil(
            [&] { return Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true); }, 10000);
    }

    void TearDown() override
    {
        if (Trunel* plugin = program.root() ? program.root()->findTrunel("UID_3") : nullptr)
            plugin->closeGUI();
        program.pump(100);
    }

    // The editor window a double-click on the module opens.
    PluginEditorFrame* doubleClickPlugin()
    {
        canvas::Body* body = program.bodyOf("Plugin");
        EXPECT_NE(body, nullptr);
        if (!body)
            return nullptr;
        program.moveMouse(program.screenPointOf(*body));
        wxUIActionSimulator input;
        input.MouseDblClick();
        TrunelVST* plugin = pluginOf(program);
        auto window = [&] { return plugin ? dynamic_cast<PluginEditorFrame*>(plugin->getGUI()) : nullptr; };
        EXPECT_TRUE(program.waitUntil([&] { return window() && window()->IsShown(); }))
            << "no editor after the double-click\n"
            << program.logText();
        program.pump(300);
        return window();
    }

    // The test editor plug-in's settings and journal.
    static void configureEditor(const char* key, int32_t value)
    {
        auto configure =
            reinterpret_cast<void (*)(const char*, int32_t)>(dlsym(editorLibrary, "trunelTestConfigure"));
        ASSERT_NE(configure, nullptr);
        configure(key, value);
    }
    static std::string editorJournal()
    {
        auto journal = reinterpret_cast<const char* (*)()>(dlsym(editorLibrary, "trunelTestJournal"));
        return journal ? journal() : std::string();
    }
    static void clearEditorJournal()
    {
        if (auto clear = reinterpret_cast<void (*)()>(dlsym(editorLibrary, "trunelTestClearJournal")))
            clear();
    }
    static int64_t editorValue(const char* key)
    {
        auto value = reinterpret_cast<int64_t (*)(const char*)>(dlsym(editorLibrary, "trunelTestValue"));
        return value ? value(key) : -1;
    }
    // Keys by their X names into the focused window.
    static void typeKeys(const std::string& keys)
    {
        ASSERT_EQ(std::system(("xdotool key --delay 30 " + keys).c_str()), 0);
    }

    static std::string throwing;
    static std::string testEditor;
    static void* editorLibrary;
    static std::string limiter;
    static std::string equalizer;
    static std::string bitcrusher;
    static std::vector<std::string> otherEditors;
    static std::string reverb;
    static std::string synth;
    Program& program = Program::get();
};

std::string ProgramPlugins::throwing;
std::string ProgramPlugins::testEditor;
void* ProgramPlugins::editorLibrary = nullptr;
std::string ProgramPlugins::limiter;
std::string ProgramPlugins::equalizer;
std::string ProgramPlugins::bitcrusher;
std::vector<std::string> ProgramPlugins::otherEditors;
std::string ProgramPlugins::reverb;
std::string ProgramPlugins::synth;

TEST_F(ProgramPlugins, AProcessingFaultIsLoggedAndTheBankIsSavedAndLoadedOverOSC)
{
    const size_t mark = program.logMark();
    ASSERT_TRUE(openPlugin(throwing, "0.25"));
    TrunelVST* plugin = pluginOf(program);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getLibraryPath(), throwing);

    // The first block throws: the report, posted by the processing thread,
    // is written by the GUI thread.
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            return program.logSince(mark).find("caused a processing refuses and will be set to bypass!!") !=
                   std::string::npos;
        },
        3000))
        << program.logSince(mark);
    EXPECT_EQ(plugin->getProcessingMode(), ProcessingModeBypass);

    // Its one parameter into a bank and back.
    const std::vector<std::string> methods = program.oscMethods();
    const std::string save = oscMethodEndingWith(methods, "Plugin/bank_save");
    const std::string load = oscMethodEndingWith(methods, "Plugin/bank_load");
    ASSERT_FALSE(save.empty());
    ASSERT_FALSE(load.empty());
    Parameter* gain = plugin->getParameter(0);
    ASSERT_NE(gain, nullptr);
    const std::string gainAddress = parameterAddress(methods, *gain);
    ASSERT_FALSE(gainAddress.empty()) << gain->getName();
    auto gainValue = [&]
    {
        double value = -1.0;
        gain->getValue(value);
        return value;
    };
    ASSERT_TRUE(program.sendOSC(gainAddress, {0.75f}));
    ASSERT_TRUE(program.waitUntil([&] { return std::fabs(gainValue() - 0.75) < 1e-6; }, 3000)) << gainValue();

    const std::string bank = program.presetsFolder() + "/banks/throw.fxb";
    std::filesystem::remove(bank);
    ASSERT_TRUE(program.sendOSC(save, {"banks/throw.fxb"}));
    ASSERT_TRUE(program.waitUntil([&] { return std::filesystem::exists(bank); }, 3000))
        << program.logSince(mark);
    program.pump(100);
    std::string text;
    {
        std::ifstream in(bank, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GE(text.size(), 12u);
    EXPECT_EQ(text.substr(0, 4), "CcnK");
    EXPECT_EQ(text.substr(8, 4), "FxBk");

    ASSERT_TRUE(program.sendOSC(gainAddress, {0.125f}));
    ASSERT_TRUE(program.waitUntil([&] { return std::fabs(gainValue() - 0.125) < 1e-6; }, 3000));
    ASSERT_TRUE(program.sendOSC(load, {"banks/throw.fxb"}));
    EXPECT_TRUE(program.waitUntil([&] { return std::fabs(gainValue() - 0.75) < 1e-6; }, 3000))
        << gainValue() << "\n"
        << program.logSince(mark);
}

// A plug-in that aborts in its processing, one that writes samples that are
// no numbers: each reported by name, the program plays on and the patch is
// saved.
TEST_F(ProgramPlugins, APluginThatAbortsOrWritesNoNumbersIsReportedAndThePatchIsSaved)
{
    struct Row
    {
        const char* library;
        const char* report;
        ProcessingMode mode;
    };
    const Row rows[] = {
        {"ProcessAbort", "caused an unknown exception and will be set to bypass!!", ProcessingModeBypass},
        {"ProcessNotANumber", "the plug-in wrote samples that are no numbers", ProcessingModeProcess},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.library);
        const size_t mark = program.logMark();
        ASSERT_TRUE(openPlugin(program.home() + "/vst/" + row.library + ".so", "0.25"));
        TrunelVST* plugin = pluginOf(program);
        ASSERT_NE(plugin, nullptr);
        EXPECT_TRUE(program.waitUntil(
            [&]
            {
                const std::string since = program.logSince(mark);
                const size_t at = since.find(row.report);
                // The line names the module.
                return at != std::string::npos && since.rfind(plugin->getName(), at) != std::string::npos;
            },
            3000))
            << program.logSince(mark);
        EXPECT_EQ(plugin->getProcessingMode(), row.mode);
        EXPECT_TRUE(Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true));
        program.pump(500);
        const std::string since = program.logSince(mark);
        size_t reports = 0;
        for (size_t at = since.find(row.report); at != std::string::npos; at = since.find(row.report, at + 1))
            ++reports;
        EXPECT_EQ(reports, 1u) << "one line for the module";
        const std::string saved = program.scratchFolder("misbehaving") + "/" + row.library + ".trunel";
        ASSERT_TRUE(program.saveAs(saved));
        EXPECT_GT(std::filesystem::file_size(saved), 0u);
    }
}

// A plug-in whose processing stops returning, one whose own thread faults:
// each reported by name, the program goes on (Stop returns while the block
// hangs, and another patch is refused with a message while it holds the
// graph), the module is bypassed and the patch is saved.
TEST_F(ProgramPlugins, APluginThatHangsOrFaultsInItsOwnThreadIsReportedAndThePatchIsSaved)
{
    struct Row
    {
        const char* library;
        const char* provoke;
        const char* report;
        bool hangs;
    };
    const Row rows[] = {
        {"ThreadFault", "faultInThread",
         "faulted (access violation) in a thread of its own; the thread is stopped and the plug-in bypassed",
         false},
        {"ProcessHang", "hang",
         "has not returned from its processing for 1000 ms; it is bypassed once it does", true},
    };
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.library);
        const size_t mark = program.logMark();
        const std::string library = program.home() + "/vst/" + row.library + ".so";
        ASSERT_TRUE(openPlugin(library, "0.25"));
        TrunelVST* plugin = pluginOf(program);
        ASSERT_NE(plugin, nullptr);
        void* loaded = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(loaded, nullptr);
        auto configure =
            reinterpret_cast<void (*)(const char*, int32_t)>(dlsym(loaded, "trunelTestConfigure"));
        ASSERT_NE(configure, nullptr);
        configure(row.provoke, 1);
        EXPECT_TRUE(program.waitUntil(
            [&]
            {
                const std::string since = program.logSince(mark);
                const size_t at = since.find(row.report);
                return at != std::string::npos && since.rfind(plugin->getName(), at) != std::string::npos;
            },
            4000))
            << program.logSince(mark);
        if (row.hangs)
        {
            // Stop returns although the block is still in the plug-in.
            const auto before = std::chrono::steady_clock::now();
            ASSERT_TRUE(program.chooseMenu("Edit", "Processing"));
            EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
            EXPECT_FALSE(devices.isPlaying(&program.instance(), true));
            EXPECT_NE(program.logSince(mark).find("did not end within 2000 ms"), std::string::npos)
                << program.logSince(mark);
        }
        // Saved while the plug-in's block or thread is still stuck.
        const std::string saved = program.scratchFolder("misbehaving") + "/" + row.library + ".trunel";
        ASSERT_TRUE(program.saveAs(saved));
        EXPECT_GT(std::filesystem::file_size(saved), 0u);
        if (row.hangs)
        {
            // Another patch over OSC: the stuck block holds the graph, so the
            // open patch stays, and the user is told.
            std::filesystem::create_directories(program.patchesFolder());
            const std::string other = program.patchesFolder() + "/while-stuck.trunel";
            std::ofstream(other) << patchDocument("Other", {});
            program.clearDialogs();
            Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
            ASSERT_TRUE(program.sendOSC("/open", {"while-stuck.trunel"}));
            EXPECT_TRUE(program.waitUntil(
                [&] { return sawMessage(program, {"A module has not returned from its processing"}); }, 5000))
                << program.logSince(mark);
            Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
            EXPECT_EQ(pluginOf(program), plugin) << "the patch was replaced under the stuck block";
            EXPECT_EQ(program.instance().getDocument()->filePath(), saved);
            configure(row.provoke, 0);
            EXPECT_TRUE(
                program.waitUntil([&] { return plugin->getProcessingMode() == ProcessingModeBypass; }, 3000));
            ASSERT_TRUE(program.chooseMenu("Edit", "Processing"));
        }
        EXPECT_EQ(plugin->getProcessingMode(), ProcessingModeBypass);
        EXPECT_TRUE(program.waitUntil([&] { return devices.isPlaying(&program.instance(), true); }, 3000));
        program.pump(300);
        const std::string since = program.logSince(mark);
        size_t reports = 0;
        for (size_t at = since.find(row.report); at != std::string::npos; at = since.find(row.report, at + 1))
            ++reports;
        EXPECT_EQ(reports, 1u) << "one line for the module";
        dlclose(loaded);
    }
}

TEST_F(ProgramPlugins, ALimiterReportingItsLatencyLeavesBypassAndItsGainIsHeard)
{
    if (limiter.empty())
        GTEST_SKIP() << "lsp-plugins-vst is needed";
    const size_t mark = program.logMark();
    ASSERT_TRUE(openPlugin(limiter, "0.5"));
    TrunelVST* plugin = pluginOf(program);
    ASSERT_NE(plugin, nullptr);
    // The latency comes with the first blocks: the plug-in is bypassed while
    // the GUI thread adds the latency output, then processes again with its
    // cables restored.
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            return plugin->getLatency() > 0.0f && plugin->getProcessingMode() == ProcessingModeProcess &&
                   program.logSince(mark).find("Plugin adding an extra output for latency") !=
                       std::string::npos;
        },
        5000))
        << program.logSince(mark);
    EXPECT_NE(program.logSince(mark).find("Plugin IOChanged with latency: "), std::string::npos);
    EXPECT_EQ(plugin->getChannelList(1).size(), size_t(plugin->getPluginOutputs()) + 1);

    // What the display shows once it holds still.
    auto settled = [&]
    {
        double last = std::nan("");
        double now = std::nan("");
        for (int round = 0; round < 40; ++round)
        {
            program.pump(100);
            now = shownValue(program, "UID_4");
            if (std::fabs(now - last) < 1e-4 && std::fabs(now) > 1e-3)
                return now;
            last = now;
        }
        return now;
    };
    const double before = settled();
    ASSERT_GT(before, 0.05) << program.logSince(mark);

    // The output gain, set over OSC, scales what is heard by what the
    // plug-in shows of it.
    Parameter* outputGain = nullptr;
    for (int32_t i = 0; i < plugin->getNumParameters(); ++i)
        if (Parameter* parameter = plugin->getParameter(i); parameter && parameter->getName() == "g_out")
            outputGain = parameter;
    ASSERT_NE(outputGain, nullptr);
    const std::string address = parameterAddress(program.oscMethods(), *outputGain);
    ASSERT_FALSE(address.empty());
    ASSERT_TRUE(program.sendOSC(address, {0.45f}));
    std::string shown;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            plugin->getDisplayValue(outputGain, shown);
            return shown.find("0.00") != 0;
        },
        3000));
    const double decibels = std::strtod(shown.c_str(), nullptr);
    ASSERT_LT(decibels, -1.0) << shown;
    const double after = settled();
    EXPECT_NEAR(after / before, std::pow(10.0, decibels / 20.0), 0.02)
        << before << " " << after << " " << shown;
}

TEST_F(ProgramPlugins, APluginsOwnEditorOpensInsideTheFrameUnderBothToolBars)
{
    if (equalizer.empty())
        GTEST_SKIP() << "dpf-plugins-vst is needed";
    const size_t mark = program.logMark();
    ASSERT_TRUE(openPlugin(equalizer, "0.25"));
    PluginEditorFrame* frame = doubleClickPlugin();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), "Plugin");
    EXPECT_NE(dynamic_cast<ZToolBar*>(frame->FindWindow(10005)), nullptr);
    EXPECT_NE(dynamic_cast<ZToolBar*>(frame->FindWindow(10006)), nullptr);
    EXPECT_EQ(frame->modeChoice()->GetStringSelection(), "Processing");
    wxWindow* panel = frame->FindWindow(206);
    ASSERT_NE(panel, nullptr);
    EXPECT_GE(panel->GetClientSize().GetWidth(), 392);
    EXPECT_EQ(panel->GetClientSize().GetHeight(), 372);
    ASSERT_TRUE(pluginOf(program)->isEditorOpen());

    // The plug-in's own window lies in the panel and draws there.
    const unsigned long xid = nativeWindowOf(panel);
    ASSERT_NE(xid, 0u);
    const std::vector<wxSize> children = childWindowsOf(xid);
    ASSERT_EQ(children.size(), 1u) << "the plug-in's window is not in the panel";
    EXPECT_EQ(children[0], wxSize(392, 372));
    const wxImage screen = program.screen();
    EXPECT_GT(pluginColoursShown(screen, panel->GetScreenRect()), 8u) << "the plug-in's editor does not draw";
    // The canvas, with its own context current again, still draws.
    program.patchWindow()->Refresh();
    program.pump(200);
    const wxRect canvas = program.patchWindow()->GetScreenRect();
    EXPECT_GT(pluginColoursShown(program.screen(), wxRect(canvas.GetPosition(),
                                                          wxSize(canvas.GetWidth() / 4, canvas.GetHeight()))),
              3u)
        << "the canvas does not draw beside the plug-in's editor";

    // The view's "Master" slider dragged up by the mouse: the plug-in
    // automates the module's parameter.
    Parameter* master = nullptr;
    for (int32_t i = 0; i < pluginOf(program)->getNumParameters(); ++i)
        if (Parameter* parameter = pluginOf(program)->getParameter(i);
            parameter && parameter->getName() == "Master")
            master = parameter;
    ASSERT_NE(master, nullptr);
    const double before = master->toNormalized();
    const wxPoint handle = panel->GetScreenPosition() + wxPoint(312, 138);
    const std::string x = std::to_string(handle.x);
    ASSERT_EQ(
        std::system(("xdotool mousemove " + x + " " + std::to_string(handle.y) + " mousedown 1 mousemove " +
                     x + " " + std::to_string(handle.y - 20) + " sleep 0.1 mousemove " + x + " " +
                     std::to_string(handle.y - 60) + " sleep 0.1 mouseup 1")
                        .c_str()),
        0);
    EXPECT_TRUE(program.waitUntil([&] { return master->toNormalized() > before + 0.05; }, 3000))
        << before << " -> " << master->toNormalized();

    // A move is kept as the saved position; closing sends the editor away.
    frame->Move(frame->GetPosition() + wxPoint(20, 10));
    program.pump(200);
    const wxPoint moved = frame->GetScreenPosition();
    const Geometry& saved = pluginOf(program)->getWindowRect();
    EXPECT_EQ(wxPoint(int(saved.x), int(saved.y)), moved);
    pluginOf(program)->closeGUI();
    program.pump(200);
    EXPECT_FALSE(pluginOf(program)->isEditorOpen());
    EXPECT_EQ(pluginOf(program)->getGUI(), nullptr);
    EXPECT_EQ(program.logSince(mark).find("crashed on"), std::string::npos) << program.logSince(mark);
}

// The editor left open at a save: the patch says it is open and how large
// it is, and opened again shows it there; saved again, the document is the
// same.
TEST_F(ProgramPlugins, AnEditorLeftOpenAtASaveIsOpenAgainWithItsSize)
{
    if (equalizer.empty())
        GTEST_SKIP() << "dpf-plugins-vst is needed";
    ASSERT_TRUE(openPlugin(equalizer, "0.25"));
    PluginEditorFrame* frame = doubleClickPlugin();
    ASSERT_NE(frame, nullptr);
    const wxRect shown = frame->GetScreenRect();
    const std::string folder = program.scratchFolder("open-editor");
    const std::string first = folder + "/first.trunel";
    ASSERT_TRUE(program.saveAs(first));
    std::ifstream in(first);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t module = text.find("<Trunel id=\"UID_3\"");
    ASSERT_NE(module, std::string::npos) << text;
    const size_t gui = text.find("<Gui ", module);
    ASSERT_NE(gui, std::string::npos) << text;
    const std::string element = text.substr(gui, text.find("</Gui>", gui) - gui);
    EXPECT_NE(element.find("hidden=\"false\""), std::string::npos) << element;
    EXPECT_NE(element.find(" w=\"" + std::to_string(shown.GetWidth()) + "\""), std::string::npos)
        << element << " for " << shown.GetWidth() << " x " << shown.GetHeight();
    EXPECT_NE(element.find(" h=\"" + std::to_string(shown.GetHeight()) + "\""), std::string::npos) << element;

    pluginOf(program)->closeGUI();
    program.pump(200);
    ASSERT_TRUE(program.openPatch(first));
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            TrunelVST* plugin = pluginOf(program);
            auto* reopened = plugin ? dynamic_cast<PluginEditorFrame*>(plugin->getGUI()) : nullptr;
            return reopened && reopened->IsShown();
        },
        8000))
        << "the editor did not open with the patch";
    program.pump(300);
    const std::string second = folder + "/second.trunel";
    ASSERT_TRUE(program.saveAs(second));
    EXPECT_EQ(documentDifference(first, second), "");
}

// The synth played from the test's MIDI keys into the JACK device: middle C
// at its pitch when the patch is new, after Preferences > DSP > Apply, and
// once the patch is saved and opened again.
TEST_F(ProgramPlugins, ASynthOpenedAgainPlaysAtTheFreshPitch)
{
    if (synth.empty())
        GTEST_SKIP() << "dpf-plugins-vst is needed";
    JackMIDIClient* keys = program.midiKeys();
    ASSERT_NE(keys, nullptr) << "the program lists no MIDI input of the test's\n" << program.logText();
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    const std::string identifier = vst2IdentifierOf(synth);
    ASSERT_FALSE(identifier.empty());
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(
        program
            .openThroughOSC(
                "synth.trunel",
                patchDocument("Synth",
                              {moduleElement("UID_6", "MidiInput_0", Program::midiKeysPort, -250, 0),
                               moduleElement("UID_3", identifier, "Plugin", 0, 0),
                               moduleElement("UID_5", device, "Out", 250, 0),
                               linkElement("UID_6", 0, "UID_3", 0), linkElement("UID_3", 0, "UID_5", 0)}))
            .empty())
        << program.logText();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    auto pitch = [&]
    {
        program.pump(300);
        keys->send({0x90, 60, 110});
        const std::vector<float> sound = recordedSound(program);
        keys->send({0x80, 60, 0});
        program.pump(300);
        return sound.size() < 16384 ? std::nan("") : measureFrequency(sound, 44100.0);
    };
    const double fresh = pitch();
    EXPECT_NEAR(fresh, 261.6, 261.6 * 0.02) << "no sound or another pitch at the JACK port";
    // Preferences > DSP > Apply makes the channels again, and the module's
    // values are restored to the plug-in: the pitch stays the fresh one's.
    ASSERT_TRUE(applyBlockSize(program, "512"));
    EXPECT_NEAR(pitch(), fresh, fresh * 0.02) << "after Preferences > DSP > Apply";
    ASSERT_TRUE(applyBlockSize(program, "256"));

    const std::string saved = program.scratchFolder("synth") + "/synth.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    ASSERT_FALSE(program.openThroughOSC("no-synth.trunel", patchDocument("Empty", {})).empty());
    ASSERT_TRUE(program.openPatch(saved)) << program.logText();
    ASSERT_TRUE(program.waitUntil([&] { return pluginOf(program) && pluginOf(program)->isActive(); }));
    EXPECT_NEAR(pitch(), fresh, fresh * 0.02);
}

// The equalizer's library moved away: the patch that held it, cabled
// between a constant and a display, opens with an inactive placeholder in
// its place that keeps its pins, cables, values and state, the user told
// once; Save As writes the same document, and with the library back that
// document opens the plug-in, whose output the display shows again.
TEST_F(ProgramPlugins, AnEqualizerWhoseLibraryIsGoneIsKeptWholeUntilItIsBack)
{
    if (equalizer.empty())
        GTEST_SKIP() << "dpf-plugins-vst is needed";
    ASSERT_TRUE(openPlugin(equalizer, "0.25"));
    TrunelVST* plugin = pluginOf(program);
    ASSERT_NE(plugin, nullptr);
    Parameter* master = nullptr;
    for (int32_t i = 0; i < plugin->getNumParameters(); ++i)
        if (Parameter* parameter = plugin->getParameter(i); parameter && parameter->getName() == "Master")
            master = parameter;
    ASSERT_NE(master, nullptr);
    plugin->setParameterDouble(master, 0.3);
    plugin->fireParameterUpdate(master, true);
    ASSERT_TRUE(program.waitUntil([&] { return shownValue(program, "UID_4") > 0.01; }, 8000))
        << "the display shows nothing through the plug-in";
    program.pump(300);
    const double shown = shownValue(program, "UID_4");
    const std::string folder = program.scratchFolder("equalizer-gone");
    const std::string before = folder + "/before.trunel";
    ASSERT_TRUE(program.saveAs(before));

    const std::string aside = folder + "/3BandEQ-vst.so";
    std::filesystem::rename(equalizer, aside);
    program.clearDialogs();
    ASSERT_TRUE(program.openPatch(before)) << program.logText();
    const std::string missing = "Plugin found in VST cache but not on disk!";
    EXPECT_TRUE(program.waitUntil([&] { return sawMessage(program, {missing}); }, 5000)) << program.logText();
    Trunel* kept = program.root()->findTrunel("UID_3");
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(dynamic_cast<PlaceholderModule*>(kept), nullptr) << kept->getTypeId();
    EXPECT_FALSE(kept->isActive());
    EXPECT_EQ(kept->getName(), "Plugin");
    EXPECT_EQ(kept->getChannelCount(ChannelDirectionInput, ChannelKindAudio), 2);
    EXPECT_EQ(kept->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 2);
    EXPECT_TRUE(program.root()->hasLink(TrunelLink{"UID_2", 0, "UID_3", 0}));
    EXPECT_TRUE(program.root()->hasLink(TrunelLink{"UID_3", 0, "UID_4", 0}));
    EXPECT_NE(program.scene()->findConnector("UID_3", 0, 0), nullptr);
    const std::string after = folder + "/after.trunel";
    ASSERT_TRUE(program.saveAs(after));
    EXPECT_EQ(documentDifference(before, after,
                                 {{"/BoardLayout/TrunelGroup/Trunel", "UID_4", "displayName",
                                   "the display is named by the value it shows: the placeholder's silence"}}),
              "");

    std::filesystem::rename(aside, equalizer);
    ASSERT_TRUE(program.openPatch(after)) << program.logText();
    plugin = pluginOf(program);
    ASSERT_TRUE(plugin && plugin->isActive()) << program.logText();
    EXPECT_TRUE(program.waitUntil(
        [&] { return std::abs(shownValue(program, "UID_4") - shown) < 1e-3 * shown; }, 8000))
        << "the display shows " << shownValue(program, "UID_4") << " through the plug-in, before " << shown;
    master = nullptr;
    for (int32_t i = 0; i < plugin->getNumParameters(); ++i)
        if (Parameter* parameter = plugin->getParameter(i); parameter && parameter->getName() == "Master")
            master = parameter;
    ASSERT_NE(master, nullptr);
    EXPECT_NEAR(master->toNormalized(), 0.3, 1e-6);
}

// The equalizer added from the palette and cabled by mouse between a
// 997 Hz tone and the JACK device: its editor's Master knob, dragged, moves
// the level the test's recorder hears by what the knob's text says; moved,
// closed, saved and opened again, the patch keeps the value, the level and
// the window's place.
TEST_F(ProgramPlugins, AnEqualizerFromThePaletteChangesTheRecordedLevelAsItsMasterSaysAndKeepsIt)
{
    if (equalizer.empty())
        GTEST_SKIP() << "dpf-plugins-vst is needed";
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(
        program
            .openThroughOSC(
                "equalizer.trunel",
                patchDocument("Equalizer",
                              {moduleElement("UID_2", "com.zentor.Constant", "Frequency", -300, -150,
                                             parameterElement(1, "997")),
                               moduleElement("UID_4", "com.zentor.Constant", "Level", -300, -60,
                                             parameterElement(1, "0.25")),
                               moduleElement("UID_6", "com.zentor.Oscillator", "Tone", -150, -100),
                               moduleElement("UID_5", device, "Out", 200, 150),
                               linkElement("UID_2", 0, "UID_6", 0), linkElement("UID_4", 0, "UID_6", 1)}))
            .empty())
        << program.logText();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);

    // A double-click on the palette's entry adds the plug-in.
    ASSERT_TRUE(program.addFromPalette(vst2IdentifierOf(equalizer)))
        << "the palette does not list the equalizer";
    TrunelVST* plugin = nullptr;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            for (const auto& [id, module] : program.root()->getChildren())
                if (auto* found = dynamic_cast<TrunelVST*>(module))
                    plugin = found;
            return plugin != nullptr && program.scene()->findConnector(plugin->getUID(), 0, 0) != nullptr;
        }))
        << "the double-click added no plug-in";
    const std::string pluginId = plugin->getUID();
    const std::string pluginName = plugin->getName();
    program.pump(200);

    // Cabled with the mouse: the tone into it, its output into the device.
    program.focus(program.patchWindow());
    for (const TrunelLink& link : {TrunelLink{"UID_6", 0, pluginId, 0}, TrunelLink{pluginId, 0, "UID_5", 0}})
        ASSERT_TRUE(program.cableByMouse(link))
            << "no cable from " << link.sourceId << " to " << link.destinationId;
    const double levelBefore = recordedLevel(program);
    ASSERT_FALSE(std::isnan(levelBefore)) << "no sound at the JACK port";

    // The editor's Master knob dragged up.
    Parameter* master = nullptr;
    for (int32_t i = 0; i < plugin->getNumParameters(); ++i)
        if (Parameter* parameter = plugin->getParameter(i); parameter && parameter->getName() == "Master")
            master = parameter;
    ASSERT_NE(master, nullptr);
    const double masterBefore = displayNumber(*plugin, *master);
    canvas::Body* body = program.bodyOf(pluginName);
    ASSERT_NE(body, nullptr);
    program.moveMouse(program.screenPointOf(*body));
    wxUIActionSimulator().MouseDblClick();
    PluginEditorFrame* frame = nullptr;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            frame = dynamic_cast<PluginEditorFrame*>(plugin->getGUI());
            return frame && frame->IsShown();
        }))
        << "no editor after the double-click";
    program.pump(300);
    wxWindow* panel = frame->FindWindow(206);
    ASSERT_NE(panel, nullptr);
    const double normalizedBefore = master->toNormalized();
    const wxPoint handle = panel->GetScreenPosition() + wxPoint(312, 138);
    const std::string x = std::to_string(handle.x);
    ASSERT_EQ(
        std::system(("xdotool mousemove " + x + " " + std::to_string(handle.y) + " mousedown 1 mousemove " +
                     x + " " + std::to_string(handle.y - 20) + " sleep 0.1 mousemove " + x + " " +
                     std::to_string(handle.y - 40) + " sleep 0.1 mouseup 1")
                        .c_str()),
        0);
    ASSERT_TRUE(program.waitUntil([&] { return master->toNormalized() > normalizedBefore + 0.05; }, 3000));
    program.pump(200);
    const double masterAfter = displayNumber(*plugin, *master);
    // The module holds the value the plug-in holds.
    EXPECT_FLOAT_EQ(float(master->toNormalized()), plugin->getPluginParameter(master->getId()));
    ASSERT_GT(masterAfter, masterBefore + 1.0) << "the knob moved too little";
    const double levelAfter = recordedLevel(program);
    EXPECT_NEAR(levelAfter - levelBefore, masterAfter - masterBefore, 0.5)
        << "Master " << masterBefore << " -> " << masterAfter << " dB";

    // Moved, closed, saved, and opened again.
    frame->Move(frame->GetPosition() + wxPoint(30, 20));
    program.pump(200);
    const wxPoint place = frame->GetScreenPosition();
    frame->Close();
    ASSERT_TRUE(program.waitUntil([&] { return plugin->getGUI() == nullptr; }, 3000));
    const float value = master->toNormalized();
    const std::string path = program.scratchFolder("equalizer") + "/equalizer.trunel";
    ASSERT_TRUE(program.saveAs(path));
    ASSERT_FALSE(program.openThroughOSC("no-equalizer.trunel", patchDocument("Empty", {})).empty());
    ASSERT_TRUE(program.openPatch(path));
    plugin = nullptr;
    ASSERT_TRUE(program.waitUntil(
        [&] { return (plugin = dynamic_cast<TrunelVST*>(program.findModule(pluginName))); }));
    master = nullptr;
    for (int32_t i = 0; i < plugin->getNumParameters(); ++i)
        if (Parameter* parameter = plugin->getParameter(i); parameter && parameter->getName() == "Master")
            master = parameter;
    ASSERT_NE(master, nullptr);
    EXPECT_NEAR(master->toNormalized(), value, 1e-6);
    EXPECT_EQ(wxPoint(int(plugin->getWindowRect().x), int(plugin->getWindowRect().y)), place);
    EXPECT_NEAR(recordedLevel(program), levelAfter, 0.5);

    // Its GL editor open, the module goes with the patch: the plug-in is
    // closed with no context current, and the canvas draws on.
    program.moveMouse(program.screenPointOf(*program.bodyOf(pluginName)));
    wxUIActionSimulator().MouseDblClick();
    ASSERT_TRUE(program.waitUntil([&] { return plugin->isEditorOpen(); })) << "no editor the second time";
    program.pump(300);
    const size_t mark = program.logMark();
    ASSERT_FALSE(program.openThroughOSC("after-equalizer.trunel", patchDocument("After", {})).empty());
    EXPECT_NE(program.logSince(mark).find(pluginName + " dtor out"), std::string::npos);
    const int frames = program.patchWindow()->getFramesDrawn();
    program.patchWindow()->requestRefresh();
    EXPECT_TRUE(program.waitUntil([&] { return program.patchWindow()->getFramesDrawn() > frames; }))
        << "the canvas drew no frame after the plug-in closed";
    EXPECT_EQ(program.logSince(mark).find("crashed on"), std::string::npos) << program.logSince(mark);
}

TEST_F(ProgramPlugins, APluginWithoutAnEditorGetsARowPerParameterWhoseSliderTheMouseDrags)
{
    if (bitcrusher.empty())
        GTEST_SKIP() << "dpf-plugins-vst is needed";
    ASSERT_TRUE(openPlugin(bitcrusher, "0.25"));
    TrunelVST* plugin = pluginOf(program);
    ASSERT_NE(plugin, nullptr);
    PluginEditorFrame* frame = doubleClickPlugin();
    ASSERT_NE(frame, nullptr);
    auto* slider = dynamic_cast<Slider*>(frame->FindWindow(11000));
    ASSERT_NE(slider, nullptr) << "no first row";
    EXPECT_EQ(frame->FindWindow(11003), nullptr) << "one parameter, one row";
    Parameter* parameter = plugin->getParameter(0);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(frame->getControlParameter(11000), parameter);

    // The thumb dragged to the right end: the parameter follows, the
    // status line names it and shows what the plug-in shows of it.
    frame->Raise();
    program.pump(100);
    const wxRect track = slider->GetScreenRect();
    const double before = parameter->toNormalized();
    const int middle = track.GetTop() + track.GetHeight() / 2;
    const int from = track.GetLeft() + 8 + int((track.GetWidth() - 16) * before);
    wxUIActionSimulator input;
    input.MouseMove(from, middle);
    program.pump(50);
    input.MouseDown();
    program.pump(50);
    for (int step = 1; step <= 10; ++step)
    {
        input.MouseMove(from + step * (track.GetRight() - 1 - from) / 10, middle);
        program.pump(20);
    }
    input.MouseUp();
    program.pump(50);
    input.MouseMove(track.GetLeft(), track.GetBottom() + 40);
    ASSERT_TRUE(program.waitUntil([&] { return parameter->toNormalized() > 0.95; }, 3000))
        << before << " -> " << parameter->toNormalized() << " slider " << slider->GetValue();
    std::string shown;
    plugin->getDisplayValue(parameter, shown);
    EXPECT_EQ(frame->statusText().utf8_string(), parameter->getName() + ": " + shown);
    EXPECT_EQ(slider->GetValue(), 255);

    // An OSC change comes back to the row on idle.
    const std::string address = parameterAddress(program.oscMethods(), *parameter);
    ASSERT_FALSE(address.empty());
    ASSERT_TRUE(program.sendOSC(address, {0.25f}));
    EXPECT_TRUE(program.waitUntil([&] { return slider->GetValue() == 63; }, 3000))
        << slider->GetValue() << " " << parameter->toNormalized();

    // The close box turns "Open UI" off; the window goes and keeps its place.
    const wxPoint place = frame->GetScreenPosition();
    frame->Close();
    ASSERT_TRUE(program.waitUntil([&] { return plugin->getGUI() == nullptr; }, 3000));
    bool open = true;
    plugin->getParameter(BuiltinParameter::OpenUI)->getValue(open);
    EXPECT_FALSE(open);
    plugin->closeGUI();
    program.pump(100);
    EXPECT_EQ(plugin->getGUI(), nullptr);
    EXPECT_EQ(wxPoint(int(plugin->getWindowRect().x), int(plugin->getWindowRect().y)), place);
}

// The bitcrusher between a 997 Hz tone and the JACK device: its one row's
// slider dragged to the right end leaves the tone clean, to the left end
// crushes it, as the test's recorder hears it.
TEST_F(ProgramPlugins, TheBitcrushersSliderDraggedDownDistortsTheRecordedTone)
{
    if (bitcrusher.empty())
        GTEST_SKIP() << "dpf-plugins-vst is needed";
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    const std::string identifier = vst2IdentifierOf(bitcrusher);
    ASSERT_FALSE(identifier.empty());
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(
        program
            .openThroughOSC(
                "bitcrusher.trunel",
                patchDocument("Bitcrusher",
                              {moduleElement("UID_2", "com.zentor.Constant", "Frequency", -300, -150,
                                             parameterElement(1, "997")),
                               moduleElement("UID_4", "com.zentor.Constant", "Level", -300, -60,
                                             parameterElement(1, "0.25")),
                               moduleElement("UID_6", "com.zentor.Oscillator", "Tone", -150, -100),
                               moduleElement("UID_3", identifier, "Plugin", 0, 0),
                               moduleElement("UID_5", device, "Out", 200, 150),
                               linkElement("UID_2", 0, "UID_6", 0), linkElement("UID_4", 0, "UID_6", 1),
                               linkElement("UID_6", 0, "UID_3", 0), linkElement("UID_3", 0, "UID_5", 0)}))
            .empty())
        << program.logText();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    ASSERT_FALSE(std::isnan(thirdHarmonic(program, 997.0))) << "no sound at the JACK port";

    // The thumb dragged to the right end, then to the left end.
    PluginEditorFrame* frame = doubleClickPlugin();
    ASSERT_NE(frame, nullptr);
    auto* slider = dynamic_cast<Slider*>(frame->FindWindow(11000));
    ASSERT_NE(slider, nullptr);
    Parameter* parameter = pluginOf(program)->getParameter(0);
    ASSERT_NE(parameter, nullptr);
    frame->Raise();
    program.pump(100);
    const wxRect track = slider->GetScreenRect();
    const int middle = track.GetTop() + track.GetHeight() / 2;
    auto thumb = [&]
    { return track.GetLeft() + 8 + int((track.GetWidth() - 16) * parameter->toNormalized()); };
    auto dragTo = [&](int x, double normalized)
    {
        program.drag(wxPoint(thumb(), middle), wxPoint(x, middle));
        EXPECT_TRUE(
            program.waitUntil([&] { return std::fabs(parameter->toNormalized() - normalized) < 0.05; }, 3000))
            << parameter->toNormalized();
        std::string shown;
        pluginOf(program)->getDisplayValue(parameter, shown);
        return shown;
    };
    const std::string fine = dragTo(track.GetRight() - 1, 1.0);
    const double clean = thirdHarmonic(program, 997.0);
    const std::string coarse = dragTo(track.GetLeft() + 1, 0.0);
    const double crushed = thirdHarmonic(program, 997.0);
    // A sine crushed to one bit is a square: its third harmonic a third of the tone.
    EXPECT_NEAR(crushed, 20.0 * std::log10(1.0 / 3.0), 2.0) << coarse;
    EXPECT_LT(clean, crushed - 10.0) << "the third harmonic: " << clean << " dB at " << fine << ", "
                                     << crushed << " dB at " << coarse;
}

// MIDI learn in the bitcrusher's generic window with a MIDI input of the
// test's own in the patch: "MIDI Learn" clicked, the row dragged, then
// controller 7 moved through JACK: the row's parameter is linked to it
// ("resolution: <controller>") and follows it to both ends.
TEST_F(ProgramPlugins, MIDILearnInTheGenericWindowLinksTheDraggedRowToTheControllerThatArrives)
{
    if (bitcrusher.empty())
        GTEST_SKIP() << "dpf-plugins-vst is needed";
    JackMIDIClient* keys = program.midiKeys();
    ASSERT_NE(keys, nullptr) << "the program lists no MIDI input of the test's\n" << program.logText();
    const std::string identifier = vst2IdentifierOf(bitcrusher);
    ASSERT_FALSE(identifier.empty());
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(
        program
            .openThroughOSC("bitcrusher-learn.trunel",
                            patchDocument("Learn", {moduleElement("UID_3", identifier, "Plugin", 0, 0),
                                                    moduleElement("UID_6", "MidiInput_0",
                                                                  Program::midiKeysPort, -250, 150)}))
            .empty())
        << program.logText();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    auto* input = dynamic_cast<MIDIParamsSource*>(program.findModule(Program::midiKeysPort));
    ASSERT_NE(input, nullptr) << "no MIDI input module for " << Program::midiKeysPort;
    program.pump(300);

    PluginEditorFrame* frame = doubleClickPlugin();
    ASSERT_NE(frame, nullptr);
    program.click(centreOf(frame->learnButton()));
    ASSERT_TRUE(program.waitUntil([&] { return frame->learnSourceModule() == input; }))
        << "learning did not start";
    auto* slider = dynamic_cast<Slider*>(frame->FindWindow(11000));
    ASSERT_NE(slider, nullptr);
    Parameter* parameter = pluginOf(program)->getParameter(0);
    ASSERT_NE(parameter, nullptr);
    const wxRect track = slider->GetScreenRect();
    const int middle = track.GetTop() + track.GetHeight() / 2;
    const int thumb = track.GetLeft() + 8 + int((track.GetWidth() - 16) * parameter->toNormalized());
    program.drag(wxPoint(thumb, middle), wxPoint(track.GetLeft() + track.GetWidth() / 2, middle));
    auto status = [&] { return frame->statusText().utf8_string(); };
    ParameterLinkList links;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            keys->send({0xB0, 7, 10});
            program.pump(50);
            links.clear();
            ParameterPool::instance().getLinksOfParameter(parameter, links);
            return !links.empty();
        },
        10000))
        << "no link; status \"" << status() << "\"";
    ASSERT_EQ(links.size(), 1u);
    ASSERT_NE(links[0].producer, nullptr);
    EXPECT_EQ(links[0].producer->getTrunel(), dynamic_cast<Trunel*>(input));
    EXPECT_EQ(status(), parameter->getName() + ": " + links[0].producer->getName());
    for (const auto& [value, normalized] : {std::pair<uint8_t, double>{127, 1.0}, {0, 0.0}})
    {
        keys->send({0xB0, 7, value});
        EXPECT_TRUE(
            program.waitUntil([&] { return std::fabs(parameter->toNormalized() - normalized) < 0.01; }))
            << int(value) << ": " << parameter->toNormalized();
    }
    program.click(centreOf(frame->learnButton()));
    EXPECT_TRUE(program.waitUntil([&] { return !frame->isLearning(); }));
    ParameterPool::instance().unlinkParameters(links[0].producer, parameter, nullptr);
}

TEST_F(ProgramPlugins, TheTestEditorTakesTheDefaultWidthAndItsKeysByName)
{
    ASSERT_NE(editorLibrary, nullptr) << dlerror();
    configureEditor("editorWidth", 0);
    configureEditor("editorHeight", 300);
    configureEditor("editorFaultOpcode", -1);
    ASSERT_TRUE(openPlugin(testEditor, "0.25"));
    PluginEditorFrame* frame = doubleClickPlugin();
    ASSERT_NE(frame, nullptr);
    wxWindow* panel = frame->FindWindow(206);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetMinSize(), wxSize(400, 300));
    EXPECT_EQ(panel->GetClientSize().GetHeight(), 300);
    const std::vector<wxSize> children = childWindowsOf(nativeWindowOf(panel));
    ASSERT_EQ(children.size(), 1u) << "the view is not in the panel";
    const wxImage screen = program.screen();
    const wxPoint inside = panel->GetScreenPosition() + wxPoint(20, 20);
    EXPECT_EQ(wxColour(screen.GetRed(inside.x, inside.y), screen.GetGreen(inside.x, inside.y),
                       screen.GetBlue(inside.x, inside.y)),
              wxColour(0x20, 0xc0, 0x40))
        << "the view's colour is not on the screen";

    // Keys typed into the focused panel reach the plug-in as
    // (character, virtual key, modifier).
    frame->Raise();
    panel->SetFocus();
    program.pump(200);
    clearEditorJournal();
    typeKeys("shift+a F5 ctrl+shift+Left bracketleft KP_Add Next");
    EXPECT_TRUE(
        program.waitUntil([&] { return editorJournal().find("key down 0 16 0") != std::string::npos; }, 3000))
        << editorJournal();
    const std::string keys = editorJournal();
    for (const char* line : {"key down 97 0 1", "key down 0 44 0", "key down 0 11 8", "key down 91 0 0",
                             "key down 0 35 0", "key up 0 44 0"})
        EXPECT_NE(keys.find(line), std::string::npos) << line << "\n" << keys;

    // Closed from its title bar, the frame goes; the module closes the
    // view and forgets the window.
    TrunelVST* plugin = pluginOf(program);
    clearEditorJournal();
    frame->Close();
    ASSERT_TRUE(program.waitUntil([&] { return plugin->getGUI() == nullptr; }, 2000));
    EXPECT_FALSE(plugin->isEditorOpen());
    EXPECT_NE(editorJournal().find("dispatch effEditClose"), std::string::npos) << editorJournal();
    bool open = true;
    plugin->getParameter(BuiltinParameter::OpenUI)->getValue(open);
    EXPECT_FALSE(open);
}

// The Sync list of the test editor's frame beside a [Clock]: a plug-in that
// takes no musical time gets it disabled on "None"; one that asks for it
// (receiveVstTimeInfo) is offered the clock, follows it once the wheel picks
// it, and shows "None" again once the clock is deleted from the canvas.
TEST_F(ProgramPlugins, TheSyncListOffersTheClockToAPluginThatTakesTimeAndDropsItWhenDeleted)
{
    ASSERT_NE(editorLibrary, nullptr) << dlerror();
    const std::string identifier = vst2IdentifierOf(testEditor);
    ASSERT_FALSE(identifier.empty());
    struct TimeAnswer
    {
        ~TimeAnswer() { configureEditor("canDo7", 0); }
    } restore;
    for (const bool takesTime : {false, true})
    {
        SCOPED_TRACE(takesTime ? "receives time" : "no time");
        configureEditor("canDo7", takesTime ? 1 : 0);
        configureEditor("editorWidth", 400);
        configureEditor("editorHeight", 300);
        configureEditor("editorFaultOpcode", -1);
        const std::string path = program.scratchFolder("plugin-sync") + "/sync.trunel";
        std::ofstream(path) << patchDocument(
            "Sync", {moduleElement("UID_2", "com.zentor.SyncCreator", "Clock", -250, 0),
                     moduleElement("UID_3", identifier, "Plugin", 0, 0)});
        ASSERT_TRUE(program.openPatch(path));
        PluginEditorFrame* frame = doubleClickPlugin();
        ASSERT_NE(frame, nullptr);
        Choice* sync = frame->syncChoice();
        ASSERT_NE(sync, nullptr);
        std::vector<std::string> offered;
        for (unsigned i = 0; i < sync->GetCount(); ++i)
            offered.push_back(sync->GetString(i).utf8_string());
        EXPECT_EQ(offered, (std::vector<std::string>{"None", "Clock"}));
        EXPECT_EQ(sync->GetSelection(), 0);
        EXPECT_EQ(sync->IsEnabled(), takesTime);
        if (!takesTime)
        {
            pluginOf(program)->closeGUI();
            continue;
        }

        // One notch of the wheel picks the clock.
        frame->Raise();
        program.pump(100);
        program.moveMouse(centreOf(sync));
        ASSERT_EQ(std::system(("DISPLAY=" + guiDisplay() + " xdotool click 5").c_str()), 0);
        ASSERT_TRUE(program.waitUntil([&] { return sync->GetStringSelection() == "Clock"; }))
            << "the sync list shows " << sync->GetStringSelection();
        TrunelVST* plugin = pluginOf(program);
        ASSERT_NE(plugin->SyncListener::getSource(), nullptr);
        EXPECT_EQ(plugin->SyncListener::getSource()->getUID(), "UID_2");

        // The clock deleted from the canvas: gone from the list, "None" shown.
        ASSERT_TRUE(program.clickModule("Clock"));
        program.pressKey(WXK_DELETE);
        ASSERT_TRUE(program.waitUntil([&] { return program.bodyOf("Clock") == nullptr; }))
            << "the clock was not deleted";
        EXPECT_TRUE(program.waitUntil([&] { return sync->FindString("Clock") == wxNOT_FOUND; }));
        EXPECT_EQ(sync->GetStringSelection(), "None");
        EXPECT_EQ(plugin->SyncListener::getSource(), nullptr);
        plugin->closeGUI();
    }
}

// How the frame sizes the test editor's view: a missing, empty or oversized
// dimension takes 400, 5280 stays (in a scrolled panel when its far corner
// is off the displays), a growth inside effEditOpen is logged once per
// module and followed, a saved size comes back, and the plug-in's size
// request sizes the frame by its strip. One module, opened again per row.
TEST_F(ProgramPlugins, TheFrameSizesTheTestEditorsViewAsItReportsAndAsks)
{
    ASSERT_NE(editorLibrary, nullptr) << dlerror();
    configureEditor("editorFaultOpcode", -1);
    configureEditor("editorGrowth", 0);
    configureEditor("editorWidth", 400);
    configureEditor("editorHeight", 300);
    const size_t mark = program.logMark();
    ASSERT_TRUE(openPlugin(testEditor, "0.25"));
    TrunelVST* plugin = pluginOf(program);
    ASSERT_NE(plugin, nullptr);
    auto open = [&](int32_t width, int32_t height, int32_t growth)
    {
        plugin->closeGUI();
        program.pump(50);
        configureEditor("editorWidth", width);
        configureEditor("editorHeight", height);
        configureEditor("editorGrowth", growth);
        plugin->showGUI(nullptr);
        program.pump(150);
        return dynamic_cast<PluginEditorFrame*>(plugin->getGUI());
    };
    struct SizeCase
    {
        int32_t width;
        int32_t height;
        wxSize panel;
    };
    const SizeCase sizes[] = {
        {0, 300, {400, 300}}, {6000, 200, {400, 200}}, {-1, 0, {400, 400}}, {5280, 200, {5280, 200}}};
    for (const SizeCase& size : sizes)
    {
        PluginEditorFrame* frame = open(size.width, size.height, 0);
        ASSERT_NE(frame, nullptr) << size.width;
        wxWindow* panel = frame->FindWindow(206);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetMinSize(), size.panel) << size.width << " x " << size.height;
        // Only the widest runs off the displays.
        const bool scrolled = dynamic_cast<wxScrolledWindow*>(panel) != nullptr;
        EXPECT_EQ(scrolled, size.width == 5280) << size.width;
        if (scrolled)
        {
            int unitX = 0;
            int unitY = 0;
            static_cast<wxScrolledWindow*>(panel)->GetScrollPixelsPerUnit(&unitX, &unitY);
            EXPECT_EQ(wxSize(unitX, unitY), wxSize(10, 10));
        }
    }
    EXPECT_NE(program.logSince(mark).find("point outside of available screens, using scrolledwindow"),
              std::string::npos);

    // A growth from 400 to 500 wide: the frame follows at 510 by 400, the
    // warning comes once for the module.
    const std::string warning = "mysteriously resized from(l:0 r:400 t:0 b:300) to (l:0 r:500 t:0 b:300)";
    for (int round = 0; round < 2; ++round)
    {
        PluginEditorFrame* frame = open(400, 300, 100);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetSize(), wxSize(510, 400));
    }
    const std::string log = program.logSince(mark);
    ASSERT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << "logged twice";

    // A kept size comes back on the next opening.
    Geometry saved = plugin->getWindowRect();
    saved.w = 640;
    saved.h = 480;
    plugin->setWindowRect(saved);
    PluginEditorFrame* frame = open(400, 300, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetSize(), wxSize(640, 480));

    // The plug-in asks for 300 by 200 (audioMasterSizeWindow).
    EXPECT_EQ(plugin->resizeEditor(300, 200), 1);
    program.pump(100);
    EXPECT_EQ(frame->GetClientSize(), wxSize(300, 257));
    EXPECT_EQ(frame->FindWindow(206)->GetClientSize(), wxSize(300, 200));
    plugin->closeGUI();
}

// The generic window of the test plug-in without an editor: a row for each
// shown parameter (the third is hidden), typed values within the range set
// the parameter and move the slider, others put the text back, leaving the
// field applies it, the close box only hides the window.
TEST_F(ProgramPlugins, TheGenericWindowsRowsTakeTypedValuesWithinTheRange)
{
    ASSERT_NE(editorLibrary, nullptr) << dlerror();
    configureEditor("editorFaultOpcode", -1);
    configureEditor("editorNone", 1);
    configureEditor("params", 4);
    const bool opened = openPlugin(testEditor, "0.25");
    configureEditor("editorNone", 0);
    configureEditor("params", 1);
    ASSERT_TRUE(opened);
    TrunelVST* plugin = pluginOf(program);
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->getGUIType(), EditorKindContainer);
    PluginEditorFrame* frame = doubleClickPlugin();
    ASSERT_NE(frame, nullptr);
    for (int id : {11000, 11003, 11006})
        EXPECT_NE(dynamic_cast<Slider*>(frame->FindWindow(id)), nullptr) << id;
    for (int id : {11001, 11004, 11007})
        EXPECT_NE(dynamic_cast<wxTextCtrl*>(frame->FindWindow(id)), nullptr) << id;
    EXPECT_EQ(frame->FindWindow(11009), nullptr) << "a row for the hidden parameter";
    EXPECT_EQ(frame->getControlParameter(11006), plugin->getParameter(3));
    EXPECT_EQ(frame->getControlParameter(11007), nullptr);

    Parameter* first = plugin->getParameter(0);
    auto* field = static_cast<wxTextCtrl*>(frame->FindWindow(11001));
    auto* slider = static_cast<Slider*>(frame->FindWindow(11000));
    auto value = [&]
    {
        double number = -1.0;
        first->getValue(number);
        return number;
    };
    frame->Raise();
    program.pump(100);
    program.typeInto(field, "0.25");
    program.pressKey(WXK_RETURN);
    ASSERT_TRUE(program.waitUntil([&] { return std::fabs(value() - 0.25) < 1e-6; }, 2000)) << value();
    EXPECT_EQ(slider->GetValue(), 63);
    const std::string kept = field->GetValue().utf8_string();
    for (const char* refused : {"loud", "0.3x", "2"})
    {
        program.typeInto(field, refused);
        program.pressKey(WXK_RETURN);
        program.pump(100);
        EXPECT_EQ(field->GetValue().utf8_string(), kept) << refused;
        EXPECT_NEAR(value(), 0.25, 1e-6) << refused;
    }
    std::string shown;
    plugin->getDisplayValue(first, shown);
    EXPECT_EQ(frame->statusText().utf8_string(), first->getName() + ": " + shown);

    // Leaving the field applies it.
    program.typeInto(field, "0.75");
    program.click(centreOf(frame->FindWindow(11004)));
    EXPECT_TRUE(program.waitUntil([&] { return std::fabs(value() - 0.75) < 1e-6; }, 2000)) << value();

    // The close box turns "Open UI" off; the close that queues deletes the
    // window, which leaves its rectangle; the next one takes its place only.
    frame->Move(frame->GetPosition() + wxPoint(30, 20));
    program.pump(100);
    const wxRect last = frame->GetScreenRect();
    const wxSize fitted = frame->GetSize();
    frame->SetSize(fitted + wxSize(60, 40));
    program.pump(100);
    frame->Close();
    ASSERT_TRUE(program.waitUntil([&] { return plugin->getGUI() == nullptr; }, 2000)) << "the window stays";
    const Geometry& saved = plugin->getWindowRect();
    EXPECT_EQ(wxPoint(int(saved.x), int(saved.y)), last.GetPosition());
    EXPECT_EQ(int(saved.w), fitted.GetWidth() + 60);
    plugin->showGUI(nullptr);
    program.pump(200);
    auto* again = dynamic_cast<PluginEditorFrame*>(plugin->getGUI());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetScreenPosition(), last.GetPosition());
    EXPECT_EQ(again->GetSize(), fitted);
    plugin->closeGUI();
    program.pump(100);
    EXPECT_EQ(plugin->getGUI(), nullptr);
}

// The generic window's slider, its parameter changed from outside the
// window (an OSC message, the plug-in's automation from another thread, a
// value typed into the row's field): the slider on the screen follows
// without the pointer passing over it.
TEST_F(ProgramPlugins, TheGenericWindowsSliderOnTheScreenFollowsOSCAutomationAndATypedValue)
{
    ASSERT_NE(editorLibrary, nullptr) << dlerror();
    configureEditor("editorFaultOpcode", -1);
    configureEditor("editorNone", 1);
    const bool opened = openPlugin(testEditor, "0.25");
    configureEditor("editorNone", 0);
    ASSERT_TRUE(opened);
    TrunelVST* plugin = pluginOf(program);
    ASSERT_NE(plugin, nullptr);
    PluginEditorFrame* frame = doubleClickPlugin();
    ASSERT_NE(frame, nullptr);
    Parameter* first = plugin->getParameter(0);
    auto* slider = dynamic_cast<Slider*>(frame->FindWindow(11000));
    auto* field = dynamic_cast<wxTextCtrl*>(frame->FindWindow(11001));
    ASSERT_TRUE(first && slider && field);
    const std::string address = parameterAddress(program.oscMethods(), *first);
    ASSERT_FALSE(address.empty()) << "no OSC method for the parameter";
    auto position = [&] { return int(first->toNormalized() * 255.0); };

    for (const char* way : {"OSC", "automation", "typed value"})
    {
        SCOPED_TRACE(way);
        plugin->setParameterFloat(first, 0.2f);
        frame->Raise();
        program.pump(300);
        const wxImage before = controlOnScreen(slider);
        const std::string how(way);
        if (how == "OSC")
            ASSERT_TRUE(program.sendOSC(address, {0.8f}));
        else if (how == "automation")
        {
            std::thread automation([&] { plugin->setParameterFloat(first, 0.8f); });
            automation.join();
        }
        else
        {
            program.typeInto(field, "0.8");
            program.pressKey(WXK_RETURN);
        }
        EXPECT_TRUE(program.waitUntil([&] { return std::fabs(first->toNormalized() - 0.8) < 0.01; }, 2000));
        EXPECT_TRUE(program.waitUntil([&] { return slider->GetValue() == position(); }, 2000))
            << "the slider holds " << slider->GetValue();
        EXPECT_TRUE(program.waitUntil([&] { return !sameImage(before, controlOnScreen(slider)); }, 1000))
            << "the screen still shows the old value";
    }
}

// A compressor's own editor opens in the frame, draws there and closes
// again without a fault.
TEST_F(ProgramPlugins, ACompressorsOwnEditorOpensDrawsAndCloses)
{
    if (otherEditors.empty())
        GTEST_SKIP() << "lsp-plugins-vst is needed";
    for (const std::string& library : otherEditors)
    {
        SCOPED_TRACE(library);
        const size_t mark = program.logMark();
        ASSERT_TRUE(openPlugin(library, "0.25"));
        TrunelVST* plugin = pluginOf(program);
        ASSERT_NE(plugin, nullptr);
        plugin->showGUI(nullptr);
        program.pump(500);
        auto* frame = dynamic_cast<PluginEditorFrame*>(plugin->getGUI());
        ASSERT_NE(frame, nullptr);
        wxWindow* panel = frame->FindWindow(206);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(plugin->isEditorOpen());
        EXPECT_GE(childWindowsOf(nativeWindowOf(panel)).size(), 1u) << "the editor is not in the panel";
        EXPECT_GT(pluginColoursShown(program.screen(), panel->GetScreenRect()), 8u)
            << "the editor does not draw";
        plugin->closeGUI();
        program.pump(200);
        EXPECT_EQ(plugin->getGUI(), nullptr);
        const std::string log = program.logSince(mark);
        EXPECT_EQ(log.find("crashed on"), std::string::npos) << log;
    }
}

// The folder of the next file dialog, read as it is shown.
class DialogFolder : public wxModalDialogHook
{
public:
    DialogFolder() { Register(); }
    ~DialogFolder() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
        {
            seen = true;
            folder = files->GetDirectory().utf8_string();
            message = files->GetMessage().utf8_string();
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    bool seen = false;
    std::string folder;
    std::string message;
};

// The tool bar commands of the frame around the test editor: programs by
// the drop-down and renamed (to nothing too), banks and programs saved with
// the extension of the chosen filter in the remembered folder, a missing
// folder forgotten, Cancel changing nothing, the module renamed, the mode
// chosen; the focus goes back to the view after each button.
TEST_F(ProgramPlugins, TheEditorsToolBarCommandsReachThePluginAndTheModule)
{
    ASSERT_NE(editorLibrary, nullptr) << dlerror();
    configureEditor("editorFaultOpcode", -1);
    configureEditor("editorWidth", 400);
    configureEditor("editorHeight", 300);
    configureEditor("editorGrowth", 0);
    configureEditor("reset", 0);
    ASSERT_TRUE(openPlugin(testEditor, "0.25"));
    TrunelVST* plugin = pluginOf(program);
    ASSERT_NE(plugin, nullptr);
    plugin->showGUI(nullptr);
    program.pump(200);
    auto* frame = dynamic_cast<PluginEditorFrame*>(plugin->getGUI());
    ASSERT_NE(frame, nullptr);
    wxWindow* panel = frame->FindWindow(206);
    ASSERT_NE(panel, nullptr);
    ASSERT_GE(frame->programChoice()->GetCount(), 3u);
    frame->Raise();
    program.pump(100);
    auto press = [&](int id)
    {
        wxWindow* button = frame->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        program.click(centreOf(button));
        program.pump(150);
    };
    auto choose = [&](Choice* choice, int index)
    {
        // A drop-down's choice as the toolkit reports it.
        choice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(index);
        choice->ProcessWindowEvent(event);
        program.pump(100);
    };
    auto programNumber = [&]
    {
        int number = -1;
        plugin->getParameter(BuiltinParameter::PresetNumber)->getValue(number);
        return number;
    };

    choose(frame->programChoice(), 2);
    EXPECT_EQ(programNumber(), 2);
    EXPECT_EQ(editorValue("currentProgram"), 2);

    program.answerText("Bright");
    press(201);
    EXPECT_EQ(frame->getSelectedProgramText(), "Bright");
    EXPECT_EQ(wxWindow::FindFocus(), panel) << "the focus is not back on the view";
    {
        char name[128] = {};
        plugin->dispatch(effGetProgramNameIndexed, 2, 0, name);
        EXPECT_STREQ(name, "Bright");
    }
    program.answerTextThenEscape("Dull");
    press(201);
    EXPECT_EQ(frame->getSelectedProgramText(), "Bright") << "Cancel renamed";
    // The selected name erased, then Return.
    program.answerDialog(
        [&](wxDialog&)
        {
            wxUIActionSimulator keys;
            keys.Char(WXK_BACK);
            program.pump(100);
            keys.Char(WXK_RETURN);
            program.pump(100);
        });
    press(201);
    EXPECT_EQ(frame->getSelectedProgramText(), "");

    // Save: each filter gives its extension; the folder is remembered.
    const std::string folder = program.scratchFolder("banks");
    Prefs::writeString(SettingsKeys::Application_vstBanksDir, folder);
    {
        DialogFolder shown;
        program.answerFileDialog(folder + "/mybank", 1);
        press(10001);
        EXPECT_TRUE(shown.seen);
        EXPECT_EQ(shown.folder, folder);
        EXPECT_EQ(shown.message, "Select a file");
    }
    EXPECT_TRUE(program.waitUntil([&] { return std::filesystem::exists(folder + "/mybank.fxp"); }, 2000));
    EXPECT_FALSE(std::filesystem::exists(folder + "/mybank.fxb"));
    program.answerFileDialog(folder + "/mybank", 0);
    press(10001);
    EXPECT_TRUE(program.waitUntil([&] { return std::filesystem::exists(folder + "/mybank.fxb"); }, 2000));

    // Load: a missing folder is not offered; the chosen file's folder is kept.
    Prefs::writeString(SettingsKeys::Application_vstBanksDir, folder + "/gone");
    choose(frame->programChoice(), 0);
    {
        DialogFolder shown;
        program.answerFileDialog(folder + "/mybank.fxb", 0);
        press(10000);
        EXPECT_TRUE(shown.seen);
        EXPECT_NE(shown.folder, folder + "/gone");
    }
    std::string remembered;
    Prefs::readString(SettingsKeys::Application_vstBanksDir, &remembered);
    EXPECT_EQ(remembered, folder);

    // The module's name, and its mode.
    program.answerText("Renamed");
    press(10002);
    EXPECT_TRUE(program.waitUntil([&] { return plugin->getName() == "Renamed"; }, 2000)) << plugin->getName();
    EXPECT_TRUE(program.waitUntil([&] { return frame->GetTitle() == "Renamed"; }, 2000));
    choose(frame->modeChoice(), 2);
    EXPECT_EQ(plugin->getProcessingMode(), ProcessingModeBypass);
    choose(frame->modeChoice(), 0);

    // MIDI learn without a MIDI input in the patch: the message, the button up.
    program.clearDialogs();
    press(10003);
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            for (const SeenDialog& dialog : program.dialogs())
                if (dialog.text.find("You need at least a MIDI input in the patchbay") != std::string::npos)
                    return true;
            return false;
        },
        2000));
    EXPECT_FALSE(frame->isLearning());
    EXPECT_FALSE(frame->learnButton()->isDown());
    plugin->closeGUI();
}

// A reverb's own editor, opened by a double-click, draws in the frame's
// panel and goes with the close box, with no error line in the log.
TEST_F(ProgramPlugins, AReverbsOwnEditorOpensDrawsAndClosesWithNoErrorLine)
{
    if (reverb.empty())
        GTEST_SKIP() << "dragonfly-reverb-vst is needed";
    const std::string identifier = vst2IdentifierOf(reverb);
    ASSERT_FALSE(identifier.empty()) << "the palette does not list the reverb";
    const std::string path = program.scratchFolder("reverb") + "/reverb.trunel";
    std::ofstream(path) << patchDocument("Reverb", {moduleElement("UID_3", identifier, "Plugin", 0, 0)});
    ASSERT_TRUE(program.openPatch(path));
    // The hand-written patch holds no state of the plug-in: its load logs that.
    const size_t mark = program.logMark();
    PluginEditorFrame* frame = doubleClickPlugin();
    ASSERT_NE(frame, nullptr);
    TrunelVST* plugin = pluginOf(program);
    EXPECT_TRUE(plugin->isEditorOpen());
    wxWindow* panel = frame->FindWindow(206);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(childWindowsOf(nativeWindowOf(panel)).size(), 1u) << "the editor is not in the panel";
    EXPECT_GT(pluginColoursShown(program.screen(), panel->GetScreenRect()), 8u) << "the editor does not draw";
    frame->Close();
    ASSERT_TRUE(program.waitUntil([&] { return plugin->getGUI() == nullptr; }, 3000));
    EXPECT_FALSE(plugin->isEditorOpen());
    const std::string log = program.logSince(mark);
    EXPECT_EQ(log.find("\nE:"), std::string::npos) << log;
}

// A fault in any editor call: one report, no editor call after it, the
// window goes with "Open UI" off, and the plug-in goes on processing.
TEST_F(ProgramPlugins, AFaultInAnEditorCallEndsTheEditorButNotTheProcessing)
{
    ASSERT_NE(editorLibrary, nullptr) << dlerror();
    struct FaultCase
    {
        int32_t opcode;
        const char* name;
        int32_t mode;
    };
    const FaultCase cases[] = {
        {effEditGetRect, "effEditGetRect", 1}, {effEditOpen, "effEditOpen", 2},
        {effEditIdle, "effEditIdle", 1},       {effEditKeyDown, "effEditKeyDown", 2},
        {effEditClose, "effEditClose", 1},
    };
    // One patch, a module for each case: a faulted editor stays faulted.
    const std::string identifier = vst2IdentifierOf(testEditor);
    ASSERT_FALSE(identifier.empty());
    std::vector<std::string> elements{
        moduleElement("UID_2", "com.zentor.Constant", "Level", -300, 0, parameterElement(1, "0.25"))};
    std::vector<std::string> links;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string id = "UID_" + std::to_string(10 + i);
        const std::string shown = "UID_" + std::to_string(20 + i);
        elements.push_back(moduleElement(id, identifier, "Faulting " + std::to_string(i), 0, int(80 * i)));
        elements.push_back(moduleElement(shown, "com.zentor.AudioValueDisplay.Terminal",
                                         "Shown " + std::to_string(i), 300, int(80 * i)));
        links.push_back(linkElement("UID_2", 0, id, 0));
        links.push_back(linkElement(id, 0, shown, 0));
    }
    elements.insert(elements.end(), links.begin(), links.end());
    const std::string path = program.scratchFolder("editor-faults") + "/faults.trunel";
    std::ofstream(path) << patchDocument("Faults", elements);
    configureEditor("editorWidth", 400);
    configureEditor("editorHeight", 300);
    const size_t opening = program.logMark();
    ASSERT_TRUE(program.openPatch(path)) << program.logSince(opening);
    ASSERT_TRUE(program.waitUntil(
        [&] { return Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true); }, 10000));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const FaultCase& fault = cases[i];
        SCOPED_TRACE(fault.name);
        configureEditor("editorFaultOpcode", fault.opcode);
        configureEditor("editorFaultMode", fault.mode);
        const size_t mark = program.logMark();
        auto* plugin = dynamic_cast<TrunelVST*>(program.root()->findTrunel("UID_" + std::to_string(10 + i)));
        ASSERT_NE(plugin, nullptr);
        clearEditorJournal();
        plugin->showGUI(nullptr);
        program.pump(200);
        if (fault.opcode == effEditKeyDown && plugin->getGUI())
        {
            if (auto* frame = dynamic_cast<wxFrame*>(plugin->getGUI()))
            {
                frame->Raise();
                frame->FindWindow(206)->SetFocus();
                program.pump(100);
                typeKeys("a");
            }
        }
        if (fault.opcode == effEditClose)
            plugin->closeGUI();
        const std::string crash = std::string("crashed on ") + fault.name;
        ASSERT_TRUE(
            program.waitUntil([&] { return program.logSince(mark).find(crash) != std::string::npos; }, 3000))
            << program.logSince(mark);
        EXPECT_TRUE(program.waitUntil([&] { return plugin->getGUI() == nullptr; }, 3000));
        const int64_t blocks = editorValue("processCalls");
        program.pump(150);
        const std::string log = program.logSince(mark);
        EXPECT_EQ(log.find(crash), log.rfind(crash)) << "reported twice";
        EXPECT_EQ(log.find("crashed on", log.find(crash) + 1), std::string::npos) << log;
        const std::string journal = editorJournal();
        const size_t faulted = journal.rfind(std::string("dispatch ") + fault.name);
        ASSERT_NE(faulted, std::string::npos) << journal;
        EXPECT_EQ(journal.find("dispatch effEdit", faulted + 1), std::string::npos)
            << "an editor call after the fault\n"
            << journal.substr(faulted);
        bool open = true;
        plugin->getParameter(BuiltinParameter::OpenUI)->getValue(open);
        EXPECT_FALSE(open);
        EXPECT_GT(editorValue("processCalls"), blocks) << "processing stopped";
        EXPECT_EQ(plugin->getProcessingMode(), ProcessingModeProcess);
    }
    configureEditor("editorFaultOpcode", -1);
}

// The loads of a library in this process: its mappings from the file's start
// in /proc/self/maps (each load maps its file from offset 0 once).
int loadsOf(const std::string& libraryPath)
{
    std::error_code error;
    const std::string file = std::filesystem::canonical(libraryPath, error).string();
    std::ifstream maps("/proc/self/maps");
    int loads = 0;
    for (std::string line; std::getline(maps, line);)
    {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        fields >> range >> permissions >> offset >> device >> inode >> path;
        loads += path == file && std::stoull(offset, nullptr, 16) == 0;
    }
    return loads;
}

// The longest run of silent samples from the first on.
size_t longestSilentRun(const std::vector<float>& samples, size_t first)
{
    size_t longest = 0;
    size_t run = 0;
    for (size_t i = first; i < samples.size(); ++i)
    {
        run = std::fabs(samples[i]) < 1e-6f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

//   [Constant 440] -> [Oscillator "Tone"] -> [3BandEQ "EqA"] -> [JACK device "Out"]
//   [Constant 0.25] -> amplitude       \--> [3BandEQ "EqB"] --/
TEST_F(ProgramPlugins, TwoModulesOfOneLibraryShareOneLoadAndDeletingOneKeepsTheOtherPlaying)
{
    if (equalizer.empty())
        GTEST_SKIP() << "dpf-plugins-vst is needed";
    const char* server = getenv("JACK_DEFAULT_SERVER");
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(server && program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    const std::string identifier = vst2IdentifierOf(equalizer);
    ASSERT_FALSE(identifier.empty()) << program.logText();
    const std::string patch = patchDocument(
        "Shared",
        {
            moduleElement("UID_2", "com.zentor.Constant", "Pitch", -400, 0, parameterElement(1, "440")),
            moduleElement("UID_3", "com.zentor.Constant", "Loudness", -400, 150, parameterElement(1, "0.25")),
            moduleElement("UID_4", "com.zentor.Oscillator", "Tone", -200, 0),
            moduleElement("UID_5", identifier, "EqA", 0, -100),
            moduleElement("UID_6", identifier, "EqB", 0, 150),
            moduleElement("UID_7", device, "Out", 250, 0),
            linkElement("UID_2", 0, "UID_4", 0),
            linkElement("UID_3", 0, "UID_4", 1),
            linkElement("UID_4", 0, "UID_5", 0),
            linkElement("UID_4", 0, "UID_6", 0),
            linkElement("UID_5", 0, "UID_7", 0),
            linkElement("UID_6", 0, "UID_7", 0),
        });
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    const std::string path = program.openThroughOSC("shared-library.trunel", patch);
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    ASSERT_FALSE(path.empty()) << program.logText();
    ASSERT_TRUE(program.waitUntil(
        [&] { return Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true); }, 10000));
    auto* first = dynamic_cast<TrunelVST*>(program.root()->findTrunel("UID_5"));
    auto* second = dynamic_cast<TrunelVST*>(program.root()->findTrunel("UID_6"));
    ASSERT_TRUE(first && second && first->getEffect() && second->getEffect()) << program.logText();
    EXPECT_EQ(platform::VSTDLLCache::instance().count(equalizer), 2);
    EXPECT_EQ(loadsOf(equalizer), 1) << "the library is mapped once for both modules";

    JackRecorder recorder(server, 44100 * 8);
    ASSERT_TRUE(recorder.isActive());
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            const std::vector<std::string> outputs = recorder.foreignPorts(JackPortIsOutput);
            if (!outputs.empty() && !recorder.isFed())
                recorder.connect(outputs.front(), recorder.portName());
            return recorder.isFed();
        },
        10000))
        << "the program has no JACK output";
    ASSERT_TRUE(
        program.waitUntil([&] { return recorder.recorded() >= recorder.firstSound() + 22050; }, 10000))
        << "no sound from the two modules";

    ASSERT_TRUE(program.clickModule("EqB"));
    program.pressKey(WXK_DELETE);
    ASSERT_TRUE(program.waitUntil([&] { return program.root()->findTrunel("UID_6") == nullptr; }))
        << "EqB was not deleted";
    const size_t deletedAt = recorder.recorded();
    ASSERT_TRUE(program.waitUntil([&] { return recorder.recorded() >= deletedAt + 44100; }, 10000));
    const size_t xruns = recorder.xruns();
    const std::vector<float> played = recorder.take();

    EXPECT_EQ(program.root()->findTrunel("UID_5"), first);
    EXPECT_EQ(platform::VSTDLLCache::instance().count(equalizer), 1);
    EXPECT_EQ(loadsOf(equalizer), 1) << "the remaining module keeps the library loaded";
    // Only a block the edit's graph lock made silent may break the sound.
    const size_t silence = longestSilentRun(played, recorder.firstSound());
    EXPECT_LE(silence, 256u + size_t(xruns) * 256u) << "the sound broke off around the delete";
    double after = 0.0;
    for (size_t i = deletedAt; i < played.size(); ++i)
        after = std::max(after, double(std::fabs(played[i])));
    EXPECT_GT(after, 0.05) << "EqA no longer plays";
}

} // namespace
} // namespace zentor::test
