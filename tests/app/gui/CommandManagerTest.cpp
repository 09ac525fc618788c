// The key table: its 37 entries, and keys typed under the X server reaching
// a frame as the commands of the table.

#include "app/mainwindow/CommandManager.h"
#include "app/mainwindow/MainCommands.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks the key table of the shared CommandManager in two ways. The first test compares the named
// commands with the accelerator entries built from them, and the second types keys at a frame that
// was given the table through applyTo. There the result arrives as a menu event whose id is the
// command number.
TEST(CommandManager, ThirtySevenEntriesInNameOrder)
{
    CommandManager& manager = CommandManager::instance();
    const auto& commands = manager.getCommands();
    ASSERT_EQ(commands.size(), 37u);
    const std::vector<wxAcceleratorEntry>& table = manager.getTableEntries();
    ASSERT_EQ(table.size(), 37u);
    size_t index = 0;
    // Map and vector are walked in step, so the accelerator entries must follow the order of the
    // names. The size checks above keep the index in range.
    for (const auto& [name, entry] : commands)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(table[index].GetCommand(), entry.command);
        EXPECT_EQ(table[index].GetKeyCode(), entry.keyCode);
        EXPECT_EQ(table[index].GetFlags(), entry.flags);
        ++index;
    }
    EXPECT_EQ(commands.begin()->first, "Copy");
    EXPECT_EQ(commands.rbegin()->first, "Undo");

    struct Case
    {
        const char* name;
        int flags;
        int key;
        int command;
    };
    // A name holds one key, so a second key for the same command needs a second name: "Scene Zoom
    // In" and "Scene Zoom In 2" both lead to 1040.
    const Case cases[] = {
        {"Scene Zoom In", wxACCEL_CTRL, WXK_UP, 1040},
        {"Scene Zoom In 2", wxACCEL_NORMAL, WXK_PAGEUP, 1040},
        {"Scene Zoom Out 2", wxACCEL_NORMAL, WXK_PAGEDOWN, 1041},
        {"Quit", wxACCEL_ALT, WXK_F4, MainCommand::Quit},
        {"Undo", wxACCEL_CTRL, 'Z', MainCommand::Undo},
        {"Paste", wxACCEL_CTRL, 'V', MainCommand::Paste},
        {"Play - Stop", wxACCEL_CTRL, WXK_SPACE, MainCommand::PlayStop},
        {"Scene Up", wxACCEL_NORMAL, WXK_UP, MainCommand::SceneUp},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto found = commands.find(c.name);
        // Must stop the test here, because the lines below dereference the iterator.
        ASSERT_NE(found, commands.end());
        EXPECT_EQ(found->second.flags, c.flags);
        EXPECT_EQ(found->second.keyCode, c.key);
        EXPECT_EQ(found->second.command, c.command);
    }

    // Building again replaces, never adds.
    manager.buildCommands();
    EXPECT_EQ(manager.getCommands().size(), 37u);
}

TEST(CommandManager, TypedKeysRaiseTheirCommands)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "keys", wxPoint(100, 100), wxSize(300, 200));
    auto* panel = new wxPanel(frame);
    std::vector<int> raised;
    // Bound without an id, so a wrong command is recorded too and shows up in the comparison.
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { raised.push_back(event.GetId()); });
    CommandManager::instance().applyTo(frame);
    frame->Show();
    frame->Raise();
    // Typed keys go to the focused window. With the focus on a child, the test also shows that the
    // frame's table applies to keys typed inside it.
    panel->SetFocus();
    settle();

    struct Case
    {
        int key;
        int modifiers;
        int command;
    };
    wxUIActionSimulator keys;
    for (const Case& c : {Case{'G', wxMOD_CONTROL, 1021}, Case{WXK_F1, wxMOD_NONE, 1012},
                          Case{WXK_SPACE, wxMOD_CONTROL, 1030}, Case{WXK_F4, wxMOD_ALT, 1001},
                          Case{WXK_PAGEUP, wxMOD_NONE, 1040}, Case{WXK_UP, wxMOD_CONTROL, 1040}})
    {
        SCOPED_TRACE(c.command);
        raised.clear();
        ASSERT_TRUE(keys.Char(c.key, c.modifiers));
        // The simulated key comes back through the X server as an event, so the loop has to run
        // until the handler has been called.
        EXPECT_TRUE(pumpUntil([&] { return !raised.empty(); }, 2000));
        // Comparing the whole list also catches a key that raised a second command by then.
        EXPECT_EQ(raised, std::vector<int>{c.command});
    }
    // Destroy only marks a top-level window for deletion; the events pumped next let it go before
    // the test ends.
    frame->Destroy();
    pumpEvents(20);
}

} // namespace
} // namespace zentor::test
