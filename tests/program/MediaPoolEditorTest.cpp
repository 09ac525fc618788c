// A file player's editor in the running program: its "Select file(s)"
// button loads a file chosen in the file dialog into the media pool, its
// "Audio File" list shows the file at once, and the file chosen there is
// saved with the patch.
//
//   [Player] (0, 0), a Basic Audio File Player

#include "ProgramHarness.h"

#include "canvas/Body.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/MediaPoolChoice.h"
#include "gui/widgets/ZButton.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace zentor::test
{
namespace
{

constexpr const char* kFrontCenter = "/usr/share/sounds/alsa/Front_Center.wav";

wxWindow* findPoolEditorWindow(wxWindow* window, const std::function<bool(wxWindow*)>& wanted)
{
    if (!window)
        return nullptr;
    for (wxWindow* child : window->GetChildren())
    {
        if (wanted(child))
            return child;
        if (wxWindow* inner = findPoolEditorWindow(child, wanted))
            return inner;
    }
    return nullptr;
}

wxPoint poolEditorMiddleOf(wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    return wxPoint(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
}

std::string poolEditorSavedText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProgramMediaPoolEditor, SelectFilesLoadsTheChosenFileWhichTheListShowsAndTheChoiceIsSaved)
{
    ASSERT_TRUE(std::ifstream(kFrontCenter).good()) << kFrontCenter;
    Program& program = Program::get();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    const std::string path = program.openThroughOSC(
        "media-pool-editor.trunel",
        patchDocument("Files", {moduleElement("UID_2", "com.zentor.BasicAudioFilePlayer", "Player", 0, 0)}));
    ASSERT_FALSE(path.empty()) << program.logText();
    program.pump(300);
    canvas::Body* body = program.bodyOf("Player");
    ASSERT_NE(body, nullptr);
    program.moveMouse(program.screenPointOf(*body));
    wxUIActionSimulator input;
    input.MouseDblClick();
    Trunel* player = program.findModule("Player");
    ASSERT_NE(player, nullptr);
    const auto editorOf = [player] { return dynamic_cast<GUIContainer*>(player->getGUI()); };
    ASSERT_TRUE(program.waitUntil([&] { return editorOf() && editorOf()->IsShown(); }))
        << "no editor after the double-click";
    GUIContainer* editor = editorOf();
    program.pump(300);

    auto* list = static_cast<MediaPoolChoice*>(findPoolEditorWindow(
        editor, [](wxWindow* window) { return dynamic_cast<MediaPoolChoice*>(window); }));
    ASSERT_NE(list, nullptr) << "no media-pool list in the editor";
    EXPECT_EQ(list->parameter().getName(), "Audio File");
    wxWindow* select = findPoolEditorWindow(
        editor, [](wxWindow* window)
        { return dynamic_cast<ZButton*>(window) && window->GetLabel() == "Select file(s)"; });
    ASSERT_NE(select, nullptr) << "no \"Select file(s)\" button";

    // The GTK dialog gets the path typed in (Ctrl+L) and is confirmed.
    program.typeIntoFileDialog(kFrontCenter);
    program.click(poolEditorMiddleOf(select));
    ASSERT_TRUE(
        program.waitUntil([&] { return list->FindString("Front_Center.wav", true) != wxNOT_FOUND; }, 10000))
        << "\"Audio File\" does not list the chosen file";

    // The list's keys: each Down moves one item on, to the file (the pool
    // may hold files of earlier tests before it).
    const int index = list->FindString("Front_Center.wav", true);
    program.focus(list);
    wxUIActionSimulator keys;
    for (int item = list->GetSelection(); item < index; ++item)
    {
        keys.Char(WXK_DOWN);
        program.pump(50);
    }
    ASSERT_TRUE(program.waitUntil([&] { return list->parameter().getTextValue() == "Front_Center.wav"; }))
        << "the choice did not reach the parameter: " << list->parameter().getTextValue();

    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    ASSERT_TRUE(program.waitUntil(
        [&] { return poolEditorSavedText(path).find(">Front_Center.wav</Parameter>") != std::string::npos; },
        10000))
        << poolEditorSavedText(path);
    player->closeGUI();
    program.pump(100);
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

} // namespace
} // namespace zentor::test
