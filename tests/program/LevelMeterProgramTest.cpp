// The level meter's editor in the running program: a double-click opens its
// panel, and each channel's bar lights as high as the tone it measures (the
// bar's scale is the cube root of the level), following a change of level.
//
//   [Constant "Pitch"] (-350, 0) ---> [Oscillator "Voice"] (-150, 0) -> [Level Meter "Meter"] (50, 0)
//   [Constant "Loudness"] (-350, 150) -> amplitude                           in 1 -> out 1
//   [Meter] out 1 -> [JACK device] (250, 0)

#include "ProgramHarness.h"

#include "canvas/Body.h"
#include "canvas/PatchWindow.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/LevelMeterPanel.h"
#include "gui/widgets/PeakMeter.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <wx/imaggif.h>
#include <wx/uiaction.h>

#include <cmath>

namespace zentor::test
{
namespace
{

std::string meterPatch(const std::string& device)
{
    return patchDocument(
        "Metered",
        {moduleElement("UID_2", "com.zentor.Constant", "Pitch", -350, 0, parameterElement(1, "440")),
         moduleElement("UID_3", "com.zentor.Constant", "Loudness", -350, 150, parameterElement(1, "0.125")),
         moduleElement("UID_4", "com.zentor.Oscillator", "Voice", -150, 0),
         moduleElement("UID_6", "com.zentor.AudioLevelMeter", "Meter", 50, 0),
         moduleElement("UID_5", device, "Out", 250, 0), linkElement("UID_2", 0, "UID_4", 0),
         linkElement("UID_3", 0, "UID_4", 1), linkElement("UID_4", 0, "UID_6", 0),
         linkElement("UID_6", 0, "UID_5", 0)});
}

AudioLevelMeterGUI* panelOf(Trunel* module)
{
    auto* editor = module ? dynamic_cast<GUIContainer*>(module->getGUI()) : nullptr;
    return editor ? dynamic_cast<AudioLevelMeterGUI*>(editor->getPanel()) : nullptr;
}

// The lit rows of the bar on the screen: the rows from the top of the
// first one that shows the lit picture to the bar's bottom, counting only
// rows where the two pictures differ.
int litRowsOnScreen(const wxImage& screen, PeakMeter& meter, const wxImage& lit, const wxImage& dark)
{
    const wxPoint origin = meter.GetScreenPosition();
    const int x = lit.GetWidth() / 2;
    auto same = [](const wxImage& a, int ax, int ay, const wxImage& b, int bx, int by)
    {
        return a.GetRed(ax, ay) == b.GetRed(bx, by) && a.GetGreen(ax, ay) == b.GetGreen(bx, by) &&
               a.GetBlue(ax, ay) == b.GetBlue(bx, by);
    };
    for (int row = 0; row < lit.GetHeight(); ++row)
    {
        if (same(lit, x, row, dark, x, row))
            continue;
        if (same(screen, origin.x + x, origin.y + row, lit, x, row))
            return lit.GetHeight() - row;
    }
    return 0;
}

TEST(ProgramLevelMeter, TheBarsLightAsHighAsTheToneAndFollowItsLevel)
{
    Program& program = Program::get();
    std::string device, name;
    ASSERT_TRUE(program.jackDevice(device, name)) << "the program lists no JACK device";
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(program.openThroughOSC("level-meter.trunel", meterPatch(device)).empty())
        << program.logText();
    program.pump(300);
    Trunel* meterModule = program.findModule("Meter");
    Trunel* loudness = program.findModule("Loudness");
    ASSERT_NE(meterModule, nullptr);
    ASSERT_NE(loudness, nullptr);

    for (int attempt = 0; attempt < 3 && !panelOf(meterModule); ++attempt)
    {
        program.focus(program.patchWindow());
        program.moveMouse(program.screenPointOf(*program.bodyOf("Meter")));
        wxUIActionSimulator().MouseDblClick();
        program.waitUntil([&] { return panelOf(meterModule) && panelOf(meterModule)->IsShownOnScreen(); },
                          3000);
    }
    AudioLevelMeterGUI* panel = panelOf(meterModule);
    ASSERT_NE(panel, nullptr) << "no level meter panel after the double-click";
    ASSERT_EQ(panel->getRows().size(), 2u);
    PeakMeter& bar = *panel->getRows()[0].meter;
    ASSERT_TRUE(bar.isOk()) << "the bar's pictures did not load";

    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler());
    std::string litPath, darkPath;
    imagePath("peakOn.gif", litPath);
    imagePath("peakOff.gif", darkPath);
    const wxImage lit(wxString::FromUTF8(litPath), wxBITMAP_TYPE_GIF);
    const wxImage dark(wxString::FromUTF8(darkPath), wxBITMAP_TYPE_GIF);
    ASSERT_TRUE(lit.IsOk() && dark.IsOk());
    const int height = lit.GetHeight();

    // Rising levels: the bar follows at once, where a fall would decay.
    for (const double amplitude : {0.125, 0.512})
    {
        SCOPED_TRACE(amplitude);
        Parameter* value = loudness->getParameter(1);
        ASSERT_NE(value, nullptr);
        value->setValue(amplitude);
        loudness->fireParameterUpdate(value, true);
        const int expected = int(std::lround(height * std::cbrt(amplitude)));
        int shown = -1;
        EXPECT_TRUE(program.waitUntil(
            [&]
            {
                program.pump(50);
                shown = litRowsOnScreen(program.screen(), bar, lit, dark);
                return std::abs(shown - expected) <= 2;
            },
            5000))
            << "the bar shows " << shown << " lit rows of " << height << ", not " << expected;
        // The second channel hears nothing and stays dark.
        EXPECT_EQ(litRowsOnScreen(program.screen(), *panel->getRows()[1].meter, lit, dark), 0);
        EXPECT_EQ(panel->levelText(1), "-oo");
    }
    EXPECT_EQ(panel->nameText(0), "Channel 1");
    EXPECT_NE(panel->levelText(0), "-oo");

    meterModule->closeGUI();
    program.pump(100);
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

} // namespace
} // namespace zentor::test
