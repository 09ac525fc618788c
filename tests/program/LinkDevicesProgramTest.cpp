// The program with the test link library in the user's folder from its
// start (the harness puts it there when this suite runs alone): its device
// "Synth A", and not the program's own, is offered in Tools > "ReWire
// Devices Config" (which shows and hides its window), whose outputs stay
// within the device's 4, and in the palette, from which a double-click adds
// it; cabled by mouse to the JACK device, its tone reaches the test's
// recorder, and the patch saved and opened again finds the device again.
//
//   [Synth A] --out 1--> [JACK device "Out"]

#include "ProgramHarness.h"

#include "../audio/DummyJackServer.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "canvas/Body.h"
#include "canvas/PatchWindow.h"
#include "canvas/Scene.h"
#include "devices/ReWireDevice.h"
#include "engine/DeviceManager.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "gui/dialogs/ReWireDevicesConfigGUI.h"
#include "gui/widgets/TextBox.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/ChannelEntry.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include <cmath>
#include <fstream>

namespace zentor::test
{
namespace
{

constexpr double kRate = 44100.0;
// The test library's tone on the device's first channel.
constexpr double kPitch = 441.0;

class ProgramLinkDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!program.hasLinkLibrary())
            GTEST_SKIP() << "runs alone: --gtest_filter=" << Program::linkLibrarySuite << ".*";
        program.dropPendingAnswers();
    }

    Program& program = Program::get();
};

TEST_F(ProgramLinkDevices, TheDevicesWindowListsTheDeviceAloneAndHoldsItsOutputsToItsOwnCount)
{
    ASSERT_TRUE(program.chooseMenu("Tools", "ReWire Devices Config")) << "the item is disabled";
    ReWireDevicesConfigGUI* window = program.window().getReWireDevicesWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(program.waitUntil([&] { return window->IsShownOnScreen(); }));
    program.pump(200);
    wxListCtrl* list = window->getList();
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0), "Synth A");
    EXPECT_FALSE(window->getAudioBox()->IsEnabled());

    // The row clicked, 100 typed over its outputs, "Apply" clicked.
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(0, row));
    program.focus(window);
    program.click(list->ClientToScreen(wxPoint(row.GetLeft() + 10, row.GetTop() + row.GetHeight() / 2)));
    ASSERT_TRUE(program.waitUntil([&] { return window->getAudioBox()->IsEnabled(); }))
        << "the click did not select the row";
    EXPECT_EQ(window->getAudioBox()->GetValue(), "4");
    program.typeInto(window->getAudioBox(), "100");
    ASSERT_TRUE(program.waitUntil([&] { return window->getAudioBox()->GetValue() == "100"; }))
        << window->getAudioBox()->GetValue();
    wxWindow* apply = window->FindWindow(ReWireDevicesConfigGUI::applyId);
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(window->GetScreenRect().Contains(apply->GetScreenRect())) << "Apply lies outside the window";
    program.click(centreOf(apply));
    EXPECT_TRUE(program.waitUntil([&] { return window->getAudioBox()->GetValue() == "4"; }))
        << window->getAudioBox()->GetValue();
    int32_t stored = -1;
    EXPECT_TRUE(Prefs::readInt("ReWireDevices.Synth A.AudioChannels", &stored));
    EXPECT_EQ(stored, 4);
    EXPECT_FALSE(Prefs::readInt("ReWireDevices.Zentor Trunel Device.AudioChannels", &stored));

    // The close box hides it.
    window->Close();
    EXPECT_TRUE(program.waitUntil([&] { return !window->IsShown(); }));

    // The menu item toggles it: shown, then hidden again.
    ASSERT_TRUE(program.chooseMenu("Tools", "ReWire Devices Config"));
    EXPECT_TRUE(program.waitUntil([&] { return window->IsShownOnScreen(); })) << "the item did not show it";
    ASSERT_TRUE(program.chooseMenu("Tools", "ReWire Devices Config"));
    EXPECT_TRUE(program.waitUntil([&] { return !window->IsShown(); })) << "the item did not hide it";
}

TEST_F(ProgramLinkDevices, TheDeviceAddedFromThePaletteAndCabledByMousePlaysThroughJackAndIsFoundAgain)
{
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(
        program
            .openThroughOSC("link-device.trunel",
                            patchDocument("Linked", {moduleElement("UID_5", device, "Out", 250, 200)}))
            .empty())
        << program.logText();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);

    // The palette offers the device alone, under "ReWire Devices".
    TrunelsTree* palette = program.window().getPalette();
    ASSERT_NE(palette, nullptr);
    wxTreeCtrl* tree = palette->getTree();
    const wxTreeItemId branch = palette->findPath("ReWire Devices");
    ASSERT_TRUE(branch.IsOk()) << "no ReWire Devices in the palette";
    EXPECT_EQ(tree->GetChildrenCount(branch, true), 1u);
    const wxTreeItemId item = palette->findPath("ReWire Devices\tSynth A");
    ASSERT_TRUE(item.IsOk());
    EXPECT_FALSE(palette->findPath("ReWire Devices\tZentor Trunel Device").IsOk());

    // A double-click on its entry adds it.
    ASSERT_TRUE(program.addFromPalette("Synth A"));
    ASSERT_TRUE(program.waitUntil([&] { return program.findModule("Synth A") != nullptr; }))
        << "the double-click added nothing\n"
        << program.logText();
    Trunel* synth = program.findModule("Synth A");
    ASSERT_NE(dynamic_cast<ReWireDevice*>(synth), nullptr);
    const std::string synthId = synth->getUID();
    ASSERT_TRUE(program.waitUntil([&] { return program.bodyOf("Synth A") != nullptr; }));
    program.pump(200);

    // Its first output dragged onto the device's first input.
    program.focus(program.patchWindow());
    const TrunelLink link{synthId, 0, "UID_5", 0};
    ASSERT_TRUE(program.cableByMouse(link)) << "the drag made no cable";

    // The device's tone at the program's JACK port, heard by a recorder of
    // the test's own.
    auto tonePlays = [&]
    {
        JackRecorder recorder(program.jackServerName(), size_t(kRate) * 8);
        if (!recorder.isActive() || !program.waitUntil(
                                        [&]
                                        {
                                            const std::vector<std::string> outputs =
                                                recorder.foreignPorts(JackPortIsOutput);
                                            if (!outputs.empty() && !recorder.isFed())
                                                recorder.connect(outputs.front(), recorder.portName());
                                            return recorder.firstSound() < recorder.recorded() &&
                                                   recorder.recorded() >= recorder.firstSound() + 20000;
                                        },
                                        10000))
            return false;
        const std::vector<float> samples = recorder.take();
        const size_t from = recorder.firstSound() + 2048;
        const Spectrum spectrum = analyse(samples, from, 16384, kRate);
        EXPECT_NEAR(rms(samples, from, 16384), 0.5 / std::sqrt(2.0), 0.02);
        return decibels(spectrum.powerNear(kPitch, 4), spectrum.powerAwayFrom({kPitch}, 4)) > 20.0;
    };
    EXPECT_TRUE(tonePlays()) << "no 441 Hz tone at the JACK port";

    // Saved and opened again: the device is found again, still cabled.
    const std::string path = program.scratchFolder("link-device") + "/linked.trunel";
    ASSERT_TRUE(program.saveAs(path));
    std::ifstream in(path);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("type=\"Synth A\""), std::string::npos) << saved;
    ASSERT_TRUE(program.openThroughOSC("empty.trunel", patchDocument("Empty", {})).size() > 0);
    ASSERT_EQ(program.findModule("Synth A"), nullptr);
    ASSERT_TRUE(program.openPatch(path));
    ASSERT_TRUE(program.waitUntil([&] { return dynamic_cast<ReWireDevice*>(program.findModule("Synth A")); }))
        << program.logText();
    EXPECT_TRUE(program.root()->hasLink(link));
    EXPECT_TRUE(tonePlays()) << "no tone after opening again";
}

} // namespace
} // namespace zentor::test
