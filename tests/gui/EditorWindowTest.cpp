// The module editor window and its change marks: marks set from many
// threads against a paced drain, a processing-thread set under the
// real-time guard, opens and closes while a thread sets, and the window's
// commands, controls and size for a small module.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/EditorWindowSizing.h"
#include "gui/framework/GUIContainer.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/ZToolBar.h"
#include "model/parameters/ParameterChangeMarks.h"

#include "support/RealtimeGuard.h"
#include "support/RecordingContext.h"
#include "support/TestModules.h"

#include "GuiFixtures.h"
#include "support/gui/GuiHarness.h"

#include "foundation/RealtimeSection.h"
#include "model/editors/EditorHost.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSource.h"
#include "model/sync/SyncSourceManager.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

// --- The marks alone ---

struct Drain
{
    // Both ends are ticks of the clock the setters share, so a drain can be placed before, across
    // or after any single set.
    uint64_t began;
    uint64_t ended;
    std::vector<int32_t> ids;
};

// Four setters mark disjoint ids while this thread drains at a slow pace. Every set and every
// drain takes a tick from one counter before and after it, and the checks at the end replay those
// ticks to find which drains could have held an id's last set.
TEST(ParameterChangeMarks, EveryIdSetFromFourThreadsReachesTheNextDrainOnceAndInOrder)
{
    constexpr int threads = 4;
    constexpr int setsPerThread = 10000;
    constexpr int32_t lowest = -9;
    // Twelve ids for each thread.
    constexpr int32_t highest = 38;
    ParameterChangeMarks marks(lowest, highest);
    std::atomic<uint64_t> clock{1};
    // The span of each id's last set; each id belongs to one thread.
    std::map<int32_t, std::pair<uint64_t, uint64_t>> lastSet;
    // One map for each setter. A thread writes into its own map and the vector is not resized, so
    // the maps need no lock. They are merged once the threads have been joined.
    std::vector<std::map<int32_t, std::pair<uint64_t, uint64_t>>> perThread(threads);
    std::atomic<int> running{threads};
    std::vector<std::thread> setters;
    for (int t = 0; t < threads; ++t)
        setters.emplace_back(
            [&, t]
            {
                for (int i = 0; i < setsPerThread; ++i)
                {
                    // Each thread steps through its own ids, four apart. Thread 1 at i = 5 marks
                    // -9 + 1 + 20 = 12, and thread 3 at its highest step marks -9 + 3 + 44 = 38,
                    // the top of the table.
                    const int32_t id = lowest + t + threads * (i % 12);
                    const uint64_t before = clock.fetch_add(1);
                    marks.mark(id);
                    // The second tick is taken after mark() has returned, so the pair encloses the
                    // call. Each pass over the same id overwrites the pair, which leaves the span
                    // of the last set.
                    perThread[size_t(t)][id] = {before, clock.fetch_add(1)};
                    std::this_thread::yield();
                }
                // Counted down after the thread's last mark, so the drain loop goes on for as long
                // as a setter may still be marking.
                running.fetch_sub(1);
            });
    std::vector<Drain> drains;
    auto drainOnce = [&]
    {
        Drain drain;
        drain.began = clock.fetch_add(1);
        marks.drain(drain.ids);
        drain.ended = clock.fetch_add(1);
        drains.push_back(std::move(drain));
    };
    while (running.load() > 0)
    {
        drainOnce();
        // The pause lets many sets of the same id pile up between two drains, which is what shows
        // that repeated marks collapse into one.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (std::thread& setter : setters)
        setter.join();
    // Marks set after the loop's last drain are still waiting. With the setters joined, this drain
    // is sure to begin after every set has ended.
    drainOnce();
    for (const auto& sets : perThread)
        for (const auto& entry : sets)
            lastSet[entry.first] = entry.second;

    // The comparison is strict, so it also rules out the same id twice within one drain.
    for (const Drain& drain : drains)
        for (size_t i = 1; i < drain.ids.size(); ++i)
            EXPECT_LT(drain.ids[i - 1], drain.ids[i]) << "not ascending";
    // With a last set spanning ticks 40 to 42, a drain over 30 to 35 is passed over, one over 41
    // to 44 is counted, and one over 45 to 47 is counted and ends the search. No two ticks are
    // equal, since fetch_add gives each value out once.
    for (const auto& [id, span] : lastSet)
    {
        // The drains that could have taken the last set: those that ended
        // after it began, up to the first that began after it ended.
        int seen = 0;
        for (const Drain& drain : drains)
        {
            if (drain.ended < span.first)
                continue;
            for (int32_t taken : drain.ids)
                seen += taken == id;
            if (drain.began > span.second)
                break;
        }
        EXPECT_EQ(seen, 1) << "id " << id;
        // Nothing is left for a later drain.
        std::vector<int32_t> rest;
        marks.drain(rest);
        EXPECT_TRUE(rest.empty());
    }
    // 38 - (-9) + 1 = 48, which is four threads times twelve ids. Without this check an id that
    // was never set would go unnoticed, because the loop above visits the ids it finds in the map.
    EXPECT_EQ(lastSet.size(), size_t(highest - lowest + 1));
}

TEST(ParameterChangeMarks, AnIdOutsideTheTableRaisesTheOverflowMark)
{
    ParameterChangeMarks marks(-2, 3);
    std::vector<int32_t> ids;
    // 7 lies above the table's upper bound of 3. It is not listed by the drain but makes its
    // return value true, while 1 is listed as usual.
    marks.mark(7);
    marks.mark(1);
    EXPECT_TRUE(marks.drain(ids));
    EXPECT_EQ(ids, std::vector<int32_t>{1});
    ids.clear();
    // The drain before this one took the overflow mark with it, so a second drain reports neither
    // ids nor an overflow.
    EXPECT_FALSE(marks.drain(ids));
    EXPECT_TRUE(ids.empty());
}

// --- A module with an editor ---

// Records the ids each refresh brought and the commands it was handed.
class RecordingPanel : public wxPanel, public ContainedGUI
{
public:
    // The height of 600 matters to the size test: it exceeds the 500 a first panel area may have,
    // so the panel has to scroll there.
    explicit RecordingPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 600))
    {
    }
    // One entry for each call, so the length of the list counts the refreshes and an entry shows
    // which ids were gathered into one.
    void refreshParameters(const std::set<int32_t>& ids) override { refreshed.push_back(ids); }
    bool handleCommand(const std::string& command, const std::string& argument) override
    {
        // Command and argument are joined with a bar, so one string comparison covers both: "x"
        // with "P" is kept as "x|P".
        commands.push_back(command + "|" + argument);
        return true;
    }
    std::vector<std::set<int32_t>> refreshed;
    std::vector<std::string> commands;
};

// A two-slider module whose flags and panel the tests choose. It exposes the protected side of the
// editor: the window through editor() and the last panel made through the panel field.
class EditedModule : public test::TwoSliderModule
{
public:
    explicit EditedModule(uint32_t flags = TrunelFlags::Default, bool panelled = true) : panelled(panelled)
    {
        setCapabilityFlags(flags);
    }
    // Closed here while this class's members and overrides still exist. By the time a base
    // destructor runs, virtual calls no longer reach them.
    ~EditedModule() override { closeGUI(); }
    ContainedGUI* createGUI(wxWindow* window) override
    {
        // Without a panel the editor window still opens, which the tests use when they need just
        // the window.
        if (!panelled)
            return nullptr;
        // The panel is a child of the window it is given, and wx deletes children with their
        // parent. The pointer is therefore good while that window is open, and the next opening
        // replaces it.
        panel = new RecordingPanel(window);
        return panel;
    }
    // Null while no window is open. A window fetched before closeGUI() must not be used after it;
    // ask again after reopening.
    GUIContainer* editor() const { return getEditorContainer(); }
    RecordingPanel* panel = nullptr;
    bool panelled;
};

class EditorWindow : public ::testing::Test
{
public:
    // showGUI() opens its windows through the host set here, so the host has to be in place before
    // a test body runs.
    void SetUp() override { setEditorHost(&host); }
    void TearDown() override
    {
        // The modules are locals of the test bodies and have closed their windows by now. Pumping
        // lets events still queued run while the host is set.
        test::pumpEvents(20);
        setEditorHost(nullptr);
    }

    ContainerEditorHost host{EditorWindowServices{}};
};

TEST_F(EditorWindow, ChangesReachThePanelAndTheWindowsListsOnGuiIdle)
{
    EditedModule module;
    module.showGUI(nullptr);
    GUIContainer* editor = module.editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(module.panel, nullptr);
    module.setParameterDouble(module.getParameter(1), 0.25);
    module.setParameterDouble(module.getParameter(0), 0.75);
    // The second set of parameter 1 falls before the idle pass, so the two sets are expected as
    // one id in one refresh.
    module.setParameterDouble(module.getParameter(1), 0.5);
    // The mode is shown by the window's own list, so its id is missing from the set the panel gets
    // and the list's selection moves to 2 instead.
    module.setParameterInt(module.getParameter(BuiltinParameter::Mode), 2);
    editor->onGuiIdle(100.0);
    ASSERT_EQ(module.panel->refreshed.size(), 1u);
    EXPECT_EQ(module.panel->refreshed[0], (std::set<int32_t>{0, 1}));
    EXPECT_EQ(editor->modeChoice()->GetSelection(), 2);
    editor->onGuiIdle(100.0);
    EXPECT_EQ(module.panel->refreshed.size(), 1u) << "an idle pass without changes refreshes nothing";
}

TEST_F(EditorWindow, AProcessingThreadSetNeitherAllocatesNorBlocks)
{
    EditedModule module;
    module.showGUI(nullptr);
    ASSERT_NE(module.editor(), nullptr);
    // Looked up before the thread starts, so the measured part consists of the sets and nothing
    // else.
    Parameter* level = module.getParameter(0);
    test::RealtimeCounts counts;
    std::thread processing(
        [&]
        {
            // Made on the processing thread itself. The inner block ends the real-time section
            // before the counts are taken, while the guard is still alive.
            test::RealtimeGuard guard;
            {
                RealtimeSection section;
                for (int i = 0; i < 1000; ++i)
                    module.setParameterDouble(level, (i % 100) / 100.0);
            }
            counts = guard.takeCounts();
        });
    // The join also makes the counts written by the thread visible here, so they can be read
    // without a lock.
    processing.join();
    EXPECT_TRUE(counts.clean()) << counts.allocations << " allocations, " << counts.blockingLocks
                                << " locks, " << counts.blockingCalls << " calls";
    // A thousand sets of one parameter reach the panel as a single refresh holding that one id.
    module.editor()->onGuiIdle(100.0);
    ASSERT_EQ(module.panel->refreshed.size(), 1u);
    EXPECT_EQ(module.panel->refreshed[0], (std::set<int32_t>{0}));
}

TEST_F(EditorWindow, OpensAndClosesWhileAThreadSetsTouchNoFreedWindow)
{
    // No panel is made, so the thousand rounds exercise the window and its link to the module's
    // changes.
    EditedModule module(TrunelFlags::Default, false);
    Parameter* level = module.getParameter(0);
    std::atomic<bool> stop{false};
    std::thread setter(
        [&]
        {
            int i = 0;
            while (!stop.load())
                module.setParameterDouble(level, (++i % 100) / 100.0);
        });
    for (int i = 0; i < 1000; ++i)
    {
        module.showGUI(nullptr);
        ASSERT_NE(module.editor(), nullptr);
        // The setter keeps running across the close, so a change may arrive while the window is
        // being taken down.
        module.closeGUI();
        // Events run in rounds 0, 50, 100 and so on, twenty times in all. Work that wx put off
        // when a window closed thus gets its turn while the other thread still sets.
        if (i % 50 == 0)
            test::pumpEvents(0);
    }
    // The thread holds the module by reference, so it is stopped and joined before the module goes
    // out of scope.
    stop.store(true);
    setter.join();
    EXPECT_EQ(module.editor(), nullptr);
}

TEST_F(EditorWindow, CommandsGoToTheWindowOrBareToThePanel)
{
    struct Row
    {
        const char* name;
        uint32_t flags;
        std::string command;
        bool handled;
        // Items of the preset list afterwards; -1 when it has none.
        int presetItems;
        // What the panel got, "" for nothing.
        std::string panelGot;
    };
    // The prefix decides where a command goes. UI_CONTAINER_ commands stay with the window, which
    // reports them handled even when it has no preset list or does not act on the rest.
    // UI_CONTAINED_ is cut off and the remainder goes to the panel, so "UI_CONTAINED_x" arrives as
    // "x".
    const Row rows[] = {
        {"a preset added, with preset controls", TrunelFlags::Default, "UI_CONTAINER_Preset_Add", true, 1,
         ""},
        {"a preset added, without them", TrunelFlags::MidiLearn | TrunelFlags::ProcessingMode,
         "UI_CONTAINER_Preset_Add", true, -1, ""},
        {"another window command", TrunelFlags::Default, "UI_CONTAINER_x", true, 0, ""},
        {"a panel command", TrunelFlags::Default, "UI_CONTAINED_x", true, 0, "x|P"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EditedModule module(row.flags);
        module.showGUI(nullptr);
        GUIContainer* editor = module.editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(module.handleCommand(row.command, "P"), row.handled);
        if (row.presetItems < 0)
            EXPECT_EQ(editor->presetChoice(), nullptr);
        else
        {
            ASSERT_NE(editor->presetChoice(), nullptr);
            EXPECT_EQ(int(editor->presetChoice()->GetCount()), row.presetItems);
            // A list that exists but is empty is greyed out. Adding the first preset enables it.
            EXPECT_EQ(editor->presetChoice()->IsEnabled(), row.presetItems > 0);
        }
        if (row.panelGot.empty())
            EXPECT_TRUE(module.panel->commands.empty());
        else
            EXPECT_EQ(module.panel->commands, std::vector<std::string>{row.panelGot});
    }
}

TEST_F(EditorWindow, TheControlsFollowTheModulesFlags)
{
    struct Row
    {
        const char* name;
        uint32_t flags;
        bool upperBar;
        bool presets;
        bool tools;
        bool learn;
        bool mode;
    };
    // The upper bar is there when presets or tools are wanted. Learn and mode alone do not bring
    // it, since their controls sit elsewhere.
    const Row rows[] = {
        {"every flag", TrunelFlags::Default, true, true, true, true, true},
        {"presets only", TrunelFlags::Presets, true, true, false, false, false},
        {"tools only", TrunelFlags::RandomizeMutate, true, false, true, false, false},
        {"learn and mode", TrunelFlags::MidiLearn | TrunelFlags::ProcessingMode, false, false, false, true,
         true},
        {"none", 0, false, false, false, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EditedModule module(row.flags);
        module.showGUI(nullptr);
        GUIContainer* editor = module.editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->upperToolBar() != nullptr, row.upperBar);
        EXPECT_EQ(editor->presetChoice() != nullptr, row.presets);
        // The Mutate button stands for the tools, as it has no accessor and is found by its window
        // id.
        EXPECT_EQ(editor->FindWindow(EditorWindowId::Mutate) != nullptr, row.tools);
        EXPECT_EQ(editor->learnButton() != nullptr, row.learn);
        EXPECT_EQ(editor->modeChoice() != nullptr, row.mode);
        // Rename depends on no flag, so it is expected even in the row with none.
        EXPECT_NE(editor->FindWindow(EditorWindowId::Rename), nullptr);
        EXPECT_EQ(editor->syncChoice(), nullptr) << "a module that follows no sync source";
        if (row.mode)
        {
            EXPECT_EQ(editor->modeChoice()->GetCount(), 3u);
        }
    }
}

TEST(EditorWindowSizing, TheFirstPanelAreaIsTheBestSizeWithinTheCapsWithRoomForAScrollBar)
{
    using editor_sizing::Extent;
    struct Case
    {
        const char* what;
        Extent best;
        Extent expected;
    };
    // The caps are 1000 wide and 500 high, and the bar passed below is 16 thick. A panel of 300 by
    // 2000 is cut to 500 high and gains the bar's width, 316. One already 1000 wide gains nothing,
    // because the cap holds after the bar is added. The unset size of -1 becomes 0.
    const Extent cap{1000, 500};
    const Case cases[] = {
        {"fits", {300, 200}, {300, 200}},
        {"too high: scrolls down, a bar's width more", {300, 2000}, {316, 500}},
        {"too wide: scrolls across, a bar's height more", {3000, 200}, {1000, 216}},
        {"both", {3000, 3000}, {1000, 500}},
        {"too high and as wide as the cap", {1000, 900}, {1000, 500}},
        {"nothing", {-1, -1}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Extent area = editor_sizing::firstPanelArea(c.best, cap, 16);
        EXPECT_EQ(area.width, c.expected.width);
        EXPECT_EQ(area.height, c.expected.height);
    }
}

TEST(EditorWindowSizing, ANewWindowCascadesFromTheLastAndStartsAgainAtTheCornerOffTheDisplay)
{
    using editor_sizing::kCascadeStep;
    // Left, top, width and height: the right edge is at 1280 and the bottom at 30 + 994 = 1024.
    const DisplayArea display{0, 30, 1280, 994};
    struct Case
    {
        const char* what;
        editor_sizing::Point previous;
        editor_sizing::Extent size;
        editor_sizing::Point expected;
    };
    // The step is 24. From x = 900 a window 400 wide would end at 1324, past 1280, so both
    // coordinates start again at 24 and 54. From 856 and 700 it ends at exactly 1280 and 1024,
    // which still counts as inside.
    const Case cases[] = {
        {"a step on", {100, 100}, {400, 300}, {100 + kCascadeStep, 100 + kCascadeStep}},
        {"would leave at the right", {900, 100}, {400, 300}, {kCascadeStep, 30 + kCascadeStep}},
        {"would leave at the bottom", {100, 720}, {400, 300}, {kCascadeStep, 30 + kCascadeStep}},
        {"ends exactly at the edge", {856, 700}, {400, 300}, {880, 724}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const editor_sizing::Point placed = editor_sizing::cascade(c.previous, c.size, display);
        EXPECT_EQ(placed.x, c.expected.x);
        EXPECT_EQ(placed.y, c.expected.y);
    }
}

TEST_F(EditorWindow, SizeAndPlaceComeFromTheSavedRectangle)
{
    {
        SCOPED_TRACE("no saved size: the panel's best size within the caps and the bars whole");
        EditedModule module;
        module.showGUI(nullptr);
        GUIContainer* editor = module.editor();
        ASSERT_NE(editor, nullptr);
        test::pumpEvents(100);
        wxScrolledWindow* area = editor->panelArea();
        ASSERT_NE(area, nullptr);
        // Built in screen coordinates, because the bars and the area are compared through their
        // screen rectangles.
        const wxRect client(editor->ClientToScreen(wxPoint(0, 0)), editor->GetClientSize());
        EXPECT_EQ(area->GetSize().GetHeight(), editor_sizing::kFirstPanelHeight)
            << "the panel is 600 high, the cap 500";
        for (wxWindow* bar : {static_cast<wxWindow*>(editor->upperToolBar()),
                              static_cast<wxWindow*>(editor->getToolBar()), static_cast<wxWindow*>(area)})
            EXPECT_TRUE(client.Contains(bar->GetScreenRect()))
                << bar->GetScreenRect().y << " in " << client.y << "+" << client.height;
        EXPECT_GE(area->GetVirtualSize().GetHeight(), 600) << "the rest of the panel scrolls";
        EXPECT_GE(area->GetClientSize().GetWidth(), 200) << "room for the panel beside the scroll bar";

        // A larger window: the panel takes the room.
        editor->SetClientSize(500, 900);
        editor->Layout();
        // Once the area is larger than the panel's best size, the panel is stretched to fill it
        // and is no longer held at 600.
        EXPECT_EQ(module.panel->GetSize(), area->GetClientSize());
        EXPECT_GT(module.panel->GetSize().GetHeight(), 600);
        // Shrunk by the user: the bars keep their room, the panel scrolls.
        editor->SetClientSize(10, 10);
        editor->Layout();
        EXPECT_GE(editor->GetClientSize().GetWidth(), editor->getToolBar()->GetMinSize().GetWidth());
        EXPECT_GE(area->GetPosition().y, editor->getToolBar()->GetRect().GetBottom());
        EXPECT_GT(area->GetClientSize().GetHeight(), 0);

        SCOPED_TRACE("a second window without a saved place opens a step from the first");
        // Opened while the first window is still there, since its position is compared with that
        // window's place at this moment.
        EditedModule second;
        second.showGUI(nullptr);
        ASSERT_NE(second.editor(), nullptr);
        EXPECT_EQ(second.editor()->GetPosition(),
                  editor->GetPosition() + wxPoint(editor_sizing::kCascadeStep, editor_sizing::kCascadeStep));
    }
    {
        SCOPED_TRACE("a saved rectangle on the display");
        EditedModule module;
        Geometry saved;
        saved.x = 120;
        saved.y = 90;
        saved.w = 433;
        saved.h = 222;
        // Set before the window opens, because the rectangle is read on opening.
        module.setWindowRect(saved);
        module.showGUI(nullptr);
        GUIContainer* editor = module.editor();
        ASSERT_NE(editor, nullptr);
        test::pumpEvents(100);
        // The size saved is the client area's, as the window saves it.
        EXPECT_EQ(editor->GetClientSize(), wxSize(433, 222));
        EXPECT_EQ(editor->GetScreenPosition(), wxPoint(120, 90));
        // Closed and opened again: the same place and size.
        module.closeGUI();
        // Read after the close, so this is the size the module kept and will open with next.
        EXPECT_EQ(module.getWindowRect().w, 433.0f);
        EXPECT_EQ(module.getWindowRect().h, 222.0f);
        module.showGUI(nullptr);
        editor = module.editor();
        ASSERT_NE(editor, nullptr);
        test::pumpEvents(100);
        EXPECT_EQ(editor->GetClientSize(), wxSize(433, 222));
        EXPECT_EQ(editor->GetScreenPosition(), wxPoint(120, 90));

        // A move changes only x and y.
        editor->Move(wxPoint(150, 110));
        // The new place reaches the module through window events, so they have to run before the
        // rectangle is read back.
        test::pumpEvents(200);
        const Geometry moved = module.getWindowRect();
        EXPECT_EQ(moved.x, 150.0f);
        EXPECT_EQ(moved.y, 110.0f);
        EXPECT_EQ(moved.w, 433.0f);
        EXPECT_EQ(moved.h, 222.0f);
    }
    {
        SCOPED_TRACE("a saved size too small for the bars, or beyond any display, is held");
        // One extent far below the bars' minimum and one far above any screen. The small one is
        // raised to the least client size, the large one is held to a width of at most 16384.
        for (const float extent : {1.0f, 1.0e9f})
        {
            EditedModule module;
            module.setWindowRect(Geometry{100.0f, 100.0f, extent, extent});
            module.showGUI(nullptr);
            GUIContainer* editor = module.editor();
            ASSERT_NE(editor, nullptr);
            const wxSize least = editor->GetMinClientSize();
            const wxSize size = editor->GetClientSize();
            EXPECT_GE(size.GetWidth(), least.GetWidth());
            EXPECT_GE(size.GetHeight(), least.GetHeight());
            EXPECT_LE(size.GetWidth(), 16384);
            EXPECT_GE(least.GetWidth(), editor->getToolBar()->GetMinSize().GetWidth());
        }
    }
    {
        SCOPED_TRACE("a corner off every display centres it");
        EditedModule module;
        Geometry saved;
        saved.x = -5000;
        saved.y = -5000;
        saved.w = 300;
        saved.h = 200;
        module.setWindowRect(saved);
        module.showGUI(nullptr);
        GUIContainer* editor = module.editor();
        ASSERT_NE(editor, nullptr);
        const wxRect display = wxGetClientDisplayRect();
        const wxRect placed = editor->GetScreenRect();
        // The centres are compared, with two pixels allowed for the halves lost in integer
        // division.
        EXPECT_NEAR(placed.GetLeft() + placed.GetWidth() / 2, display.GetLeft() + display.GetWidth() / 2, 2);
        EXPECT_NEAR(placed.GetTop() + placed.GetHeight() / 2, display.GetTop() + display.GetHeight() / 2, 2);
    }
}

// A module that is a sync source and can follow one.
class SourceModule : public EditedModule, public SyncSource
{
public:
    // FollowsSync gives the window its sync list. No panel is made, as the tests of that list do
    // not need one.
    explicit SourceModule(const std::string& name)
        : EditedModule(TrunelFlags::Default | TrunelFlags::FollowsSync, false)
    {
        assignName(name);
    }
    // The qualified name takes the module's own id. A plain getUID() here would call this override
    // again without end.
    const std::string& getUID() const override { return Trunel::getUID(); }
};

class SyncContext : public test::RecordingContext
{
public:
    SyncSourceManager* getSyncSourceManager() override { return &manager; }
    // Each context has its own manager, so a test starts with no sources but those it adds.
    SyncSourceManager manager;
};

std::vector<std::string> entries(Choice* choice)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        out.push_back(choice->GetString(i).utf8_string());
    return out;
}

TEST_F(EditorWindow, TheSyncListOffersOtherSourcesAndOnlyTheParentGroup)
{
    // Declared first and so destroyed last: the groups and modules below hold a pointer to it.
    SyncContext context;
    TrunelGroup parent;
    TrunelGroup other;
    SourceModule clock("Clock");
    SourceModule module("Self");
    for (Contextual* each : std::initializer_list<Contextual*>{&parent, &other, &clock, &module})
        each->setContext(&context);
    module.setParent(&parent);
    for (SyncSource* source : std::initializer_list<SyncSource*>{&module, &parent, &clock, &other})
        context.manager.addSource(source);

    module.showGUI(nullptr);
    GUIContainer* editor = module.editor();
    ASSERT_NE(editor, nullptr);
    Choice* sync = editor->syncChoice();
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(sync->IsShown());
    // Four sources were added. The module itself and the group that is not its parent are left
    // out, and the parent appears as "Same as group" and not by name.
    EXPECT_EQ(entries(sync), (std::vector<std::string>{"None", "Same as group", "Clock"}));
    EXPECT_EQ(sync->GetSelection(), 0);

    // Sources that come later: another group is not offered, the parent is.
    SourceModule beat("Beat");
    beat.setContext(&context);
    TrunelGroup late;
    late.setContext(&context);
    context.manager.addSource(&beat);
    context.manager.addSource(&late);
    EXPECT_EQ(entries(sync), (std::vector<std::string>{"None", "Same as group", "Clock", "Beat"}));

    // Following the chosen one, then losing it or another one: "None".
    sync->SetSelection(2);
    // Setting a selection from code sends no event in wx, so the user's choice is played by hand,
    // with the index in the event's integer.
    wxCommandEvent chosen(wxEVT_CHOICE, EditorWindowId::SyncChoice);
    chosen.SetInt(2);
    editor->ProcessWindowEvent(chosen);
    EXPECT_EQ(module.SyncListener::getSource(), static_cast<SyncSource*>(&clock));
    // The followed source goes away while the window is open. The list drops its entry and falls
    // back to "None", and "Beat" moves from index 3 to 2.
    context.manager.removeSource(&clock);
    EXPECT_EQ(entries(sync), (std::vector<std::string>{"None", "Same as group", "Beat"}));
    EXPECT_EQ(sync->GetSelection(), 0);
    // This time the entry is selected in the list alone, with no event sent, and removing its
    // source must still bring the list back to "None".
    sync->SetSelection(2);
    context.manager.removeSource(&beat);
    EXPECT_EQ(sync->GetSelection(), 0);

    // The window goes first, then the sources leave the manager before they are destroyed. The
    // clock and the beat were removed above, so they are not in this list.
    module.closeGUI();
    for (SyncSource* source : std::initializer_list<SyncSource*>{&module, &parent, &other, &late})
        context.manager.removeSource(source);
    module.SyncListener::setSource(nullptr);
    module.setParent(nullptr);
}

} // namespace
} // namespace zentor
