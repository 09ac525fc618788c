// The largest generic editor in the running program: "RPN To Params" has a
// control for each of its 16385 parameters, far beyond the toolkit's window
// ids; the last one, "Values are 7bit", scrolled to and clicked, sets its
// parameter; the window's close box closes the editor. (Opening it takes
// over a minute under the sanitizers; the generic panel benchmark measures
// the close.)
//
//   [RPN To Params "Numbers"] (0, 0)

#include "ProgramHarness.h"

#include "canvas/Body.h"
#include "canvas/PatchWindow.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/GenericPanel.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <wx/scrolwin.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>

namespace zentor::test
{
namespace
{

constexpr int32_t kNumberParameters = 16384;
constexpr int32_t kSevenBitSwitch = 16384;

GUIGeneric* rowsOf(Trunel& module)
{
    auto* editor = dynamic_cast<GUIContainer*>(module.getGUI());
    return editor ? dynamic_cast<GUIGeneric*>(editor->getPanel()) : nullptr;
}

TEST(ProgramLargeEditor, EveryParameterOfRPNToParamsHasAControlAndTheLastOneSetsItsParameter)
{
    Program& program = Program::get();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(
        program
            .openThroughOSC("rpn-editor.trunel",
                            patchDocument("Numbers", {moduleElement("UID_2", "com.zentor.MIDIRPNToParams",
                                                                    "Numbers", 0, 0)}))
            .empty())
        << program.logText();
    program.pump(300);
    Trunel* numbers = program.findModule("Numbers");
    ASSERT_NE(numbers, nullptr);
    const size_t mark = program.logMark();

    program.focus(program.patchWindow());
    program.moveMouse(program.screenPointOf(*program.bodyOf("Numbers")));
    wxUIActionSimulator().MouseDblClick();
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            GUIGeneric* rows = rowsOf(*numbers);
            return rows && rows->IsShownOnScreen();
        },
        300000))
        << "the editor did not open";
    program.pump(300);
    GUIGeneric& rows = *rowsOf(*numbers);
    EXPECT_EQ(rows.controlCount(), size_t(kNumberParameters + 1));
    for (int32_t id = 0; id <= kSevenBitSwitch; ++id)
        ASSERT_NE(rows.controlOf(id).window, nullptr) << "parameter " << id << " has no control";
    EXPECT_EQ(program.logSince(mark).find("have no control"), std::string::npos) << program.logSince(mark);

    // "Values are 7bit", the last row, scrolled into view and clicked.
    wxWindow* sevenBit = rows.controlOf(kSevenBitSwitch).window;
    EXPECT_EQ(rows.controlOf(kSevenBitSwitch).controlId, GUIGeneric::unnumberedControlId);
    wxScrolledWindow* scrolled = rows.scrolled();
    int unitX = 0, unitY = 0;
    scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
    // The last row, at the end of the scrolled area.
    scrolled->Scroll(0, unitY > 0 ? scrolled->GetVirtualSize().y / unitY : 0);
    program.pump(300);
    ASSERT_TRUE(sevenBit->IsShownOnScreen());
    const wxRect visible = scrolled->GetScreenRect();
    int viewX = 0, viewY = 0;
    scrolled->GetViewStart(&viewX, &viewY);
    ASSERT_TRUE(visible.Contains(centreOf(sevenBit)))
        << "the switch stays out of view: units " << unitX << "," << unitY << " view " << viewX << ","
        << viewY << " virtual " << scrolled->GetVirtualSize().x << "," << scrolled->GetVirtualSize().y
        << " switch " << centreOf(sevenBit).x << "," << centreOf(sevenBit).y << " area " << visible.x << ","
        << visible.y << " " << visible.width << "x" << visible.height;
    bool before = true;
    numbers->getParameter(kSevenBitSwitch)->getValue(before);
    program.click(centreOf(sevenBit));
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            bool now = before;
            numbers->getParameter(kSevenBitSwitch)->getValue(now);
            return now != before;
        }))
        << "the click did not reach \"Values are 7bit\"";

    // The close box, as a window manager sends it.
    ASSERT_TRUE(sendCloseBox(dynamic_cast<GUIContainer*>(numbers->getGUI())));
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            auto* editor = dynamic_cast<GUIContainer*>(numbers->getGUI());
            return !editor || !editor->IsShown();
        },
        300000))
        << "the editor stays open";
    numbers->closeGUI();
    program.pump(100);
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

} // namespace
} // namespace zentor::test
