// The mixer, transport and XY panels in the running program, as a user
// reaches them: a double-click opens each module's own panel; the mixer's
// meter lights while the tone plays, its fader and Mute are heard, a strip
// takes a name; the transport takes a tempo, plays and stops; a click places
// the XY cross; Ctrl+S saves it all and the reopened panels show it.
//
//   [Constant "Pitch"] (-350, 0) ---> [Oscillator "Voice"] (-150, 0) -> [StereoMixer4 "Desk"] (50, 0)
//   [Constant "Loudness"] (-350, 150) -> amplitude                          strip 1 left
//   [Desk] left out -> [JACK device] (250, 0)
//   [SyncTransport "Clock"] (50, 200)
// and an XY the test adds from the palette.

#include "ProgramHarness.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"

#include "../audio/DummyJackServer.h"
#include "canvas/Body.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/control/MixerPanel.h"
#include "gui/panels/control/TransportPanel.h"
#include "gui/panels/control/XYPanel.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/TextBox.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/mixers/StripMixers.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/slider.h>
#include <wx/uiaction.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace zentor::test
{
namespace
{

constexpr double kDeskRate = 44100.0;

std::string deskPatch(const std::string& device)
{
    return patchDocument(
        "Desk",
        {moduleElement("UID_2", "com.zentor.Constant", "Pitch", -350, 0, parameterElement(1, "440")),
         moduleElement("UID_3", "com.zentor.Constant", "Loudness", -350, 150, parameterElement(1, "0.25")),
         moduleElement("UID_4", "com.zentor.Oscillator", "Voice", -150, 0),
         moduleElement("UID_6", "com.zentor.StereoMixer4", "Desk", 50, 0),
         moduleElement("UID_5", device, "Out", 250, 0),
         moduleElement("UID_7", "com.zentor.SyncTransport", "Clock", 50, 200),
         linkElement("UID_2", 0, "UID_4", 0), linkElement("UID_3", 0, "UID_4", 1),
         linkElement("UID_4", 0, "UID_6", 0), linkElement("UID_6", 0, "UID_5", 0)});
}

template <typename Panel> Panel* deskPanelOf(Trunel* module)
{
    auto* editor = module ? dynamic_cast<GUIContainer*>(module->getGUI()) : nullptr;
    return editor ? dynamic_cast<Panel*>(editor->getPanel()) : nullptr;
}

wxPoint centreOf(wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    return wxPoint(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
}

std::string deskFileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProgramDesk : public ::testing::Test
{
public:
    void SetUp() override
    {
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        std::string name;
        if (!program.jackDevice(device, name))
            device = "AudioDuplex_0";
        path = program.openThroughOSC("desk.trunel", deskPatch(device));
        ASSERT_FALSE(path.empty()) << program.logText();
        program.pump(300);
        program.clearDialogs();
    }
    void TearDown() override
    {
        closeEditors();
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }
    void closeEditors()
    {
        for (const char* id : {"UID_6", "UID_7"})
            if (Trunel* found = module(id))
                found->closeGUI();
        if (Trunel* found = xy())
            found->closeGUI();
        program.pump(100);
    }

    Trunel* module(const char* id) { return program.root() ? program.root()->findTrunel(id) : nullptr; }
    // The patch's XY module, null when none.
    Trunel* xy()
    {
        if (!program.root())
            return nullptr;
        for (const auto& child : program.root()->getChildren())
            if (child.second && child.second->getTypeId() == "com.zentor.XY")
                return child.second;
        return nullptr;
    }

    template <typename Panel> Panel* openEditor(const std::string& name, const char* id)
    {
        return openEditorOf<Panel>(name, [this, id] { return module(id); });
    }
    template <typename Panel>
    Panel* openEditorOf(const std::string& name, const std::function<Trunel*()>& module)
    {
        program.waitUntil([&] { return program.bodyOf(name) != nullptr; });
        // A double-click that reaches the canvas while it takes the focus
        // back from another window may count as a single click: once more.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            canvas::Body* body = program.bodyOf(name);
            if (!body)
                return nullptr;
            program.focus(program.patchWindow());
            program.moveMouse(program.screenPointOf(*body));
            wxUIActionSimulator input;
            input.MouseDblClick();
            if (program.waitUntil(
                    [&]
                    {
                        Panel* panel = deskPanelOf<Panel>(module());
                        return panel && panel->IsShownOnScreen();
                    },
                    3000))
                break;
        }
        program.pump(200);
        return deskPanelOf<Panel>(module());
    }
    std::string status(const char* id) { return status(module(id)); }
    std::string status(Trunel* from)
    {
        auto* editor = from ? dynamic_cast<GUIContainer*>(from->getGUI()) : nullptr;
        return editor ? editor->statusText().utf8_string() : std::string();
    }
    // The level of what the program plays over a third of a second from a
    // quarter of a second on; -1 when nothing was recorded.
    double heard()
    {
        const char* server = getenv("JACK_DEFAULT_SERVER");
        if (!server)
            return -1.0;
        JackRecorder recorder(server, size_t(kDeskRate) * 2);
        const std::vector<std::string> outputs = recorder.foreignPorts(JackPortIsOutput);
        if (!recorder.isActive() || outputs.empty() ||
            !recorder.connect(outputs.front(), recorder.portName()))
            return -1.0;
        const size_t from = size_t(kDeskRate / 4);
        const size_t enough = from + size_t(kDeskRate / 3);
        program.waitUntil([&] { return recorder.recorded() >= enough; }, 20000);
        const std::vector<float> all = recorder.take();
        if (all.size() < enough)
            return -1.0;
        return rms(all, from, enough);
    }
    // A press on the fader dragged past its lower or upper end.
    void dragFader(wxSlider* fader, bool down)
    {
        const wxRect rect = fader->GetScreenRect();
        wxUIActionSimulator input;
        program.moveMouse(centreOf(fader));
        input.MouseDown();
        program.pump(100);
        program.moveMouse(
            wxPoint(rect.GetLeft() + rect.GetWidth() / 2, down ? rect.GetBottom() + 40 : rect.GetTop() - 40));
        program.pump(100);
        input.MouseUp();
        program.pump(200);
    }
    double number(Trunel* from, int32_t id)
    {
        double value = 0.0;
        from->getParameter(id)->getValue(value);
        return value;
    }
    bool flag(Trunel* from, int32_t id)
    {
        bool value = false;
        from->getParameter(id)->getValue(value);
        return value;
    }

    Program& program = Program::get();
    std::string device;
    std::string path;
};

TEST_F(ProgramDesk, TheMixerTransportAndPadPanelsAreHeardSavedAndShownAgain)
{
    // The mixer: its meter lights, the fader and Mute are heard.
    auto* desk = openEditor<MixerGUI>("Desk", "UID_6");
    ASSERT_NE(desk, nullptr) << "no mixer panel after the double-click";
    EXPECT_TRUE(program.waitUntil([&] { return desk->peakLabel(0)->GetLabel() != "-oo"; }, 10000))
        << "the meter stays dark";
    EXPECT_GT(heard(), 0.05) << "no tone through strip 1";
    auto* fader = dynamic_cast<wxSlider*>(desk->control(3));
    ASSERT_NE(fader, nullptr);
    dragFader(fader, true);
    EXPECT_EQ(fader->GetValue(), 255);
    EXPECT_EQ(status("UID_6"), "Volume Channel 1: -oo dB");
    EXPECT_LT(heard(), 0.001) << "the fader at the bottom still sounds";
    dragFader(fader, false);
    EXPECT_EQ(fader->GetValue(), 0);
    EXPECT_GT(heard(), 0.05);
    auto* mute = dynamic_cast<CheckBox*>(desk->control(1));
    ASSERT_NE(mute, nullptr);
    program.click(centreOf(mute));
    ASSERT_TRUE(program.waitUntil([&] { return flag(module("UID_6"), 1); })) << "Mute not taken";
    EXPECT_LT(heard(), 0.001) << "muted, still sounds";
    program.answerText("Drums");
    program.moveMouse(centreOf(desk->nameLabel(1)));
    wxUIActionSimulator input;
    input.MouseDblClick();
    ASSERT_TRUE(program.waitUntil([&] { return desk->nameLabel(1)->GetLabel() == "Drums"; }))
        << "the strip kept " << desk->nameLabel(1)->GetLabel();

    // The transport: a tempo, Play moves the position, Stop goes back to In.
    auto* clock = openEditor<SyncTransportGUI>("Clock", "UID_7");
    ASSERT_NE(clock, nullptr) << "no transport panel";
    program.typeInto(clock->tempoField(), "140");
    input.Char(WXK_RETURN);
    ASSERT_TRUE(program.waitUntil([&] { return number(module("UID_7"), 6) == 140.0; }))
        << "the tempo field holds " << clock->tempoField()->GetValue();
    const wxString stopped = clock->positionLabel()->GetLabel();
    program.click(centreOf(clock->button(SyncTransportGUI::Play)));
    EXPECT_TRUE(program.waitUntil([&] { return clock->positionLabel()->GetLabel() != stopped; }, 5000))
        << "the position stays at " << stopped;
    const wxString first = clock->positionLabel()->GetLabel();
    EXPECT_TRUE(program.waitUntil([&] { return clock->positionLabel()->GetLabel() != first; }, 5000));
    program.click(centreOf(clock->button(SyncTransportGUI::Stop)));
    EXPECT_TRUE(program.waitUntil([&] { return clock->positionLabel()->GetLabel() == "1.01.000"; }, 5000))
        << "stopped at " << clock->positionLabel()->GetLabel();
    EXPECT_EQ(status("UID_7"), "Stopped");

    // The editors closed, so that none lies over the new box.
    closeEditors();
    // An XY from the palette (what a double-click on its entry sends), and
    // a click on its pad away from the cross.
    TrunelsTree* palette = program.window().getPalette();
    ASSERT_NE(palette, nullptr);
    const wxTreeItemId item = palette->findPath("Misc\tXY");
    ASSERT_TRUE(item.IsOk()) << "the palette lists no Misc > XY";
    palette->getTree()->SelectItem(item);
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, palette->getTree(), item);
    palette->getTree()->GetEventHandler()->ProcessEvent(activated);
    ASSERT_TRUE(program.waitUntil([&] { return xy() && program.bodyOf(xy()->getName()); })) << "no XY box";
    auto* pad = openEditorOf<XYGUI>(xy()->getName(), [this] { return xy(); });
    ASSERT_NE(pad, nullptr) << "no XY panel";
    program.click(pad->pad()->ClientToScreen(wxPoint(125, 50)));
    EXPECT_TRUE(program.waitUntil([&] { return std::abs(number(xy(), 1) - 0.2) < 1e-6; }))
        << "Y is " << number(xy(), 1);
    EXPECT_NEAR(number(xy(), 0), 0.5, 1e-6);
    EXPECT_TRUE(program.waitUntil([&] { return status(xy()) == " X: 0.500 Y: 0.200"; })) << status(xy());

    // Saved with Ctrl+S, reopened: the panels show it all.
    closeEditors();
    program.pressKey('S', wxMOD_CONTROL);
    program.pump(300);
    const std::string saved = deskFileText(path);
    EXPECT_NE(saved.find("StripName1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Drums"), std::string::npos);
    ASSERT_FALSE(program.openThroughOSC("desk-reopened.trunel", saved).empty());
    program.pump(300);
    EXPECT_TRUE(flag(module("UID_6"), 1)) << "strip 1 not muted after the reopen";
    EXPECT_DOUBLE_EQ(number(module("UID_7"), 6), 140.0);
    ASSERT_NE(xy(), nullptr) << "the saved patch holds no XY";
    EXPECT_NEAR(number(xy(), 0), 0.5, 1e-6);
    EXPECT_NEAR(number(xy(), 1), 0.2, 1e-6);
    desk = openEditor<MixerGUI>("Desk", "UID_6");
    ASSERT_NE(desk, nullptr);
    EXPECT_TRUE(dynamic_cast<CheckBox*>(desk->control(1))->GetValue());
    EXPECT_EQ(desk->nameLabel(1)->GetLabel(), "Drums");
    clock = openEditor<SyncTransportGUI>("Clock", "UID_7");
    ASSERT_NE(clock, nullptr);
    std::string tempo;
    module("UID_7")->getParameter(6)->getValue(tempo);
    EXPECT_EQ(clock->tempoField()->GetValue().rfind("140", 0), 0u) << clock->tempoField()->GetValue();
    pad = openEditorOf<XYGUI>(xy()->getName(), [this] { return xy(); });
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->pad()->getCrossX(), 125);
    EXPECT_EQ(pad->pad()->getCrossY(), 50);
}

} // namespace
} // namespace zentor::test
