// The main window's tool windows when it closes: destroyed in their order,
// each one's place stored, and a new main window's tool windows back where
// the user left them.

#include "MainWindowFixture.h"

#include "app/mainwindow/MainCommands.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "app/windows/CatalogGUI.h"
#include "app/windows/MediaPoolGUI.h"
#include "foundation/Prefs.h"
#include "gui/dialogs/ParameterPoolGUI.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Two main windows are built one after the other in one test: the first stores its tool windows'
// places in Prefs on closing, and the second must take them up from there.
TEST_F(MainWindowTest, ToolWindowsGoInOrderAndComeBackWhereTheyWere)
{
    document().openDefaultDocument();
    TrunelMainWindow& main = build();
    ASSERT_NE(main.getGroupManager(), nullptr);
    ASSERT_NE(main.getMediaPoolWindow(), nullptr);
    // Made at the sizes the main window asks for, none below what its layout needs.
    EXPECT_EQ(main.getGroupManager()->GetSize(), wxSize(700, 600));
    // IncTo raises width and height separately. A minimum of 650 by 300 would turn 600 by 400 into
    // 650 by 400.
    wxSize poolSize(600, 400);
    poolSize.IncTo(main.getMediaPoolWindow()->GetMinSize());
    EXPECT_EQ(main.getMediaPoolWindow()->GetSize(), poolSize);
    EXPECT_FALSE(main.getGroupManager()->IsShown());
    EXPECT_FALSE(main.getMediaPoolWindow()->IsShown());
    command(MainCommand::GroupManager);
    command(MainCommand::MediaPool);
    ASSERT_TRUE(main.getGroupManager()->IsShown());
    ASSERT_TRUE(main.getMediaPoolWindow()->IsShown());
    // These places differ from the sizes checked above, so finding them again later cannot be
    // mistaken for the defaults.
    main.getGroupManager()->SetSize(140, 90, 720, 610);
    main.getMediaPoolWindow()->SetSize(260, 150, 900, 420);
    pumpEvents(200);

    std::vector<std::string> destroyed;
    // The handlers keep a reference to destroyed, so that vector has to outlive all four windows.
    // They are attached before the close, while the pointers are still good.
    const auto follow = [&](wxWindow* frame, const char* name)
    {
        frame->Bind(wxEVT_DESTROY,
                    [&destroyed, frame, name](wxWindowDestroyEvent& event)
                    {
                        // A destroy event travels up from child windows to their parents. Without
                        // this comparison each control inside a frame would add the frame's name
                        // again.
                        if (event.GetEventObject() == frame)
                            destroyed.push_back(name);
                        event.Skip();
                    });
    };
    follow(main.getParametersWindow(), "parameters");
    follow(main.getGroupManager(), "group manager");
    follow(main.getPalette(), "palette");
    follow(main.getMediaPoolWindow(), "media pool");
    // Close(false) lets the window veto, so a true result also shows that nothing held the close
    // back.
    EXPECT_TRUE(window->Close(false));
    // wxWidgets deletes a closed frame later, from the event loop. The fixture's pointer is
    // dropped first, then the loop runs so that the destroy events have arrived before the order
    // is compared.
    window = nullptr;
    pumpEvents(200);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"parameters", "group manager", "palette", "media pool"}));

    struct Stored
    {
        const char* name;
        int x, y, w, h;
    };
    const Stored places[] = {{"CatalogGUI", 140, 90, 720, 610}, {"MediaPool", 260, 150, 900, 420}};
    for (const Stored& place : places)
    {
        const std::string key = place.name;
        // The fallback of -7 equals none of the expected values, so a key that was never stored
        // fails the check.
        EXPECT_EQ(Prefs::readIntOr(key + ".x", -7), place.x) << key;
        EXPECT_EQ(Prefs::readIntOr(key + ".y", -7), place.y) << key;
        EXPECT_EQ(Prefs::readIntOr(key + ".w", -7), place.w) << key;
        EXPECT_EQ(Prefs::readIntOr(key + ".h", -7), place.h) << key;
    }

    document().openDefaultDocument();
    TrunelMainWindow& again = build();
    // Nothing has moved or shown these windows since build(), so the places can only come from
    // what was stored.
    EXPECT_EQ(again.getGroupManager()->GetPosition(), wxPoint(140, 90));
    EXPECT_EQ(again.getGroupManager()->GetSize(), wxSize(720, 610));
    EXPECT_EQ(again.getMediaPoolWindow()->GetPosition(), wxPoint(260, 150));
    EXPECT_EQ(again.getMediaPoolWindow()->GetSize(), wxSize(900, 420));
}

} // namespace
} // namespace zentor::test
