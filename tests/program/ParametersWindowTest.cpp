// The "Parameters" window in the running program: Tools > "Parameters",
// the tool bar's button and Ctrl+P show and hide it; parameters picked in
// its trees with the pointer (Ctrl-click for a second target) and "Link"
// make links that File > Save writes; Delete on a row removes its link; a
// box renamed with F2 shows in the rows at once and in what "C" copies; the
// links dialog of an editor control's menu removes its link.
//
//   [Level] (-250, 0)    [Tone] (0, 0)    [Pitch] (200, 0)

#include "ProgramHarness.h"

#include "app/mainwindow/MainCommands.h"
#include "app/mainwindow/MainWindow.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/dialogs/ParameterLinksManagementDialog.h"
#include "gui/dialogs/ParameterPoolGUI.h"
#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"
#include "gui/framework/GUIContainer.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/ZToolBar.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// The tests find these modules again by id: UID_3 is Tone and UID_4 is Pitch. The patch holds no
// links, so a link counted later was made by the test itself. "Links" names the top group, which
// is why a row's full name reads "Links.Bass [" after the rename.
std::string parametersPatch()
{
    return patchDocument("Links", {moduleElement("UID_2", "com.zentor.Constant", "Level", -250, 0),
                                   moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0),
                                   moduleElement("UID_4", "com.zentor.Oscillator", "Pitch", 200, 0)});
}

// Reads the whole file in one go. A file that can't be opened raises nothing here: it gives an
// empty text, in which linkElementsIn counts 0.
std::string savedPatchText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A plain text search, not an XML parse: an element whose name merely begins with the given part
// is counted too.
size_t linkElementsIn(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Each search starts one character after the last hit, so the loop moves on and ends at npos.
    // Overlapping hits count as well: "aa" in "aaa" gives 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Pure arithmetic, so the point is in whatever coordinates the rectangle came in. Callers with a
// tree item's or list row's rectangle, which is in client coordinates, convert the result with
// ClientToScreen before clicking. Halves round down: left 10 and width 21 give 20.
wxPoint middleOfRect(const wxRect& screenRect)
{
    return wxPoint(screenRect.GetLeft() + screenRect.GetWidth() / 2,
                   screenRect.GetTop() + screenRect.GetHeight() / 2);
}

// How many colours the screen shows inside the window's rectangle.
size_t coloursInside(const wxImage& screen, const wxRect& rect)
{
    // A colour is packed into one number so that the set can drop repeats: red 1, green 2, blue 3
    // become 0x010203. An area painted in a single colour therefore counts as 1.
    std::set<uint32_t> colours;
    // Cut to the screen because the pixel getters take only coordinates inside the image. A window
    // wholly off the screen leaves an empty rectangle, the loops don't run and the result is 0.
    const wxRect inside = rect.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
    // GetBottom and GetRight are the last row and column still inside, hence the "<=".
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y)
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x)
            colours.insert(uint32_t(screen.GetRed(x, y)) << 16 | uint32_t(screen.GetGreen(x, y)) << 8 |
                           screen.GetBlue(x, y));
    return colours.size();
}

// What another program reads from the clipboard, the program serving it meanwhile.
std::string clipboardThroughXclip(Program& program)
{
    std::string text;
    std::atomic<bool> done{false};
    // The clipboard's owner has to answer the request of xclip from its own event loop. Reading on
    // this thread would block that loop while xclip waits for it, so the read goes to a second
    // thread and this one keeps the program running.
    std::thread reader(
        [&]
        {
            // If the pipe can't be opened, the text stays empty and done is still set below, so
            // the wait ends early.
            if (FILE* pipe = popen("xclip -o -selection clipboard 2>/dev/null", "r"))
            {
                char buffer[256];
                size_t count = 0;
                // fread gives the bytes it got, with no terminating zero, so the count goes along
                // to append; 0 means the end of the output.
                while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                    text.append(buffer, count);
                pclose(pipe);
            }
            done = true;
        });
    program.waitUntil([&] { return done.load(); }, 5000);
    // Joined before the text is returned: the thread writes to text and done by reference, and a
    // std::thread destroyed while still joinable ends the program.
    reader.join();
    return text;
}

class ProgramParameters : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Written before the patch is opened, because opening replaces a patch that an earlier
        // test may have left changed, and a question about it would stand in the way.
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        path = program.openThroughOSC("parameters-rows.trunel", parametersPatch());
        // A fatal failure here skips the test's body, but TearDown still runs.
        ASSERT_FALSE(path.empty()) << program.logText();
        program.pump(300);
        ASSERT_NE(program.bodyOf("Pitch"), nullptr);
        program.clearDialogs();
    }

    void TearDown() override
    {
        // The window may be missing when SetUp stopped early, so it is checked first. The setting
        // is put back below because it is kept outside the fixture and would carry over to other
        // tests.
        if (ParameterPoolGUI* shown = window())
            shown->Hide();
        program.pump(100);
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }

    // Asked for anew on each use instead of being kept, and possibly null; the tests assert on it
    // before they go on.
    ParameterPoolGUI* window() { return program.window().getParametersWindow(); }

    bool shown()
    {
        return program.waitUntil([&] { return window() && window()->IsShown(); }, 3000);
    }
    bool hidden()
    {
        // A missing window doesn't pass for a hidden one: without a window this waits out its time
        // and gives false, just as shown() does.
        return program.waitUntil([&] { return window() && !window()->IsShown(); }, 3000);
    }

    // The module's n-th parameter of its own (no built-in one) in the tree.
    wxTreeItemId ownParameter(wxTreeCtrl* tree, const std::string& uid, int n)
    {
        // An unknown module gives back an invalid item, which clickItem reports through its
        // assertion.
        const wxTreeItemId module = window()->moduleItem(tree, uid);
        if (!module.IsOk())
            return module;
        tree->Expand(module);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(module, cookie); child.IsOk();
             child = tree->GetNextChild(module, cookie))
        {
            const Parameter* parameter = ParameterPoolGUI::parameterOf(tree, child);
            // The order of the tests matters: n goes down only for a parameter with an id of 0 or
            // more, so built-in ones and rows without a parameter aren't counted. With n = 1 the
            // first own parameter compares 1 with 0 and leaves n at 0; the second compares 0 with
            // 0 and is returned.
            if (parameter && parameter->getId() >= 0 && n-- == 0)
                return child;
        }
        return wxTreeItemId();
    }

    void clickItem(wxTreeCtrl* tree, const wxTreeItemId& item, int modifiers = 0)
    {
        ASSERT_TRUE(item.IsOk());
        // Scrolled into view first, because GetBoundingRect gives false for an item that isn't
        // visible. The pump lets the scrolling finish before the rectangle is read.
        tree->EnsureVisible(item);
        program.pump(100);
        wxRect rect;
        // The last argument asks for the label's rectangle alone, so the click falls on the text
        // and not on the expander or the indent.
        ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
        program.click(tree->ClientToScreen(middleOfRect(rect)), modifiers);
        program.pump(100);
    }

    void clickWindow(wxWindow* target)
    {
        ASSERT_NE(target, nullptr);
        program.click(middleOfRect(target->GetScreenRect()));
        program.pump(150);
    }

    // Tone's first parameter to Pitch's first two, through the pointer.
    void linkToneToPitch()
    {
        // Shown directly, not through the menu, which has its own test. It is raised so that the
        // pointer's clicks reach it and not a window lying over it. A failed assertion in
        // clickItem leaves just that helper, so the tests check the number of rows after this
        // call.
        window()->Show();
        window()->Raise();
        program.pump(300);
        wxTreeCtrl* sources = window()->getSourceTree();
        wxTreeCtrl* targets = window()->getTargetTree();
        clickItem(sources, ownParameter(sources, "UID_3", 0));
        clickItem(targets, ownParameter(targets, "UID_4", 0));
        // Ctrl adds this item to the selection; a plain click would replace the first target, and
        // "Link" would make one link instead of two.
        clickItem(targets, ownParameter(targets, "UID_4", 1), wxMOD_CONTROL);
        clickWindow(window()->FindWindow(ParameterPoolGUI::LinkButton));
    }

    Program& program = Program::get();
    std::string path;
};

TEST_F(ProgramParameters, TheMenuTheButtonAndCtrlPShowAndHideTheWindow)
{
    ASSERT_NE(window(), nullptr);
    // The test relies on a hidden start: the same command shows and hides, so a window already
    // open would turn every expectation below around.
    EXPECT_FALSE(window()->IsShown());
    ASSERT_TRUE(program.chooseMenu("Tools", "Parameters"));
    ASSERT_TRUE(shown()) << "the menu item did not show it";
    EXPECT_EQ(window()->GetTitle(), "Parameters");
    EXPECT_TRUE(window()->moduleItem(window()->getSourceTree(), "UID_3").IsOk());
    EXPECT_TRUE(window()->moduleItem(window()->getTargetTree(), "UID_4").IsOk());
    // On screen: both trees with their items, and the list with its headings.
    window()->Raise();
    program.pump(300);
    const wxImage screen = program.screen();
    // More than two colours are asked for because a bare background, even with a frame of one
    // further colour, doesn't reach three, while drawn text does.
    EXPECT_GT(coloursInside(screen, window()->getSourceTree()->GetScreenRect()), 2u)
        << "the source tree is not drawn";
    EXPECT_GT(coloursInside(screen, window()->getTargetTree()->GetScreenRect()), 2u)
        << "the target tree is not drawn";
    EXPECT_GT(coloursInside(screen, window()->getLinksList()->GetScreenRect()), 2u)
        << "the list is not drawn";
    ASSERT_TRUE(program.chooseMenu("Tools", "Parameters"));
    EXPECT_TRUE(hidden()) << "the menu item did not hide it";

    // The button is looked up by its command id, as a child window of the bar, so that it has a
    // screen rectangle to click.
    wxWindow* button = program.window().getToolBar()->FindWindow(MainCommand::Parameters);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsEnabled());
    clickWindow(button);
    EXPECT_TRUE(shown()) << "the button did not show it";
    clickWindow(button);
    EXPECT_TRUE(hidden()) << "the button did not hide it";

    program.pressKey('P', wxMOD_CONTROL);
    EXPECT_TRUE(shown()) << "Ctrl+P did not show it";
    program.pressKey('P', wxMOD_CONTROL);
    EXPECT_TRUE(hidden()) << "Ctrl+P did not hide it";
}

TEST_F(ProgramParameters, TwoTargetsLinkedAreSavedAndDeleteOnARowRemovesItsLink)
{
    ASSERT_NE(window(), nullptr);
    linkToneToPitch();
    wxListCtrl* list = window()->getLinksList();
    // One source with two targets makes two rows, a row for each pair. Column 0 holds the source
    // and column 1 the target.
    ASSERT_EQ(list->GetItemCount(), 2) << program.logText();
    EXPECT_EQ(ParameterPool::instance().getLinks().size(), 2u);
    EXPECT_NE(list->GetItemText(0, 0).ToStdString().find("Tone ["), std::string::npos);
    EXPECT_NE(list->GetItemText(1, 1).ToStdString().find("Pitch ["), std::string::npos);

    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    program.pump(200);
    EXPECT_EQ(linkElementsIn(savedPatchText(path), "<ParameterLink"), 2u) << savedPatchText(path);

    // Delete on the first row.
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(0, row));
    // The key below goes to whatever holds the keyboard focus, so the window is focused and the
    // row clicked before Delete is sent.
    program.focus(window());
    program.click(list->ClientToScreen(middleOfRect(row)));
    program.pump(150);
    wxUIActionSimulator keys;
    keys.Char(WXK_DELETE);
    EXPECT_TRUE(program.waitUntil([&] { return list->GetItemCount() == 1; })) << list->GetItemCount();
    EXPECT_EQ(ParameterPool::instance().getLinks().size(), 1u);
    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    program.pump(200);
    EXPECT_EQ(linkElementsIn(savedPatchText(path), "<ParameterLink"), 1u) << savedPatchText(path);

    // Reopened, the window lists the link that is left.
    ASSERT_TRUE(program.openPatch(path));
    program.pump(300);
    // Window and list are fetched again here, since the patch has been replaced in between.
    EXPECT_TRUE(program.waitUntil([&] { return window()->getLinksList()->GetItemCount() == 1; }))
        << window()->getLinksList()->GetItemCount();
    // The loop runs over a copy because unlinking changes the pool's own list. The pool is shared
    // through instance(), and other tests count its links, so none is left behind.
    const ParameterLinkList left = ParameterPool::instance().getLinks();
    for (const ParameterLinkPair& link : left)
        ParameterPool::instance().unlinkParameters(link.producer, link.listener, nullptr);
}

TEST_F(ProgramParameters, ARenamedBoxShowsAtOnceInTheRowsThatCCopies)
{
    ASSERT_NE(window(), nullptr);
    linkToneToPitch();
    wxListCtrl* list = window()->getLinksList();
    ASSERT_EQ(list->GetItemCount(), 2);

    // F2 on the box, a new name, Enter (the named top group leads the names).
    ASSERT_TRUE(program.clickModule("Pitch"));
    // The answer is put in place before F2 is pressed, because the key brings up the dialog that
    // asks for the name.
    program.answerText("Bass");
    program.pressKey(WXK_F2);
    EXPECT_TRUE(
        program.waitUntil([&] { return list->GetItemText(1, 1).ToStdString().find("Links.Bass [") == 0; }))
        << list->GetItemText(1, 1);
    // The tree shows the box's bare name, without the top group's prefix that the rows carry.
    EXPECT_EQ(
        window()->getTargetTree()->GetItemText(window()->moduleItem(window()->getTargetTree(), "UID_4")),
        "Bass");

    // "C" in the list.
    window()->Raise();
    // The rename took the focus to the canvas; the list needs it back or "c" would go to the wrong
    // place.
    program.focus(window());
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(0, row));
    program.click(list->ClientToScreen(middleOfRect(row)));
    program.pump(150);
    wxUIActionSimulator keys;
    keys.Char('c');
    program.pump(200);
    const std::string copied = clipboardThroughXclip(program);
    // The copied text has one line per link. Just row 0 was clicked, yet both links are expected,
    // so the lines are checked one by one.
    const size_t end = copied.find('\n');
    // Needed before the cuts below: with no line break, end + 1 would wrap round to 0 and both
    // checks would read the same line.
    ASSERT_NE(end, std::string::npos) << copied;
    EXPECT_NE(copied.substr(0, end).find(" -> Links.Bass ["), std::string::npos) << copied;
    EXPECT_NE(copied.substr(end + 1).find(" -> Links.Bass ["), std::string::npos) << copied;

    const ParameterLinkList left = ParameterPool::instance().getLinks();
    for (const ParameterLinkPair& link : left)
        ParameterPool::instance().unlinkParameters(link.producer, link.listener, nullptr);
}

TEST_F(ProgramParameters, TheLinksDialogOfAControlRemovesItsLink)
{
    Trunel* tone = program.findModule("Tone");
    Trunel* pitch = program.findModule("Pitch");
    ASSERT_NE(tone, nullptr);
    ASSERT_NE(pitch, nullptr);
    program.moveMouse(program.screenPointOf(*program.bodyOf("Tone")));
    wxUIActionSimulator mouse;
    mouse.MouseDblClick();
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            // The editor may not exist yet while the wait runs; a null GUI passes through the cast
            // as null and the wait goes on.
            auto* editor = dynamic_cast<GUIContainer*>(tone->getGUI());
            return editor && editor->IsShown();
        }));
    auto* editor = dynamic_cast<GUIContainer*>(tone->getGUI());
    program.pump(300);
    // The frame's mode list, bound to the module's "Mode".
    wxWindow* control = editor->modeChoice();
    ASSERT_NE(control, nullptr);
    Parameter* linked = static_cast<ControlListener*>(editor)->getControlParameter(control->GetId());
    ASSERT_NE(linked, nullptr);
    // Both modules are oscillators, so the id of Tone's parameter names its counterpart in Pitch.
    Parameter* target = pitch->getParameter(linked->getId());
    ASSERT_NE(target, nullptr);
    // Linked straight in the pool, since this test is about removing a link, not making one.
    ASSERT_TRUE(ParameterPool::instance().linkParameters(linked, target, nullptr, false));

    // "Manage parameter links", "Remove", OK.
    size_t rowsShown = 0;
    // Handed over before the menu is opened, because it runs while the dialog is up. It writes
    // rowsShown by reference; if the list isn't found it returns early, the count stays 0 and the
    // check for 1 fails.
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            auto* list =
                dynamic_cast<wxListCtrl*>(dialog.FindWindow(ParameterLinksManagementDialog::LinkList));
            if (!list)
                return;
            rowsShown = size_t(list->GetItemCount());
            wxRect row;
            // The row is selected first because "Remove" works on the selection.
            if (list->GetItemRect(0, row))
                program.click(list->ClientToScreen(middleOfRect(row)));
            program.pump(150);
            program.click(middleOfRect(
                dialog.FindWindow(ParameterLinksManagementDialog::RemoveButton)->GetScreenRect()));
            program.pump(150);
            program.click(middleOfRect(dialog.FindWindow(wxID_OK)->GetScreenRect()));
        });
    // The list layout's fourth entry.
    chooseContextMenuEntry(
        program, control, 4, [] { return ParameterPool::instance().getLinks().empty(); }, 8000);
    EXPECT_EQ(rowsShown, 1u);
    EXPECT_TRUE(ParameterPool::instance().getLinks().empty());
    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    program.pump(200);
    EXPECT_EQ(linkElementsIn(savedPatchText(path), "<ParameterLink"), 0u) << savedPatchText(path);
    tone->closeGUI();
    program.pump(100);
}

} // namespace
} // namespace zentor::test
