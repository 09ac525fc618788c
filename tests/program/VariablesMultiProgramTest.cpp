// The bank of variables in the running program: a double-click opens its
// canvas, a drag over one value's column sets it, the line moves on screen,
// the module sends the value and File > Save keeps it.
//
//   [VariablesMulti 08 "Bank"] (0, 0)

#include "ProgramHarness.h"

#include "canvas/Body.h"
#include "canvas/PatchWindow.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/VariablesMultiPanel.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/values/VariablesMulti.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zentor::test
{
namespace
{

std::string bankFileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the pixel of the screen image is the canvas's black pen.
bool penAt(const wxImage& screen, const wxPoint& at)
{
    return screen.GetRed(at.x, at.y) == 0 && screen.GetGreen(at.x, at.y) == 0 &&
           screen.GetBlue(at.x, at.y) == 0;
}

TEST(ProgramVariablesMulti, ADragOnTheCanvasSetsTheValueDrawsItAndSavesIt)
{
    Program& program = Program::get();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    const std::string path = program.openThroughOSC(
        "variables-bank.trunel",
        patchDocument("Bank", {moduleElement("UID_2", "com.zentor.VariablesMulti_8", "Bank", 0, 0)}));
    ASSERT_FALSE(path.empty()) << program.logText();
    program.pump(300);
    auto* bank = dynamic_cast<VariablesMulti*>(program.findModule("Bank"));
    ASSERT_NE(bank, nullptr);

    VariablesMultiGUI* panel = nullptr;
    for (int attempt = 0; attempt < 3 && !panel; ++attempt)
    {
        program.focus(program.patchWindow());
        program.moveMouse(program.screenPointOf(*program.bodyOf("Bank")));
        wxUIActionSimulator().MouseDblClick();
        program.waitUntil(
            [&]
            {
                auto* editor = dynamic_cast<GUIContainer*>(bank->getGUI());
                panel = editor ? dynamic_cast<VariablesMultiGUI*>(editor->getPanel()) : nullptr;
                return panel && panel->IsShownOnScreen();
            },
            3000);
    }
    ASSERT_NE(panel, nullptr) << "the bank's editor holds no canvas";
    program.pump(300);
    VariablesMultiCanvas& canvas = *panel->canvas();
    const wxRect box = canvas.GetScreenRect();
    const int height = canvas.GetClientSize().GetHeight();
    ASSERT_GT(height, 100);
    ASSERT_GT(canvas.GetClientSize().GetWidth(), 200) << "the editor shows too few columns";

    // Value 2's column (x 80 to 99) dragged to a quarter of the height.
    const wxPoint origin = canvas.GetScreenPosition();
    const int quarter = height / 4;
    program.moveMouse(origin + wxPoint(90, height / 2));
    wxUIActionSimulator input;
    input.MouseDown();
    program.pump(50);
    for (int step = 1; step <= 5; ++step)
    {
        input.MouseMove(origin + wxPoint(90, height / 2 - step * (height / 2 - quarter) / 5));
        program.pump(30);
    }
    input.MouseUp();
    program.pump(100);
    const double expected = double(height - quarter) / height;
    EXPECT_NEAR(bank->getValue(2), expected, 1e-9) << "the module sends another value";
    // The drag's text, or the idle refresh's with the display text after it.
    const std::string status = dynamic_cast<GUIContainer*>(bank->getGUI())->statusText().utf8_string();
    EXPECT_EQ(status.rfind("Value 2 : " + std::to_string(expected).substr(0, 4), 0), 0u) << status;

    // The line on screen: value 2's pen at its new height, none beside it.
    const int lineY = canvas.model().lineY(2, height);
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            const wxImage screen = program.screen();
            return penAt(screen, origin + wxPoint(85, lineY)) && penAt(screen, origin + wxPoint(95, lineY));
        },
        3000))
        << "no line drawn at y " << lineY << " of " << box.GetHeight();
    EXPECT_FALSE(penAt(program.screen(), origin + wxPoint(125, lineY)));

    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    const auto saved = [&]
    {
        const std::string file = bankFileText(path);
        const size_t at = file.find("<Parameter id=\"2\"", file.find("<Trunel id=\"UID_2\""));
        if (at == std::string::npos)
            return false;
        const size_t open = file.find('>', at) + 1;
        double value = -1.0;
        std::istringstream(file.substr(open, 32)) >> value;
        return std::abs(value - expected) < 1e-4;
    };
    EXPECT_TRUE(program.waitUntil(saved, 10000)) << bankFileText(path);
    bank->closeGUI();
    program.pump(100);
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

} // namespace
} // namespace zentor::test
