// VST 3 modules in patches the tests write: the test Gain's box shows its
// buses and latency as pins, keeps the cable from its latency output and
// its class in the saved patch; with its bundle gone it stays, the user told
// once per module, as an inactive placeholder with its pins and cables that
// saves the same document, and plays again once the bundle is back. The block recorder's gain set
// over OSC halves the recorded tone, a preset file chosen through "Preset
// Number" sets its level, kept through the saved patch; a fault in its
// process puts it in Bypass while the tone plays on.

#include "DocumentCompare.h"
#include "PluginProgramRows.h"

#include "../audio/DummyJackServer.h"
#include "../plugins/vst3/VST3RecorderRecord.h"

#include "canvas/Body.h"
#include "canvas/Connector.h"
#include "canvas/PatchWindow.h"
#include "canvas/Scene.h"
#include "canvas/Skin.h"
#include "engine/DeviceManager.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/ChannelEntry.h"
#include "model/module/PlaceholderModule.h"
#include "model/parameters/Parameter.h"
#include "plugins/vst3/TrunelVST3.h"
#include "support/BuildPaths.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zentor::test
{
namespace
{

// The tone openToneThrough plays: a quarter of full scale.
const double kPlayToneLevel = 20.0 * std::log10(0.25 / std::sqrt(2.0));

// The bundle leaves the user's folder when the row ends, so that the next
// row's scan lists one bundle of the class.
class PlayBundleInFolder
{
public:
    PlayBundleInFolder(Program& program, const std::string& name)
        : link(program.home() + "/vst3/" + name + ".vst3")
    {
    }
    ~PlayBundleInFolder() { std::filesystem::remove(link); }
    PlayBundleInFolder(const PlayBundleInFolder&) = delete;
    PlayBundleInFolder& operator=(const PlayBundleInFolder&) = delete;

private:
    std::string link;
};

std::string playFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t playOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The message boxes seen whose text holds the part.
size_t playMessageCount(Program& program, const std::string& part)
{
    size_t count = 0;
    for (const SeenDialog& dialog : program.dialogs())
        count += dialog.kind == "message box" && dialog.text.find(part) != std::string::npos;
    return count;
}

// The largest difference of one colour channel between the screen's pixel
// and the colour.
int playColourDistance(const wxImage& screen, const wxPoint& at, const wxColour& colour)
{
    if (at.x < 0 || at.y < 0 || at.x >= screen.GetWidth() || at.y >= screen.GetHeight())
        return 255;
    return std::max({std::abs(int(screen.GetRed(at.x, at.y)) - int(colour.Red())),
                     std::abs(int(screen.GetGreen(at.x, at.y)) - int(colour.Green())),
                     std::abs(int(screen.GetBlue(at.x, at.y)) - int(colour.Blue()))});
}

// The pins of the box, as (direction, kind) in the order they were made.
std::vector<canvas::Connector*> playPinsOf(canvas::Body& body)
{
    std::vector<canvas::Connector*> pins;
    for (canvas::GLObject* child : body.getChildren())
        if (auto* pin = dynamic_cast<canvas::Connector*>(child))
            pins.push_back(pin);
    return pins;
}

// The box's rectangle on the screen, grown by the margin on each side.
wxRect playScreenRectOf(Program& program, canvas::Body& body, int margin)
{
    const Vec3f& at = body.getPosition();
    const Vec3f first = program.scene()->projectPoint(at);
    const Vec3f second = program.scene()->projectPoint(
        Vec3f{float(at.x + body.getWidth()), float(at.y + body.getHeight()), at.z});
    const wxPoint a = program.patchWindow()->ClientToScreen(wxPoint(int(first.x), int(first.y)));
    const wxPoint b = program.patchWindow()->ClientToScreen(wxPoint(int(second.x), int(second.y)));
    return wxRect(wxPoint(std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin),
                  wxPoint(std::max(a.x, b.x) + margin, std::max(a.y, b.y) + margin));
}

// Pixels of the rectangle within 8 of the colour in each channel.
size_t playPixelsOfColour(const wxImage& screen, const wxRect& rect, const wxColour& colour)
{
    size_t count = 0;
    for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y)
        for (int x = rect.GetLeft(); x <= rect.GetRight(); ++x)
            count += playColourDistance(screen, wxPoint(x, y), colour) <= 8;
    return count;
}

// The longest run of silent samples from the first on.
size_t playLongestSilence(const std::vector<float>& samples, size_t first)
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

// A function the loaded bundle exports, or null.
template <class Function> Function playBundleFunction(const std::string& libraryPath, const char* name)
{
    void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    auto function = reinterpret_cast<Function>(dlsym(handle, name));
    // The module holds the library: the address stays good.
    dlclose(handle);
    return function;
}

// The module's parameter of the name, or null.
Parameter* playParameterNamed(Trunel& module, const std::string& name)
{
    for (int32_t i = 0; i < 8; ++i)
        if (Parameter* parameter = module.getParameter(i); parameter && parameter->getName() == name)
            return parameter;
    return nullptr;
}

double playValueOf(Parameter& parameter)
{
    double value = -1.0;
    parameter.getValue(value);
    return value;
}

// The address of the module's parameter among the server's methods.
std::string playAddressOf(Program& program, const std::string& moduleName, const std::string& parameterName)
{
    std::string name = parameterName;
    std::replace(name.begin(), name.end(), ' ', '_');
    return oscMethodEndingWith(program.oscMethods(), moduleName + "/" + name);
}

//   [Tone] -> [Gain "Gain A"] -(latency)-> [Gain "Gain B"];  [Gain A] -> [JACK "Out"]
TEST(ProgramVST3Play, TheGainBoxShowsItsPinsKeepsItsLatencyCableAndIsKeptWholeWhileItsBundleIsGone)
{
    Program& program = Program::get();
    scanWithOnly(program, "Gain", "Gain");
    PlayBundleInFolder bundle(program, "Gain");
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    const std::string document = patchDocument(
        "VST3 pins",
        {moduleElement("UID_2", "com.zentor.Constant", "Frequency", -300, -150, parameterElement(1, "997")),
         moduleElement("UID_4", "com.zentor.Constant", "Level", -300, -60, parameterElement(1, "0.25")),
         moduleElement("UID_6", "com.zentor.Oscillator", "Tone", -150, -100),
         moduleElement("UID_3", kModuleClass, "Gain A", 20, -20),
         moduleElement("UID_7", kModuleClass, "Gain B", 220, -120),
         moduleElement("UID_5", device, "Out", 250, 100), linkElement("UID_2", 0, "UID_6", 0),
         linkElement("UID_4", 0, "UID_6", 1), linkElement("UID_6", 0, "UID_3", 0),
         linkElement("UID_3", 0, "UID_5", 0), linkElement("UID_3", 2, "UID_7", 0)});
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    const std::string path = program.openThroughOSC("vst3-pins.trunel", document);
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    ASSERT_FALSE(path.empty()) << program.logText();
    auto* gain = dynamic_cast<TrunelVST3*>(program.findModule("Gain A"));
    ASSERT_TRUE(gain && gain->isActive()) << program.logText();

    // Two inputs; two outputs and "Latency in samples" after them, cabled.
    EXPECT_EQ(gain->getChannelCount(ChannelDirectionInput, ChannelKindAudio), 2);
    EXPECT_EQ(gain->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 3);
    ASSERT_EQ(gain->getChannelList(ChannelDirectionOutput).size(), 3u);
    EXPECT_EQ(gain->getChannelList(ChannelDirectionOutput)[2].name, "Latency in samples");
    EXPECT_TRUE(program.root()->hasLink(TrunelLink{"UID_3", 2, "UID_7", 0}));

    // Each pin of both boxes is drawn in the pin colour where the canvas
    // puts it.
    program.moveMouse(program.emptyCanvasPoint());
    program.pump(300);
    const wxColour pinColour = Skin::instance().getWxColour(Skin::ConnectorSample);
    const wxImage screen = program.screen();
    for (const auto& [id, name] :
         std::vector<std::pair<std::string, std::string>>{{"UID_3", "Gain A"}, {"UID_7", "Gain B"}})
    {
        canvas::Body* body = program.bodyOf(name);
        ASSERT_NE(body, nullptr) << "no box " << name;
        EXPECT_EQ(playPinsOf(*body).size(), 5u) << name;
        for (const auto& [direction, index] :
             std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}})
        {
            const wxPoint at = program.pinPointOf(id, direction, index);
            ASSERT_NE(at, wxPoint()) << name << " has no pin " << direction << " " << index;
            EXPECT_LE(playColourDistance(screen, at, pinColour), 24)
                << name << "'s pin " << direction << " " << index << " at " << at.x << "," << at.y
                << " is not drawn";
        }
        EXPECT_GT(playPixelsOfColour(screen, playScreenRectOf(program, *body, 12), pinColour), 0u) << name;
    }

    // File > Save keeps the cable from the latency output and the class.
    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    program.pump(200);
    const std::string saved = playFileText(path);
    EXPECT_EQ(playOccurrences(saved, "type=\"" + std::string(kModuleClass) + "\""), 2u) << saved;
    EXPECT_NE(saved.find(linkElement("UID_3", 2, "UID_7", 0)), std::string::npos) << saved;

    // The bundle gone, the patch opened again: the user is told once per
    // module; each box stands as an inactive placeholder that keeps its
    // pins, cables and values, and Save As writes the same document.
    openEmptyPatch(program);
    std::filesystem::remove(program.home() + "/vst3/Gain.vst3");
    program.clearDialogs();
    ASSERT_TRUE(program.openPatch(path)) << program.logText();
    const std::string missing =
        "Plugin found in VST3 cache but not on disk!\nPlease rescan your plugins and retry!";
    EXPECT_TRUE(program.waitUntil([&] { return playMessageCount(program, missing) >= 2; }, 5000))
        << program.logText();
    program.pump(500);
    EXPECT_EQ(playMessageCount(program, missing), 2u);
    for (const char* name : {"Gain A", "Gain B"})
    {
        Trunel* module = program.findModule(name);
        ASSERT_NE(module, nullptr) << "the reopened patch has no " << name;
        EXPECT_FALSE(module->isActive());
        auto* placeholder = dynamic_cast<PlaceholderModule*>(module);
        ASSERT_NE(placeholder, nullptr) << name;
        EXPECT_EQ(placeholder->getOriginalTypeId(), kModuleClass);
        EXPECT_EQ(module->getChannelCount(ChannelDirectionInput, ChannelKindAudio), 2);
        EXPECT_EQ(module->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 3);
        canvas::Body* box = program.bodyOf(name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(playPinsOf(*box).size(), 5u) << name;
    }
    EXPECT_TRUE(program.root()->hasLink(TrunelLink{"UID_3", 2, "UID_7", 0}));
    EXPECT_TRUE(program.root()->hasLink(TrunelLink{"UID_6", 0, "UID_3", 0}));
    EXPECT_TRUE(Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true));
    EXPECT_NE(program.findModule("Tone"), nullptr);
    const std::string without = program.scratchFolder("vst3-missing") + "/without.trunel";
    ASSERT_TRUE(program.saveAs(without));
    EXPECT_EQ(documentDifference(path, without), "");

    // The bundle back, the patch saved without it opens the plug-in again,
    // which runs: its calls go on (its own output is silence) and its
    // latency output carries the latency to the second box.
    openEmptyPatch(program);
    std::filesystem::create_directory_symlink(std::string(TRUNEL_VST3_TEST_BUNDLE_DIR) + "/Gain.vst3",
                                              program.home() + "/vst3/Gain.vst3");
    ASSERT_TRUE(program.openPatch(without)) << program.logText();
    auto* back = dynamic_cast<TrunelVST3*>(program.findModule("Gain A"));
    ASSERT_TRUE(back && back->isActive()) << program.logText();
    EXPECT_TRUE(program.root()->hasLink(TrunelLink{"UID_3", 2, "UID_7", 0}));
    const int64_t calls = bundleValue(back->getLibraryPath(), "calls");
    EXPECT_TRUE(program.waitUntil([&] { return bundleValue(back->getLibraryPath(), "calls") > calls + 100; }))
        << "the plug-in is not called";
    openEmptyPatch(program);
}

//   [Tone] -> [Recorder "Level"] -> [JACK "Out"]
TEST(ProgramVST3Play, OSCHalvesTheGainAndAPresetFileChosenThroughPresetNumberSetsALevelTheSavedPatchKeeps)
{
    Program& program = Program::get();
    // A preset of the plug-in in the user's folder: a quarter of the gain,
    // in the component's chunk ("GAIN" and the value) and the controller's.
    const double quarter = 0.25;
    unsigned char bytes[8];
    std::memcpy(bytes, &quarter, sizeof bytes);
    std::string valueHex;
    for (unsigned char byte : bytes)
    {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        valueHex += two;
    }
    std::string classText;
    for (char c : std::string(kModuleClass))
        if (c != '{' && c != '}' && c != '-')
            classText.push_back(c);
    const std::string script = std::string(TRUNEL_SOURCE_DIR) + "/tests/plugins/vst3/write_vstpreset.py";
    const std::string presets = program.home() + "/.vst3/presets/Test Vendor/Recorder";
    std::filesystem::create_directories(presets);
    const std::string command = "python3 '" + script + "' '" + presets + "/Quiet.vstpreset' " + classText +
                                " 4741494e" + valueHex + " " + valueHex;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    scanWithOnly(program, "Recorder", "Recorder");
    PlayBundleInFolder bundle(program, "Recorder");
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName));
    const std::string path = openToneThrough(program, "vst3-recorder.trunel", device, "997", "Level");
    ASSERT_FALSE(path.empty()) << program.logText();
    auto* module = dynamic_cast<TrunelVST3*>(program.findModule("Level"));
    ASSERT_TRUE(module && module->isActive()) << program.logText();
    Parameter* gain = playParameterNamed(*module, "Gain");
    ASSERT_NE(gain, nullptr);

    // The tone at the plug-in's gain of 1.
    const std::vector<float> tone = recordedSound(program);
    ASSERT_GE(tone.size(), size_t(4096 + 16384)) << "no sound at the JACK port\n" << program.logText();
    EXPECT_NEAR(measureFrequency(tone, 44100.0), 997.0, 2.0);
    const double full = 20.0 * std::log10(rms(tone, 4096, 16384));
    EXPECT_NEAR(full, kPlayToneLevel, 0.5);

    // Half the gain over OSC: 6 dB down.
    const std::string gainAddress = playAddressOf(program, "Level", "Gain");
    ASSERT_FALSE(gainAddress.empty()) << "no OSC address of Level's Gain";
    ASSERT_TRUE(program.sendOSC(gainAddress, {0.5f}));
    ASSERT_TRUE(program.waitUntil([&] { return std::fabs(playValueOf(*gain) - 0.5) < 1e-6; }, 3000))
        << playValueOf(*gain);
    program.pump(200);
    EXPECT_NEAR(recordedLevel(program) - full, 20.0 * std::log10(0.5), 0.1);

    // The preset file through "Preset Number": a quarter, 12 dB down.
    const std::string presetAddress = playAddressOf(program, "Level", "Preset Number");
    ASSERT_FALSE(presetAddress.empty()) << "no OSC address of Level's Preset Number";
    const size_t mark = program.logMark();
    ASSERT_TRUE(program.sendOSC(presetAddress, {"Quiet"}));
    EXPECT_TRUE(program.waitUntil([&] { return std::fabs(playValueOf(*gain) - 0.25) < 1e-6; }, 3000))
        << playValueOf(*gain) << "\n"
        << program.logSince(mark);
    program.pump(200);
    const double quiet = recordedLevel(program);
    EXPECT_NEAR(quiet - full, 20.0 * std::log10(0.25), 0.1);

    // The plug-in's state, with the preset's gain, saved with the patch
    // sets the same level when the patch opens again.
    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    program.pump(200);
    const std::string saved = playFileText(path);
    for (const char* key : {"VST3ComponentState", "VST3ComponentStateCheckSum", "VST3ComponentStateSize"})
        EXPECT_NE(saved.find(std::string("\"") + key + "\""), std::string::npos) << key << "\n" << saved;
    openEmptyPatch(program);
    ASSERT_TRUE(program.openPatch(path));
    module = nullptr;
    ASSERT_TRUE(program.waitUntil(
        [&] { return (module = dynamic_cast<TrunelVST3*>(program.findModule("Level"))) != nullptr; }));
    ASSERT_TRUE(module->isActive()) << program.logText();
    ASSERT_TRUE(program.waitUntil(
        [&] { return Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true); }, 10000));
    EXPECT_NEAR(recordedLevel(program), quiet, 0.1);
    openEmptyPatch(program);
    std::filesystem::remove_all(presets);
}

//   [Tone] -> [Recorder "Faulting"] -> [JACK "Out"]
TEST(ProgramVST3Play, AThrowInProcessPutsTheBoxInBypassWithOneLineWhileTheTonePlaysOn)
{
    Program& program = Program::get();
    scanWithOnly(program, "Recorder", "Recorder");
    PlayBundleInFolder bundle(program, "Recorder");
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName));
    ASSERT_FALSE(openToneThrough(program, "vst3-process-fault.trunel", device, "997", "Faulting").empty())
        << program.logText();
    auto* module = dynamic_cast<TrunelVST3*>(program.findModule("Faulting"));
    ASSERT_TRUE(module && module->isActive()) << program.logText();
    using FaultCall = void (*)(const char*, int);
    auto faultCall = playBundleFunction<FaultCall>(module->getLibraryPath(), "trunelTestFaultCall");
    using RecorderOf = RecorderShared* (*)();
    auto recorderOf = playBundleFunction<RecorderOf>(module->getLibraryPath(), "trunelTestRecorder");
    ASSERT_TRUE(faultCall && recorderOf);
    const std::atomic<int64_t>& blocks = recorderOf()->blocks;

    // Recording from before the fault to well after it.
    JackRecorder recorder(program.jackServerName(), 44100 * 3);
    ASSERT_TRUE(recorder.isActive());
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            const std::vector<std::string> outputs = recorder.foreignPorts(JackPortIsOutput);
            if (!outputs.empty() && !recorder.isFed())
                recorder.connect(outputs.front(), recorder.portName());
            return recorder.firstSound() < recorder.recorded() &&
                   recorder.recorded() >= recorder.firstSound() + 16384;
        },
        10000))
        << "no sound at the JACK port\n"
        << program.logText();
    const size_t mark = program.logMark();
    const size_t faultAt = recorder.recorded();
    faultCall("process", 2);
    const std::string line = "Faulting caused a exception in process and will be set to bypass!!";
    EXPECT_TRUE(
        program.waitUntil([&] { return program.logSince(mark).find(line) != std::string::npos; }, 3000))
        << program.logSince(mark);
    EXPECT_TRUE(program.waitUntil([&] { return module->getProcessingMode() == ProcessingModeBypass; }, 3000));
    const size_t bypassedAt = recorder.recorded();
    const int64_t blocksAtBypass = blocks.load();
    ASSERT_TRUE(program.waitUntil([&] { return recorder.recorded() >= bypassedAt + 16384; }, 10000));
    const size_t xruns = recorder.xruns();
    const std::vector<float> sound = recorder.take();
    EXPECT_TRUE(module->hasProcessFaulted());
    EXPECT_EQ(blocks.load(), blocksAtBypass) << "the faulted plug-in is still called";
    EXPECT_EQ(playOccurrences(program.logSince(mark), "will be set to bypass!!"), 1u)
        << program.logSince(mark);

    // The tone at its level before the fault and after it, and no silence
    // longer than a zero crossing but the blocks the server ran late.
    const size_t first = recorder.firstSound();
    ASSERT_GT(faultAt, first + 4096 + 8192);
    ASSERT_GE(sound.size(), bypassedAt + 16384);
    EXPECT_NEAR(20.0 * std::log10(rms(sound, faultAt - 8192, 8192)), kPlayToneLevel, 0.3);
    EXPECT_NEAR(20.0 * std::log10(rms(sound, bypassedAt + 4096, 8192)), kPlayToneLevel, 0.3);
    EXPECT_LE(playLongestSilence(sound, first), 1 + xruns * 256) << xruns << " late cycles";

    // "Mode" set to processing by the user: the plug-in is called again.
    faultCall("", 0);
    const std::string modeAddress = playAddressOf(program, "Faulting", "Mode");
    ASSERT_FALSE(modeAddress.empty()) << "no OSC address of Faulting's Mode";
    ASSERT_TRUE(program.sendOSC(modeAddress, {"Processing"}));
    EXPECT_TRUE(program.waitUntil([&] { return blocks.load() > blocksAtBypass + 20; }, 3000))
        << "no block reached the plug-in after \"Processing\"";
    EXPECT_FALSE(module->hasProcessFaulted());
    EXPECT_TRUE(Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true));
    EXPECT_TRUE(module->isActive());
    openEmptyPatch(program);
}

//   [Tone] -> [ThreadFault "Faulting"] -> [JACK "Out"]
TEST(ProgramVST3Play, AFaultInAThreadThePluginStartedStopsThatThreadAndBypassesTheBoxWhileTheTonePlaysOn)
{
    Program& program = Program::get();
    scanWithOnly(program, "ThreadFault", "ThreadFault");
    PlayBundleInFolder bundle(program, "ThreadFault");
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName));
    const std::string path = openToneThrough(program, "vst3-thread-fault.trunel", device, "997", "Faulting");
    ASSERT_FALSE(path.empty()) << program.logText();
    auto* module = dynamic_cast<TrunelVST3*>(program.findModule("Faulting"));
    ASSERT_TRUE(module && module->isActive()) << program.logText();
    using FaultInThread = void (*)();
    auto faultInThread =
        playBundleFunction<FaultInThread>(module->getLibraryPath(), "trunelTestFaultInThread");
    ASSERT_NE(faultInThread, nullptr);

    const size_t mark = program.logMark();
    faultInThread();
    const std::string line =
        "VST3: ThreadFault (Faulting) faulted (access violation) in a thread of its own; the thread is "
        "stopped and the plug-in bypassed";
    EXPECT_TRUE(
        program.waitUntil([&] { return program.logSince(mark).find(line) != std::string::npos; }, 3000))
        << program.logSince(mark);
    EXPECT_EQ(module->getProcessingMode(), ProcessingModeBypass);
    EXPECT_TRUE(module->hasProcessFaulted());
    // The thread stopped at its fault, never went past it.
    EXPECT_EQ(bundleValue(module->getLibraryPath(), "ownThread"), 1);
    EXPECT_TRUE(Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true));
    // Bypassed, the box lets the tone through at its level.
    EXPECT_NEAR(recordedLevel(program), kPlayToneLevel, 0.3);
    program.pump(300);
    EXPECT_EQ(playOccurrences(program.logSince(mark), "in a thread of its own"), 1u)
        << program.logSince(mark);

    const std::string saved = program.scratchFolder("vst3-thread-fault") + "/saved.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    EXPECT_NE(playFileText(saved).find("displayName=\"Faulting\""), std::string::npos);
    openEmptyPatch(program);
}

} // namespace
} // namespace zentor::test
