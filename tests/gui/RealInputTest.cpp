// Buttons and links driven by the X server's own pointer.

#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZToggleButton.h"
#include "gui/widgets/ZToolBar.h"
#include "gui/widgets/wxHyperLink.h"

#include "GuiFixtures.h"

#include "support/TempFolder.h"
#include "support/gui/FakeOpener.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <sys/stat.h>
#include <unistd.h>

namespace zentor
{
namespace
{

using test::MenuCommand;
using test::pumpUntil;
using test::screenCentre;
using test::ShownFrame;

// A bar of three push buttons and a toggle button.
class ToolBarInput : public ::testing::Test
{
protected:
    // Fills buttons in the order the tests index them: 0 to 2 are the push buttons 501 to 503, and
    // 3 is the toggle 504. The settling at the end matters because the pointer is aimed at screen
    // positions, which must be final.
    void SetUp() override
    {
        bar = new ZToolBar(shown.panel, wxID_ANY, wxPoint(10, 10), wxDefaultSize, true);
        for (int id : {501, 502, 503})
            buttons.push_back(bar->addButton(new ZButton(bar, id, wxSize(60, 24), "Go", false)));
        buttons.push_back(bar->addButton(new ZToggleButton(bar, 504, "Learn", "Learning")));
        test::settle();
    }

    // Moves the real pointer and pumps, so the widgets have seen the motion before a press
    // follows.
    void moveTo(wxPoint at)
    {
        mouse.MouseMove(at);
        test::pumpEvents(30);
    }

    ShownFrame shown;
    ZToolBar* bar = nullptr;
    std::vector<ZButton*> buttons;
    wxUIActionSimulator mouse;
};

TEST_F(ToolBarInput, AClickSendsOneMenuCommandWithTheButtonsId)
{
    for (ZButton* button : buttons)
    {
        // The commands pile up over the loop, so each button is measured against the count before
        // its own click.
        const size_t before = shown.commands.size();
        moveTo(screenCentre(button));
        mouse.MouseClick();
        EXPECT_TRUE(pumpUntil([&] { return shown.commands.size() > before; })) << button->GetId();
        // The wait above ends at the first command; this extra time lets a second one arrive and
        // be caught by the exact count.
        test::pumpEvents(50);
        ASSERT_EQ(before + 1, shown.commands.size()) << button->GetId();
        EXPECT_EQ((MenuCommand{button->GetId(), 0, 0}), shown.commands.back());
    }
    EXPECT_TRUE(buttons[3]->isDown()) << "the toggle stays down";
    EXPECT_FALSE(buttons[0]->isDown());
}

TEST_F(ToolBarInput, APressReleasedOutsideSendsNothing)
{
    moveTo(screenCentre(buttons[1]));
    mouse.MouseDown();
    EXPECT_TRUE(pumpUntil([&] { return buttons[1]->isPressed(); }));
    // The button is 24 pixels high, so 80 below its centre is well outside it while the mouse
    // button is still held.
    moveTo(screenCentre(buttons[1]) + wxPoint(0, 80));
    mouse.MouseUp();
    // Waiting for the pressed state to end shows that the release did reach the button, so the
    // missing command is not just a late event.
    EXPECT_TRUE(pumpUntil([&] { return !buttons[1]->isPressed(); }));
    test::pumpEvents(100);
    EXPECT_TRUE(shown.commands.empty());
    EXPECT_FALSE(buttons[1]->isDown());
}

TEST_F(ToolBarInput, ADoubleClickOnAFiresOnPressButtonIsTwoClicks)
{
    buttons[2]->setFiresOnPress(true);
    moveTo(screenCentre(buttons[2]));
    mouse.MouseDblClick();
    EXPECT_TRUE(pumpUntil([&] { return shown.commands.size() >= 4; }));
    test::pumpEvents(150);
    // With setFiresOnPress a click sends two commands, value 1 at the press and 0 at the release.
    // The second half of a double-click must count as a full click, giving four commands and not
    // two or three.
    const std::vector<MenuCommand> expected = {{503, 1, 0}, {503, 0, 0}, {503, 1, 0}, {503, 0, 0}};
    EXPECT_EQ(expected, shown.commands);
}

TEST_F(ToolBarInput, TheScreenShowsTheDownLookWhilePressed)
{
    ZButton* button = buttons[0];
    // Right of the label, inside the frame: the fill colour of the look.
    const wxPoint inside = button->ClientToScreen(wxPoint(45, 12));
    const wxColour upFill(219, 219, 219);
    const wxColour downFill(178, 178, 178);
    // Reads the colour from a picture of the screen, so it tests what was painted and not what the
    // button believes. A failed screenshot is reported and gives an invalid colour, which matches
    // neither fill.
    auto pixel = [&]
    {
        const wxImage screen = test::screenshot();
        EXPECT_TRUE(screen.IsOk());
        if (!screen.IsOk())
            return wxColour();
        return wxColour(screen.GetRed(inside.x, inside.y), screen.GetGreen(inside.x, inside.y),
                        screen.GetBlue(inside.x, inside.y));
    };
    EXPECT_EQ(upFill, pixel());
    moveTo(screenCentre(button));
    mouse.MouseDown();
    // The pressed state is awaited first, since the press arrives through the X server some time
    // after MouseDown returns.
    EXPECT_TRUE(pumpUntil([&] { return button->isPressed(); }));
    EXPECT_EQ(downFill, pixel());
    mouse.MouseUp();
    EXPECT_TRUE(pumpUntil([&] { return !shown.commands.empty(); }));
    // The pointer is still over the button here, so this also shows that hovering leaves the fill
    // as it was.
    EXPECT_EQ(upFill, pixel());
}

// Makes a folder the working folder for its lifetime.
class WorkingFolder
{
public:
    explicit WorkingFolder(const std::string& folder)
    {
        // If the current folder cannot be read, the empty text tells the destructor that there is
        // nothing to go back to.
        if (!getcwd(previous, sizeof previous))
            previous[0] = '\0';
        EXPECT_EQ(0, chdir(folder.c_str()));
    }
    // Goes back to the earlier folder. Declare the object after the temporary folder it enters:
    // destruction runs in reverse, so the process leaves the folder before it is removed.
    ~WorkingFolder()
    {
        if (previous[0])
        {
            EXPECT_EQ(0, chdir(previous));
        }
    }

private:
    char previous[4096];
};

TEST(HyperLinkInput, AClickOpensTheAddressAsOneArgumentAndADoubleClickTwice)
{
    test::FakeOpener opener;
    // The opener runs in this folder: a shell would make the file "x" here.
    test::TempFolder workFolder;
    WorkingFolder inWorkFolder(workFolder.path());

    ShownFrame shown;
    // The address contains characters a shell would act on, and they must reach the opener
    // unchanged.
    const std::string address = "http://a/;touch${IFS}x";
    auto* link =
        new wxHyperLink(shown.panel, wxID_ANY, "Web site", wxString::FromUTF8(address), wxPoint(20, 20));
    test::settle();
    EXPECT_EQ(wxColour("BLUE"), link->GetForegroundColour());
    EXPECT_TRUE(link->GetFont().GetUnderlined());

    wxUIActionSimulator mouse;
    mouse.MouseMove(screenCentre(link));
    test::pumpEvents(30);
    mouse.MouseClick();
    EXPECT_TRUE(pumpUntil([&] { return opener.lines().size() >= 1; }));
    // The recorded line starts with 1, the number of arguments, followed by the address in one
    // piece.
    EXPECT_EQ(std::vector<std::string>{"1|" + address}, opener.lines());
    EXPECT_TRUE(link->isVisited());
    EXPECT_EQ(wxColour("PURPLE"), link->GetForegroundColour());

    test::pumpEvents(600); // past the double-click time
    mouse.MouseDblClick();
    // One line is already there from the single click, so the two of the double-click make three.
    EXPECT_TRUE(pumpUntil([&] { return opener.lines().size() >= 3; }));
    test::pumpEvents(300);
    EXPECT_EQ(3u, opener.lines().size()) << "a double-click opens exactly twice";

    struct stat made;
    // stat must fail, meaning that no file named x was created.
    EXPECT_NE(0, stat((workFolder.path() + "/x").c_str(), &made)) << "no shell ran the address";
}

TEST(HyperLinkInput, OnlyWebAndMailAddressesAreOpened)
{
    test::FakeOpener opener;
    ShownFrame shown;
    auto* refused = new wxHyperLink(shown.panel, wxID_ANY, "local", "file:///etc/passwd", wxPoint(20, 20));
    auto* plain = new wxHyperLink(shown.panel, wxID_ANY, "plain", "", wxPoint(20, 60));
    test::settle();
    EXPECT_FALSE(plain->GetFont().GetUnderlined());
    EXPECT_EQ(wxColour("BLUE"), plain->GetForegroundColour());
    wxUIActionSimulator mouse;
    for (wxWindow* link : {static_cast<wxWindow*>(refused), static_cast<wxWindow*>(plain)})
    {
        mouse.MouseMove(screenCentre(link));
        test::pumpEvents(30);
        mouse.MouseClick();
        // That nothing opens is no condition to wait for, so a fixed time is given for an opener
        // to show up.
        test::pumpEvents(300);
    }
    EXPECT_TRUE(opener.lines().empty());
    EXPECT_TRUE(refused->isVisited()) << "the click still counts as a visit";
    EXPECT_FALSE(plain->isVisited());
}

TEST(HyperLinkInput, GtksDoubledSecondPressOpensOnce)
{
    test::FakeOpener opener;
    ShownFrame shown;
    auto* link = new wxHyperLink(shown.panel, wxID_ANY, "Web site", "https://example.org/", wxPoint(20, 20));
    // The second press of a double-click arrives as a press and as a
    // double-click of the same time; without the first, the double-click
    // is the second press.
    test::sendMouse(link, wxEVT_LEFT_DOWN, wxPoint(2, 2), 0, 1000);
    test::sendMouse(link, wxEVT_LEFT_UP, wxPoint(2, 2), 0, 1050);
    test::sendMouse(link, wxEVT_LEFT_DOWN, wxPoint(2, 2), 0, 1100);
    test::sendMouse(link, wxEVT_LEFT_DCLICK, wxPoint(2, 2), 0, 1100);
    test::sendMouse(link, wxEVT_LEFT_UP, wxPoint(2, 2), 0, 1150);
    test::sendMouse(link, wxEVT_LEFT_DOWN, wxPoint(2, 2), 0, 5000);
    test::sendMouse(link, wxEVT_LEFT_UP, wxPoint(2, 2), 0, 5050);
    test::sendMouse(link, wxEVT_LEFT_DCLICK, wxPoint(2, 2), 0, 5100);
    EXPECT_TRUE(pumpUntil([&] { return opener.lines().size() >= 4; }));
    // The wait above is satisfied by four lines; this time would let a fifth appear.
    test::pumpEvents(300);
    EXPECT_EQ(4u, opener.lines().size());
}

TEST(HyperLinkAddress, WhichAddressesOpen)
{
    const struct
    {
        const char* address;
        bool opens;
    } cases[] = {
        {"http://example.org/", true},
        {"HTTPS://example.org/a?b", true},
        {"mailto:someone@example.org", true},
        {"http://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-http://x", false},
        {"/usr/bin/xterm", false},
        {"ftp://example.org", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.opens, isOpenableLinkAddress(c.address)) << c.address;
}

} // namespace
} // namespace zentor
