// The drop-down lists: wheel steps at the ends and without a selection or
// items, one item a real notch, and the sizes CachedChoice shares by name.

#include "gui/widgets/Choice.h"

#include "GuiFixtures.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <cstdlib>

namespace zentor
{
namespace
{

using test::ShownFrame;

// Turns the wheel over drop-down lists on a shown frame and checks where the selection lands and
// which choice events come out. Synthetic wheel events go straight to a control's event handler
// for the table of cases, while a click from xdotool proves one notch from end to end. The fixture
// records the selection at each wxEVT_CHOICE, and that record grows until a test clears it, so it
// is emptied before every measured turn. The size tests build CachedChoice controls in a set
// order, because the first control of a name decides what later ones share.
void turnWheel(wxWindow* control, int rotation)
{
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.SetEventObject(control);
    event.SetId(control->GetId());
    event.m_wheelRotation = rotation;
    // One notch counts 120, so a rotation of -600 is five notches in a single event.
    event.m_wheelDelta = 120;
    control->GetEventHandler()->ProcessEvent(event);
}

class DropDowns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Choice events are command events and travel up to the parent, so one binding on the
        // panel hears every list made on it.
        shown.panel->Bind(
            wxEVT_CHOICE, [this](wxCommandEvent& event)
            { selections.push_back(static_cast<wxChoice*>(event.GetEventObject())->GetSelection()); });
    }

    std::vector<Choice*> makeBoth(const std::vector<wxString>& items)
    {
        const int count = int(items.size());
        const wxString* texts = items.empty() ? nullptr : items.data();
        return {new Choice(shown.panel, 330, wxPoint(10, 10), wxDefaultSize, count, texts),
                new CachedChoice("wheel", shown.panel, 331, wxPoint(10, 60), wxDefaultSize, count, texts)};
    }

    ShownFrame shown;
    std::vector<int> selections;
};

TEST_F(DropDowns, WheelSteps)
{
    // A positive rotation is away from the user and moves up the list. A selection of -1 is
    // wxNOT_FOUND, from which either direction lands on item 0.
    const struct
    {
        const char* what;
        int selected;
        int rotation;
        int result;
    } cases[] = {
        {"away at the first item", 0, 120, 0},        {"towards at the last item", 2, -120, 2},
        {"away from the middle moves up", 1, 120, 0}, {"towards from the middle moves down", 1, -120, 2},
        {"a large turn is one item", 0, -600, 1},     {"nothing selected, away", -1, 120, 0},
        {"nothing selected, towards", -1, -120, 0},   {"no rotation", 1, 0, 1},
    };
    for (const auto& c : cases)
        for (Choice* choice : makeBoth({"a", "b", "c"}))
        {
            SCOPED_TRACE(std::string(c.what) + (dynamic_cast<CachedChoice*>(choice) ? " (cached)" : ""));
            choice->SetSelection(c.selected);
            selections.clear();
            turnWheel(choice, c.rotation);
            EXPECT_EQ(c.result, choice->GetSelection());
            // An event is due only when the selection changes: 1 turned by 120 gives {0}, while 2
            // turned by -120 stays and gives none.
            const std::vector<int> expected =
                c.result == c.selected ? std::vector<int>{} : std::vector<int>{c.result};
            EXPECT_EQ(expected, selections);
            choice->Destroy();
        }
}

TEST_F(DropDowns, AListWithoutItemsIgnoresTheWheel)
{
    for (Choice* choice : makeBoth({}))
    {
        turnWheel(choice, 120);
        turnWheel(choice, -120);
        EXPECT_EQ(wxNOT_FOUND, choice->GetSelection());
    }
    EXPECT_TRUE(selections.empty());
}

TEST_F(DropDowns, ARealNotchMovesOneItem)
{
    for (Choice* choice : makeBoth({"a", "b", "c", "d"}))
    {
        SCOPED_TRACE(choice->GetId());
        choice->SetSelection(1);
        test::settle();
        wxUIActionSimulator mouse;
        mouse.MouseMove(test::screenCentre(choice));
        test::pumpEvents(50);
        selections.clear();
        // Button 5 is a notch towards the user.
        const std::string command = "DISPLAY=" + test::guiDisplay() + " xdotool click 5";
        // The shell's status is 0 only if the click was sent, so a missing tool stops the test
        // here instead of looking like a dead wheel.
        ASSERT_EQ(0, std::system(command.c_str()));
        EXPECT_TRUE(test::pumpUntil([&] { return !selections.empty(); }));
        // Pumping goes on after the first event so that a second step from the same notch would
        // show up as an extra entry.
        test::pumpEvents(200);
        EXPECT_EQ(2, choice->GetSelection());
        EXPECT_EQ(std::vector<int>{2}, selections);
    }
}

TEST(CachedChoiceSizes, OneNameSharesTheFirstBestSizeAndItsStorageHint)
{
    ShownFrame shown;
    const wxString shortItems[] = {"ab"};
    const wxString longItems[] = {"a much longer item than the first", "and another"};
    auto* first = new CachedChoice("shared size", shown.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 1,
                                   shortItems);
    auto* second = new CachedChoice("shared size", shown.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2,
                                    longItems);
    auto* alone =
        new CachedChoice("other size", shown.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, longItems);
    EXPECT_EQ(first->GetBestSize(), second->GetBestSize());
    EXPECT_LT(first->GetBestSize().x, alone->GetBestSize().x) << "a name measures its own first control";
    // The hint is the 2 characters of "ab"; the longer items of the second control do not raise
    // it.
    EXPECT_EQ(2, CachedChoice::storageHint("shared size"));

    auto* empty =
        new CachedChoice("made empty", shown.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr);
    empty->Append("now it has items");
    new CachedChoice("made empty", shown.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, longItems);
    // The name was first used by a control without items, so neither the later Append nor the
    // second control moves the hint from 0. A name never used gives -1 instead.
    EXPECT_EQ(0, CachedChoice::storageHint("made empty"));
    EXPECT_EQ(-1, CachedChoice::storageHint("never made"));

    wxArrayString array;
    array.Add("xyz");
    new CachedChoice("from an array", shown.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, array);
    EXPECT_EQ(3, CachedChoice::storageHint("from an array"));
}

} // namespace
} // namespace zentor

namespace zentor
{
namespace
{

TEST(ToolkitClassNames, EachControlIsRegisteredByItsNameOverItsBase)
{
    const struct
    {
        const char* name;
        const char* base;
    } classes[] = {{"Choice", "wxChoice"},
                   {"CachedChoice", "Choice"},
                   {"CheckBox", "wxCheckBox"},
                   {"Slider", "wxSlider"},
                   {"TextBox", "wxTextCtrl"},
                   {"StaticText", "wxGenericStaticText"},
                   {"ChangeableStaticText", "StaticText"},
                   {"ModalDialog", "wxDialog"}};
    for (const auto& c : classes)
    {
        const wxClassInfo* info = wxClassInfo::FindClass(c.name);
        ASSERT_NE(info, nullptr) << c.name;
        // A class is dynamic only when it can be created from its name.
        EXPECT_TRUE(info->IsDynamic()) << c.name;
        EXPECT_EQ(wxString(c.base), info->GetBaseClassName1()) << c.name;
    }
}

} // namespace
} // namespace zentor
