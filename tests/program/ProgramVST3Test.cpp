// VST 3 bundles put into the user's VST 3 folder are found by Edit > Scan
// plugins, probed in children, listed under "VST3", and not probed again
// while they stay as they are. A VST 3 low pass from the palette, cabled by
// mouse, holds the recorded tone down and keeps its value through its state
// in the saved patch; a double-click opens a VST 3 view in a window named
// after the module, and a view that throws closes its window while the
// patch plays on.

#include "PluginProgramRows.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "canvas/PatchWindow.h"
#include "canvas/Scene.h"
#include "engine/DeviceManager.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "gui/plugins/VST3GUI.h"
#include "gui/widgets/Choice.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "plugins/vst3/TrunelVST3.h"
#include "plugins/vst3/VST3Factory.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace zentor::test
{
namespace
{

TEST(ProgramVST3Plugins, ScannedBundlesAreInThePaletteAndAnUnchangedFolderIsNotProbedAgain)
{
    Program& program = Program::get();
    VST3Factory* factory = programVST3Factory();
    ASSERT_NE(factory, nullptr) << program.logText();
    const std::string folder = program.home() + "/vst3";
    for (const char* bundle : {"Effect", "Gain", "FactoryNullWrite"})
        std::filesystem::create_directory_symlink(std::string(TRUNEL_VST3_TEST_BUNDLE_DIR) + "/" + bundle +
                                                      ".vst3",
                                                  folder + "/" + bundle + ".vst3");
    const std::string faulty = folder + "/FactoryNullWrite.vst3/Contents/x86_64-linux/FactoryNullWrite.so";
    // An instrument: the scan tests' configurable library.
    const std::string synth = folder + "/Synth.vst3/Contents/x86_64-linux/Synth.so";
    std::filesystem::create_directories(std::filesystem::path(synth).parent_path());
    std::filesystem::copy_file(TRUNEL_VST3_SCAN_SUBJECT, synth);
    std::ofstream(synth + ".probe")
        << "vendor=Test Maker\nclass=54524E4C5633000000000000000000AA;Audio Module "
           "Class;Test Synth;Instrument|Synth;0\n";
    const int probesBefore = factory->getProbeCount();

    program.clearDialogs();
    ASSERT_TRUE(program.chooseMenu("Edit", "Scan plugins"));
    factory = programVST3Factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->getProbeCount() - probesBefore, 4);
    TrunelsTree* palette = program.window().getPalette();
    ASSERT_NE(palette, nullptr);
    const wxTreeItemId item = palette->findPath("VST3\tTest Vendor\tTest Effect");
    ASSERT_TRUE(item.IsOk()) << "the palette lists no VST3 > Test Vendor > Test Effect\n"
                             << program.logText();
    EXPECT_TRUE(program.waitUntil(
        [&] {
            return sawMessage(program,
                              {"3 VST3 plugin(s) found", "Unknown exception while querying " + faulty});
        },
        5000))
        << "no report box names " << faulty;

    EXPECT_TRUE(palette->findPath("VST3 Instruments\tTest Maker\tTest Synth").IsOk());

    // From the palette onto the canvas: a box of the class, its plug-in
    // loaded (two inputs, two outputs and the latency), saved by its id.
    const std::string classId = "{54524E4C-4D4F-4433-434F-4D5030303031}";
    const wxTreeItemId gain = palette->findPath("VST3\tTest Vendor\tGain");
    ASSERT_TRUE(gain.IsOk()) << "the palette lists no VST3 > Test Vendor > Gain";
    palette->getTree()->SelectItem(gain);
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, palette->getTree(), gain);
    palette->getTree()->GetEventHandler()->ProcessEvent(activated);
    ASSERT_TRUE(program.waitUntil([&] { return program.bodyOf("Gain_0") != nullptr; }, 5000))
        << "no box Gain_0";
    Trunel* module = program.findModule("Gain_0");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->getTypeId(), classId);
    EXPECT_TRUE(module->isActive());
    EXPECT_EQ(module->getChannelCount(0, 0), 2);
    EXPECT_EQ(module->getChannelCount(1, 0), 3);
    const std::string scratch = program.scratchFolder("vst3");
    const std::string saved = scratch + "/effect.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    EXPECT_NE(readFile(saved).find("type=\"" + classId + "\""), std::string::npos) << readFile(saved);

    // Nothing changed: an update probes nothing, nor does a factory made
    // over the same caches, as the next start makes it.
    const int probesAfterScan = factory->getProbeCount();
    ASSERT_TRUE(program.chooseMenu("Edit", "Update plugins and groups"));
    EXPECT_EQ(programVST3Factory()->getProbeCount(), probesAfterScan);
    VST3FactorySetup setup;
    setup.dataFolder = std::filesystem::path(factory->getRecordCachePath()).parent_path().string();
    setup.probeProgram = std::filesystem::path(TRUNEL_PROGRAM).parent_path().string() + "/trunel-vst3-probe";
    VST3Factory again(setup);
    EXPECT_EQ(again.getProbeCount(), 0);
    ASSERT_EQ(again.getEntries().count(classId), 1u);
    EXPECT_EQ(again.getEntries().at(classId).description.menuPath, "VST3\tTest Vendor\tGain");
    EXPECT_EQ(again.getFileList().count(faulty), 1u);

    // The saved patch opens with the box again.
    const std::string empty = scratch + "/empty.trunel";
    std::ofstream(empty) << patchDocument("Empty", {});
    ASSERT_TRUE(program.openPatch(empty));
    ASSERT_FALSE(program.openThroughOSC("vst3-effect.trunel", readFile(saved)).empty());
    ASSERT_TRUE(program.waitUntil([&] { return program.bodyOf("Gain_0") != nullptr; }, 5000))
        << "the saved patch has no box Gain_0";
    EXPECT_EQ(program.findModule("Gain_0")->getTypeId(), classId);

    EXPECT_TRUE(program.openPatch(empty));
}

//   [Constant pitch] -> [Oscillator "Tone"] -> [Biquad from the palette] -> [JACK device "Out"]
TEST(ProgramVST3Plugins, ABiquadFromThePaletteFiltersTheRecordedToneAndKeepsItsValueInTheSavedPatch)
{
    Program& program = Program::get();
    scanWithOnly(program, "Biquad", "Biquad");
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    ASSERT_FALSE(openToneThrough(program, "vst3-biquad.trunel", device, "5000", "").empty())
        << program.logText();

    // A double-click on the palette's entry, then cabled with the mouse.
    ASSERT_TRUE(program.addFromPalette(kModuleClass)) << "the palette has no entry of the class";
    TrunelVST3* module = nullptr;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            for (const auto& [id, child] : program.root()->getChildren())
                if (auto* found = dynamic_cast<TrunelVST3*>(child))
                    module = found;
            return module != nullptr && program.scene()->findConnector(module->getUID(), 0, 0) != nullptr;
        }))
        << "the double-click added no module";
    ASSERT_TRUE(module->isActive()) << program.logText();
    const std::string moduleId = module->getUID();
    const std::string moduleName = module->getName();
    program.pump(200);
    program.focus(program.patchWindow());
    for (const TrunelLink& link : {TrunelLink{"UID_6", 0, moduleId, 0}, TrunelLink{moduleId, 0, "UID_5", 0}})
        ASSERT_TRUE(program.cableByMouse(link))
            << "no cable from " << link.sourceId << " to " << link.destinationId;

    // The low pass holds the 5 kHz tone far below its own level.
    const double tone = 20.0 * std::log10(0.25 / std::sqrt(2.0));
    const double held = recordedLevel(program);
    ASSERT_FALSE(std::isnan(held)) << "no sound at the JACK port\n" << program.logText();
    EXPECT_LT(held, tone - 20.0) << "the tone at " << held << " dB";
    EXPECT_GT(held, tone - 60.0) << "the tone at " << held << " dB";
    EXPECT_FALSE(module->hasFaulted());

    // A value changed, saved, and the patch opened again.
    Parameter* gain = module->getParameter(1);
    ASSERT_NE(gain, nullptr);
    ASSERT_EQ(gain->getName(), "Gain");
    // As a control sets it: the value, then its update to the module.
    ASSERT_TRUE(module->setParameterDouble(gain, 0.8));
    module->fireParameterUpdate(gain, true);
    program.pump(200);
    EXPECT_NEAR(gain->toNormalized(), 0.8, 1e-6);
    const std::string path = program.scratchFolder("vst3") + "/biquad.trunel";
    ASSERT_TRUE(program.saveAs(path));
    openEmptyPatch(program);
    ASSERT_TRUE(program.openPatch(path));
    module = nullptr;
    ASSERT_TRUE(program.waitUntil(
        [&] { return (module = dynamic_cast<TrunelVST3*>(program.findModule(moduleName))) != nullptr; }))
        << "the saved patch has no " << moduleName;
    EXPECT_TRUE(module->isActive());
    ASSERT_NE(module->getParameter(1), nullptr);
    EXPECT_NEAR(module->getParameter(1)->toNormalized(), 0.8, 1e-6);
    EXPECT_TRUE(program.root()->hasLink(TrunelLink{"UID_6", 0, module->getUID(), 0}));
    EXPECT_LT(recordedLevel(program), tone - 20.0) << "the reopened module does not filter";
    openEmptyPatch(program);
}

// A view that throws once attached: its window goes, "Open UI" goes off,
// and the blocks go on reaching the plug-in.
TEST(ProgramVST3Plugins, AViewThatThrowsClosesItsWindowAndThePatchPlaysOn)
{
    Program& program = Program::get();
    scanWithOnly(program, "EditorFault-19", "EditorFault");
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName));
    ASSERT_FALSE(openToneThrough(program, "vst3-view-fault.trunel", device, "997", "Faulting view").empty())
        << program.logText();
    auto* module = dynamic_cast<TrunelVST3*>(program.findModule("Faulting view"));
    ASSERT_TRUE(module && module->isActive()) << program.logText();
    const std::string library = module->getLibraryPath();
    ASSERT_TRUE(program.waitUntil([&] { return bundleValue(library, "calls") > 0; }));

    // The editor bundle's view throws in attached.
    ScopedEnv fault("TRUNEL_VST3_TEST_VIEW_FAULT", "attached:2");
    const size_t mark = program.logMark();
    doubleClickBox(program, "Faulting view");
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            const std::string log = program.logSince(mark);
            return log.find("attached") != std::string::npos && log.find(" threw") != std::string::npos;
        },
        3000))
        << "no line about the fault\n"
        << program.logSince(mark);
    EXPECT_TRUE(program.waitUntil([&] { return module->getEditorWindow() == nullptr; }, 3000));
    program.pump(100);
    EXPECT_TRUE(module->hasViewFaulted());
    EXPECT_FALSE(module->hasFaulted());
    EXPECT_TRUE(module->isActive());
    EXPECT_FALSE(isOpenUI(*module));
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<VST3GUI*>(window), nullptr) << "a window is left";
    const int64_t calls = bundleValue(library, "calls");
    EXPECT_TRUE(program.waitUntil([&] { return bundleValue(library, "calls") > calls + 20; }, 3000))
        << "no block reached the plug-in after its view's fault";
    EXPECT_TRUE(Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true));
    openEmptyPatch(program);
}

// A double-click opens the view in a window named after the module, under
// the tool bars; closing it as a close box does turns "Open UI" off.
TEST(ProgramVST3Plugins, ADoubleClickOpensTheViewInAWindowNamedAfterTheModule)
{
    Program& program = Program::get();
    scanWithOnly(program, "Editor", "Editor");
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName));
    ASSERT_FALSE(openToneThrough(program, "vst3-editor.trunel", device, "997", "Blue view").empty())
        << program.logText();
    auto* module = dynamic_cast<TrunelVST3*>(program.findModule("Blue view"));
    ASSERT_TRUE(module && module->isActive()) << program.logText();

    doubleClickBox(program, "Blue view");
    VST3GUI* window = nullptr;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            window = dynamic_cast<VST3GUI*>(module->getGUI());
            return window && window->IsShown();
        }))
        << "no editor window after the double-click\n"
        << program.logText();
    program.pump(300);
    EXPECT_NE(window->GetTitle().ToStdString().find("Blue view"), std::string::npos)
        << window->GetTitle().ToStdString();
    EXPECT_TRUE(isOpenUI(*module));
    ASSERT_NE(window->modeChoice(), nullptr);
    EXPECT_TRUE(window->modeChoice()->IsShownOnScreen());
    // The view's child window, in its colour, fills the panel.
    const wxRect panel = window->viewPanel()->GetScreenRect();
    const wxImage screen = program.screen();
    const wxRect inside = panel.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
    ASSERT_FALSE(inside.IsEmpty());
    size_t blue = 0;
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y)
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x)
            blue +=
                screen.GetRed(x, y) == 0x33 && screen.GetGreen(x, y) == 0x66 && screen.GetBlue(x, y) == 0xCC;
    EXPECT_GT(blue, size_t(inside.GetWidth()) * size_t(inside.GetHeight()) * 9 / 10)
        << "the view's colour covers " << blue << " of " << inside.GetWidth() << " x " << inside.GetHeight();

    window->Close();
    ASSERT_TRUE(program.waitUntil([&] { return module->getEditorWindow() == nullptr; }, 3000));
    program.pump(100);
    EXPECT_FALSE(isOpenUI(*module));
    EXPECT_EQ(module->getGUI(), nullptr);
    EXPECT_FALSE(module->hasViewFaulted());
    openEmptyPatch(program);
}

} // namespace
} // namespace zentor::test
