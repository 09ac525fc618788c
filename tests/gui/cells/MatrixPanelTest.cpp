// The matrix panel in real editor windows: labels, the tip, renaming, the
// crosspoints under real presses and releases, the fade check box and the
// refreshes from the module.

#include "gui/cells/MatrixPanel.h"
#include "gui/cells/MatrixTip.h"
#include "gui/widgets/CheckBox.h"
#include "modules/matrix/AudioMatrix.h"
#include "modules/matrix/Matrix2.h"

#include "CellPanelFixture.h"
#include "support/ModuleBench.h"

#include <wx/uiaction.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

using test::CellPanels;

// What the canvas tells its tip.
struct TipLog
{
    // One string per call, arguments folded in, in order of arrival, so a test can compare a whole
    // sequence at once. The log is separate from the tip because setTip hands the tip over to the
    // canvas.
    std::vector<std::string> calls;
};

// Keeps only a reference, so the log must outlive the tip.
class RecordingTip : public MatrixTip
{
public:
    explicit RecordingTip(TipLog& log) : log(log) {}
    void show() override { log.calls.push_back("show"); }
    void hide() override { log.calls.push_back("hide"); }
    void setText(const wxString& text) override { log.calls.push_back("text " + text.utf8_string()); }
    void moveTo(const wxPoint& at) override
    {
        log.calls.push_back("move " + std::to_string(at.x) + "," + std::to_string(at.y));
    }

private:
    TipLog& log;
};

// The middle of crosspoint (input, output) in canvas client pixels.
wxPoint cellCentre(int input, int output)
{
    // Cells are 20 pixels square and the first row and column are label bands, hence the + 1.
    // Inputs run along x and outputs along y: (0, 2) gives 20 * 1 + 10 = 30 and 20 * 3 + 10 = 70.
    return wxPoint(20 * (input + 1) + 10, 20 * (output + 1) + 10);
}

// Dark pixels of the screen inside the canvas rectangle.
int darkPixels(wxWindow* canvas, const wxRect& area)
{
    test::settle();
    const wxImage shot = test::screenshot();
    int count = 0;
    // GetBottom and GetRight name the last row and column inside the rectangle, so both loops
    // include them.
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
        {
            // The screenshot is indexed by screen position, so each client point is converted
            // first.
            const wxPoint at = canvas->ClientToScreen(wxPoint(x, y));
            count +=
                shot.GetRed(at.x, at.y) + shot.GetGreen(at.x, at.y) + shot.GetBlue(at.x, at.y) < 200 ? 1 : 0;
        }
    return count;
}

// The inside of a crosspoint cell, clear of its grid lines.
wxRect insideOf(int input, int output)
{
    // Two pixels are left out on each side: cell (2, 4) covers x 60 to 79 and y 100 to 119, and
    // this gives x 62 to 77 and y 102 to 117.
    return wxRect(20 * (input + 1) + 2, 20 * (output + 1) + 2, 16, 16);
}

// Labels are padded on the left to the number of digits in the size, so 100 inputs start with two
// spaces. The MIDI row takes its size from the module's id, which has to agree with the table.
TEST_F(CellPanels, MatrixLabelsArePaddedToTheSizeAndOnlyAudioMatricesHaveTheFadeBox)
{
    const struct
    {
        int size;
        bool audio;
        const char* first;
        const char* last;
    } rows[] = {
        {8, true, "1", "8"},
        {16, false, " 1", "16"},
        {100, true, "  1", "100"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.size);
        test::ModuleBench bench(48000, 64);
        Trunel& module = row.audio ? bench.adopt(std::make_unique<AudioMatrix2>(row.size))
                                   : bench.create("com.zentor.MIDIMatrix2_16");
        auto* panel = open<MatrixGUI2>(module);
        ASSERT_NE(panel, nullptr);
        MatrixCanvas2* canvas = panel->getCanvas();
        for (const auto* labels : {&canvas->getInputLabels(), &canvas->getOutputLabels()})
        {
            // Fatal on a mismatch, because front and back must not be called on an empty vector.
            ASSERT_EQ(labels->size(), size_t(row.size));
            EXPECT_EQ(labels->front(), row.first);
            EXPECT_EQ(labels->back(), row.last);
        }
        if (row.audio)
        {
            ASSERT_NE(panel->getFadeBox(), nullptr);
            EXPECT_EQ(panel->getFadeBox()->GetLabel(), "Use fade windows");
            // The crosspoints take ids 0 to size * size - 1, so the fade switch comes right after
            // them: id 64 for size 8.
            Parameter* fades = module.getParameter(row.size * row.size);
            EXPECT_EQ(panel->getControlParameter(panel->getFadeBox()->GetId()), fades);
            module.setParameterBool(fades, true);
            idle(module);
            EXPECT_TRUE(panel->getFadeBox()->GetValue());
        }
        else
            EXPECT_EQ(panel->getFadeBox(), nullptr);
        // The bench holding the module ends with this pass of the loop, so the editor is closed
        // first.
        module.closeGUI();
    }
}

TEST_F(CellPanels, MatrixNamesShowCutInLabelsAndTipsAndAreRenamedWholeByADoubleClick)
{
    test::ModuleBench bench(48000, 64);
    auto& module = static_cast<AudioMatrix2&>(bench.adopt(std::make_unique<AudioMatrix2>(8)));
    module.setIOName(0, true, "Kick");
    auto* panel = open<MatrixGUI2>(module);
    ASSERT_NE(panel, nullptr);
    MatrixCanvas2* canvas = panel->getCanvas();
    TipLog tip;
    canvas->setTip(std::make_unique<RecordingTip>(tip));
    EXPECT_EQ(canvas->getInputLabels()[0], "Ki");
    wxString text;
    // The tip joins the two labels. Output 2 has no name and shows its number counted from one, so
    // the text ends in 3.
    EXPECT_TRUE(canvas->getCellTip(cellCentre(0, 2), text));
    EXPECT_EQ(text, "Ki / 3");
    EXPECT_FALSE(canvas->getCellTip(wxPoint(30, 10), text)) << "the input label band";
    EXPECT_FALSE(canvas->getCellTip(wxPoint(10, 30), text)) << "the output label band";

    // The tip follows the real pointer: shown on entering, its text and
    // place changed once a cell, left alone over the labels.
    test::focusWindow(*panel);
    wxUIActionSimulator input;
    // Parks the pointer away from the canvas, so that the next move there counts as entering. The
    // log is cleared afterwards to drop anything this move caused.
    input.MouseMove(wxPoint(2, 2));
    test::pumpEvents(100);
    tip.calls.clear();
    input.MouseMove(canvas->ClientToScreen(cellCentre(0, 2)));
    ASSERT_TRUE(test::pumpUntil([&] { return tip.calls.size() >= 3; }));
    // Three pixels further is still the same cell, and y = 8 lies in the label band but within the
    // canvas. Neither move may add a call, which the comparison of the full list below proves.
    input.MouseMove(canvas->ClientToScreen(cellCentre(0, 2) + wxPoint(3, 3)));
    input.MouseMove(canvas->ClientToScreen(wxPoint(30, 8)));
    test::pumpEvents(200);
    const wxPoint screen = canvas->ClientToScreen(cellCentre(0, 2));
    const std::vector<std::string> expected = {
        "show", "text Ki / 3", "move " + std::to_string(screen.x + 10) + "," + std::to_string(screen.y - 20)};
    EXPECT_EQ(tip.calls, expected);
    input.MouseMove(wxPoint(2, 2));
    ASSERT_TRUE(test::pumpUntil([&] { return tip.calls.size() == 4; }));
    EXPECT_EQ(tip.calls.back(), "hide");

    // One real double-click on the label offers the whole name once.
    runner.answer = "\xC3\x84rger";
    input.MouseMove(canvas->ClientToScreen(wxPoint(30, 10)));
    input.MouseDblClick();
    ASSERT_TRUE(test::pumpUntil([&] { return !runner.offered.empty(); }));
    // Leaves time for a second rename to turn up; without it the check for exactly one offer could
    // pass too early.
    test::pumpEvents(300);
    EXPECT_EQ(runner.offered, std::vector<std::string>{"Kick"});
    std::string name;
    EXPECT_TRUE(module.getIOName(0, true, name));
    EXPECT_EQ(name, "\xC3\x84rger");
    // The cut counts characters, not bytes: the two that remain take three bytes in UTF-8.
    EXPECT_EQ(canvas->getInputLabels()[0].utf8_string(), "\xC3\x84r");
    for (int id = 0; id < 64; ++id)
        EXPECT_EQ(integer(module, id), 0) << "the double-click toggled crosspoint " << id;

    // A preset recalled with other names refreshes the labels through the
    // module's command.
    module.preSave();
    ASSERT_EQ(module.addPreset(false, true), 1);
    // Changes the name after the preset was stored, so that recalling preset 0 has something to
    // bring back.
    module.setIOName(0, true, "Snare");
    EXPECT_TRUE(module.handleCommand(Matrix2::kRefreshNamesCommand, ""));
    EXPECT_EQ(canvas->getInputLabels()[0], "Sn");
    module.setPreset(0);
    EXPECT_EQ(canvas->getInputLabels()[0], "Sn") << "before the command arrives";
    // The recall only queues the refresh; the labels change when the bench delivers it.
    EXPECT_GE(bench.deliverCommands(), 1u);
    EXPECT_EQ(canvas->getInputLabels()[0].utf8_string(), "\xC3\x84r");

    // A name set by the module's command shows after the refresh command.
    module.handleCommand(std::string(Matrix2::kOutputNameCommand) + "3", "Bus");
    // The number in the command counts from zero, so 3 is the output labelled 4. Its label stays
    // the same until a refresh.
    EXPECT_EQ(canvas->getOutputLabels()[3], "4");
    EXPECT_TRUE(module.handleCommand(Matrix2::kRefreshNamesCommand, ""));
    EXPECT_EQ(canvas->getOutputLabels()[3], "Bu");
    EXPECT_FALSE(panel->handleCommand("MATRIXGUI_IONames_Refreshed", ""));
    module.closeGUI();
}

TEST_F(CellPanels, MatrixCrosspointsToggleOnReleaseOverACellOnceAndFollowTheModule)
{
    test::ModuleBench bench(48000, 64);
    auto& module = static_cast<AudioMatrix2&>(bench.adopt(std::make_unique<AudioMatrix2>(8)));
    auto* panel = open<MatrixGUI2>(module);
    ASSERT_NE(panel, nullptr);
    MatrixCanvas2* canvas = panel->getCanvas();
    // The label band and eight cells need 20 * 9 = 180 pixels, so all crosspoints fit.
    canvas->SetSize(wxSize(200, 200));
    test::focusWindow(*panel);
    wxUIActionSimulator input;
    auto drag = [&](const wxPoint& from, const wxPoint& to)
    {
        input.MouseMove(canvas->ClientToScreen(from));
        input.MouseDown();
        // Lets the press be handled at its own position before the pointer moves on.
        test::pumpEvents(50);
        input.MouseMove(canvas->ClientToScreen(to));
        input.MouseUp();
        test::pumpEvents(200);
    };
    // An empty cell must have no dark pixels, or the later count would not prove that an X was
    // drawn.
    EXPECT_EQ(darkPixels(canvas, insideOf(2, 4)), 0);
    drag(cellCentre(1, 1), cellCentre(2, 4));
    // A crosspoint's id is input * 8 + output, so the cell under the release is 20 and the pressed
    // one is 9.
    EXPECT_EQ(integer(module, 2 * 8 + 4), 1);
    EXPECT_EQ(integer(module, 1 * 8 + 1), 0) << "the pressed cell";
    EXPECT_GT(darkPixels(canvas, insideOf(2, 4)), 0) << "no X drawn";
    // These three releases land on the input labels, the output labels and the corner between
    // them. None may toggle a cell, which the loop over all 64 ids confirms.
    drag(cellCentre(3, 3), wxPoint(50, 10));
    drag(cellCentre(3, 3), wxPoint(10, 50));
    drag(cellCentre(3, 3), wxPoint(5, 5));
    // A real double-click on a crosspoint toggles it once.
    input.MouseMove(canvas->ClientToScreen(cellCentre(5, 6)));
    input.MouseDblClick();
    test::pumpEvents(400);
    for (int id = 0; id < 64; ++id)
        EXPECT_EQ(integer(module, id), id == 2 * 8 + 4 || id == 5 * 8 + 6 ? 1 : 0) << "crosspoint " << id;
    EXPECT_TRUE(runner.offered.empty()) << "a double-click on a cell renamed";

    // Set elsewhere (OSC, a link): the X shows on the next refresh.
    module.setParameterInt(module.getParameter(7 * 8 + 0), 1);
    // The canvas draws from its own copy of the cells, which still holds the old value until the
    // idle refresh.
    EXPECT_EQ(canvas->getCell(7, 0), 0);
    idle(module);
    EXPECT_EQ(canvas->getCell(7, 0), 1);
    EXPECT_GT(darkPixels(canvas, insideOf(7, 0)), 0);
    module.closeGUI();
}

} // namespace
} // namespace zentor
