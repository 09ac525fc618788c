// The palette over module types that the test lists: its tree of menu
// paths, the History of use counts, activation onto a "Patchbay" double and
// what it stores when it goes.

#include "../DocumentFixture.h"

#include "app/mainwindow/ModulePalette.h"
#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "model/groups/TrunelGroup.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The window the palette adds to, found by its name.
class RecordingPatchbay : public wxWindow, public ModuleDropTarget
{
public:
    explicit RecordingPatchbay(wxWindow* parent) : wxWindow(parent, wxID_ANY) { SetName("Patchbay"); }
    void addTrunel(const std::string& identifier, int x, int y) override
    {
        added.push_back(identifier + "@" + std::to_string(x) + "," + std::to_string(y));
    }
    std::vector<std::string> added;
};

class Palette : public ::testing::Test, public DocumentWorld
{
protected:
    Palette()
    {
        list({
            {"com.test.saw", "Saw", "Sources\tOscillators\tSaw", "", 0},
            {"com.test.sine", "Sine", "Sources\tOscillators\tSine", "", 0},
            {"com.test.solo", "Solo", "Solo", "", 0},
            {"group.drums", "Drums", "Groups\tKits\tDrums", "", 1},
            // Two types of one display name.
            {"com.test.lowpass.a", "Lowpass", "Filters\tA\tLowpass", "", 0},
            {"com.test.lowpass.b", "Lowpass", "Filters\tB\tLowpass", "", 0},
        });
        frame = new wxFrame(nullptr, wxID_ANY, "host");
        patchbay = new RecordingPatchbay(frame);
    }
    ~Palette() override
    {
        if (palette)
            palette->Destroy();
        frame->Destroy();
        pumpEvents(20);
    }

    void list(std::vector<TrunelDescription> descriptions)
    {
        environment.types->next = std::move(descriptions);
        Factory::instance().rescanPlugins();
    }
    TrunelsTree& make()
    {
        palette = new TrunelsTree(frame, wxPoint(0, 70), wxSize(265, 460));
        palette->setInstance(instance.get());
        return *palette;
    }
    void destroyPalette()
    {
        delete palette;
        palette = nullptr;
    }
    std::vector<std::string> children(const wxTreeItemId& item)
    {
        std::vector<std::string> labels;
        wxTreeItemIdValue cookie;
        wxTreeCtrl* tree = palette->getTree();
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
             child = tree->GetNextChild(item, cookie))
            labels.push_back(tree->GetItemText(child).utf8_string());
        return labels;
    }
    void create(const std::string& identifier, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            delete Factory::instance().createTrunel(instance.get(), identifier);
    }
    int stored(const std::string& identifier)
    {
        int32_t count = -1;
        Prefs::readInt("/History/" + identifier, &count);
        return count;
    }
    void activate(const wxTreeItemId& item)
    {
        wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, palette->getTree(), item);
        palette->getTree()->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
    RecordingPatchbay* patchbay = nullptr;
    TrunelsTree* palette = nullptr;
};

TEST_F(Palette, TheTreeOfMenuPaths)
{
    TrunelsTree& shown = make();
    wxTreeCtrl* tree = shown.getTree();
    EXPECT_EQ(tree->GetItemText(shown.getRoot()).utf8_string(), "Available Trunels");
    EXPECT_EQ(shown.GetTitle(), "Palette");
    EXPECT_EQ(shown.GetName(), "Palette");

    // Shared branches; the children sorted.
    EXPECT_EQ(children(shown.findPath("Sources\tOscillators")), (std::vector<std::string>{"Saw", "Sine"}));
    EXPECT_EQ(children(shown.findPath("Sources")), (std::vector<std::string>{"Oscillators"}));
    // A path without a tab sits at the root under its whole path.
    const wxTreeItemId solo = shown.findPath("Solo");
    ASSERT_TRUE(solo.IsOk());
    EXPECT_EQ(tree->GetItemParent(solo), shown.getRoot());
    EXPECT_EQ(tree->GetItemText(solo).utf8_string(), "Solo");

    // Group entries in italics, their categories not.
    EXPECT_EQ(tree->GetItemFont(shown.findPath("Groups\tKits\tDrums")).GetStyle(), wxFONTSTYLE_ITALIC);
    const auto upright = [&](const std::string& path)
    {
        const wxFont font = tree->GetItemFont(shown.findPath(path));
        return !font.IsOk() || font.GetStyle() != wxFONTSTYLE_ITALIC;
    };
    EXPECT_TRUE(upright("Groups\tKits"));
    EXPECT_TRUE(upright("Sources\tOscillators\tSaw"));

    // Both oscillators go: their branches go, the root and the rest stay.
    list({
        {"com.test.solo", "Solo", "Solo", "", 0},
        {"group.drums", "Drums", "Groups\tKits\tDrums", "", 1},
    });
    EXPECT_FALSE(shown.findPath("Sources\tOscillators\tSaw").IsOk());
    EXPECT_FALSE(shown.findPath("Sources\tOscillators").IsOk());
    EXPECT_FALSE(shown.findPath("Sources").IsOk());
    EXPECT_EQ(tree->GetRootItem(), shown.getRoot());
    // ("Test" holds the built-in gain.)
    EXPECT_EQ(children(shown.getRoot()), (std::vector<std::string>{"Groups", "Solo", "Test"}));

    // A type that comes later appears at once.
    list({{"com.test.noise", "Noise", "Sources\tNoise", "", 0}});
    EXPECT_TRUE(shown.findPath("Sources\tNoise").IsOk());
    EXPECT_FALSE(shown.findPath("Solo").IsOk());
    EXPECT_EQ(children(shown.getRoot()), (std::vector<std::string>{"Sources", "Test"}));
}

// One entry going alone, as a MIDI port that is unplugged: its item goes,
// then its branches once they are empty, and the tree stays usable.
TEST_F(Palette, AnEntryThatGoesAloneTakesItsEmptyBranchesWithIt)
{
    TrunelsTree& shown = make();
    const TrunelDescription sine("com.test.sine", "Sine", "Sources\tOscillators\tSine", "", 0);
    const TrunelDescription saw("com.test.saw", "Saw", "Sources\tOscillators\tSaw", "", 0);
    shown.trunelsRemoved({sine});
    EXPECT_FALSE(shown.findPath(sine.menuPath).IsOk());
    EXPECT_EQ(children(shown.findPath("Sources\tOscillators")), (std::vector<std::string>{"Saw"}));
    shown.trunelsRemoved({saw});
    EXPECT_FALSE(shown.findPath("Sources\tOscillators").IsOk());
    EXPECT_FALSE(shown.findPath("Sources").IsOk());
    // Gone twice changes nothing; back again it is found and activated.
    shown.trunelsRemoved({saw});
    shown.trunelsAdded({saw});
    activate(shown.findPath(saw.menuPath));
    EXPECT_EQ(patchbay->added, (std::vector<std::string>{"com.test.saw@20,20"}));
}

TEST_F(Palette, ActivationAddsAtTwentyTwentyOnThePatchbay)
{
    TrunelsTree& shown = make();
    activate(shown.findPath("Sources\tOscillators\tSine"));
    EXPECT_EQ(patchbay->added, (std::vector<std::string>{"com.test.sine@20,20"}));
    // A branch does nothing.
    activate(shown.findPath("Sources\tOscillators"));
    activate(shown.getRoot());
    EXPECT_EQ(patchbay->added.size(), 1u);

    // "Use Next" finds from after the selection, any case, and adds.
    shown.getSearchField()->SetValue("SAW");
    shown.getTree()->Unselect();
    shown.useNext();
    EXPECT_EQ(patchbay->added.back(), "com.test.saw@20,20");
    // Nothing further: the root is selected and nothing is added.
    shown.useNext();
    EXPECT_EQ(shown.getTree()->GetSelection(), shown.getRoot());
    EXPECT_EQ(patchbay->added.size(), 2u);

    // History rows add their own type.
    create("com.test.solo");
    shown.sortHistory();
    shown.activateHistoryRow(0);
    EXPECT_EQ(patchbay->added.back(), "com.test.solo@20,20");
}

TEST_F(Palette, TheHistoryCountsEachModuleMade)
{
    Prefs::writeInt("/History/com.test.saw", 2);
    Prefs::writeInt("/History/com.test.sine", 4);
    Prefs::writeInt("/History/com.absent.plugin", 7);
    TrunelsTree& shown = make();
    // Loaded in count order; a type nobody lists is not shown.
    EXPECT_EQ(shown.historyRows(), (std::vector<std::string>{"Sine|4", "Saw|2"}));

    // A patch of three saws raises the count by three and moves it up.
    startEmpty();
    for (int i = 0; i < 3; ++i)
    {
        Trunel* saw = Factory::instance().createTrunel(instance.get(), "com.test.saw");
        ASSERT_NE(saw, nullptr);
        saw->applyName("Saw" + std::to_string(i));
        ASSERT_TRUE(saw->init(instance.get(), instance->getDSPInfo()));
        ASSERT_TRUE(root()->addTrunel(saw));
    }
    const std::string path = DocumentWorld::folder.path() + "/saws.trunel";
    ASSERT_TRUE(save(path));
    Prefs::writeInt("/History/com.test.saw", 2);
    shown.clearHistory();
    destroyPalette();
    TrunelsTree& again = make();
    ASSERT_TRUE(document().openDocument(path, ""));
    EXPECT_TRUE(again.isHistoryUnsorted());
    again.sortHistory();
    EXPECT_EQ(again.historyRows(), (std::vector<std::string>{"Saw|5", "Sine|4"}));
    EXPECT_EQ(stored("com.test.saw"), 5);

    // A first use shows 1 and sorts last.
    create("com.test.solo");
    again.sortHistory();
    EXPECT_EQ(again.historyRows(), (std::vector<std::string>{"Saw|5", "Sine|4", "Solo|1"}));

    // Two types of one name keep a row each, each its own count.
    create("com.test.lowpass.a", 2);
    create("com.test.lowpass.b", 3);
    again.sortHistory();
    EXPECT_EQ(again.historyRows(),
              (std::vector<std::string>{"Saw|5", "Sine|4", "Lowpass|3", "Lowpass|2", "Solo|1"}));
    again.activateHistoryRow(2);
    again.activateHistoryRow(3);
    EXPECT_EQ(patchbay->added,
              (std::vector<std::string>{"com.test.lowpass.b@20,20", "com.test.lowpass.a@20,20"}));

    // The absent type's count stays stored.
    EXPECT_EQ(stored("com.absent.plugin"), 7);
}

TEST_F(Palette, AfterAResetTheNextModuleShowsOne)
{
    Prefs::writeInt("/History/com.test.saw", 9);
    TrunelsTree& shown = make();
    EXPECT_EQ(shown.historyRows(), (std::vector<std::string>{"Saw|9"}));
    wxConfigBase::Get(false)->DeleteGroup("/History");
    shown.clearHistory();
    EXPECT_TRUE(shown.historyRows().empty());
    create("com.test.saw");
    EXPECT_EQ(shown.historyRows(), (std::vector<std::string>{"Saw|1"}));
}

TEST_F(Palette, TheCloseBoxHidesAndQuittingRecordsIt)
{
    struct Case
    {
        bool closed;
        int stored;
    };
    for (const Case& c : {Case{true, 0}, Case{false, 1}})
    {
        SCOPED_TRACE(c.closed);
        TrunelsTree& shown = make();
        shown.Show(true);
        pumpEvents(20);
        if (c.closed)
        {
            shown.Close();
            pumpEvents(20);
            EXPECT_FALSE(shown.IsShown());
        }
        destroyPalette();
        int32_t value = -1;
        Prefs::readInt("Palette.shown", &value);
        EXPECT_EQ(value, c.stored);
    }
}

} // namespace
} // namespace zentor::test
