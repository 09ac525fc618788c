/*
 * Round-trips window geometry through Prefs: a test has a frame saved, or writes the four integers
 * itself, then checks the stored keys or a frame restored from them. Each key is the frame's
 * title, or the name a test has given it, followed by .x, .y, .w or .h. The fixture holds
 * temporary settings and one fake display, so positions are judged against known rectangles.
 * Frames go into one list, and TearDown destroys whatever is in it.
 */
#include "app/startup/ApplicationServices.h"
#include "foundation/Prefs.h"
#include "support/TempSettings.h"
#include "support/gui/FakeDisplayLayout.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace zentor
{
namespace
{

using test::FakeDisplay;
using test::FakeDisplayLayout;

// One 1280 x 1024 display with a 40-pixel task bar at its bottom.
FakeDisplayLayout oneDisplayWithTaskBar()
{
    return FakeDisplayLayout({FakeDisplay{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}});
}

struct Stored
{
    int x, y, w, h;
};

Stored stored(const std::string& title)
{
    // -2 survives in a field whose key was never written. It has to differ from -1, which a save
    // writes for an unknown position.
    Stored s{-2, -2, -2, -2};
    Prefs::readInt(title + ".x", &s.x);
    Prefs::readInt(title + ".y", &s.y);
    Prefs::readInt(title + ".w", &s.w);
    Prefs::readInt(title + ".h", &s.h);
    return s;
}

void store(const std::string& title, Stored s)
{
    Prefs::writeInt(title + ".x", s.x);
    Prefs::writeInt(title + ".y", s.y);
    Prefs::writeInt(title + ".w", s.w);
    Prefs::writeInt(title + ".h", s.h);
}

class FrameGeometry : public ::testing::Test
{
protected:
    wxFrame* frame(const char* title)
    {
        // This starting size matches no geometry stored by these tests, so a frame that restoring
        // left alone can be told from one that was resized.
        auto* made = new wxFrame(nullptr, wxID_ANY, title, wxPoint(100, 80), wxSize(400, 300));
        frames.push_back(made);
        return made;
    }
    void TearDown() override
    {
        for (wxFrame* made : frames)
            made->Destroy();
        // Destroy() on a top-level window only queues the deletion. Pumping lets it happen while
        // the fixture's settings and layout still exist.
        test::pumpEvents(10);
    }
    test::TempSettings settings;
    FakeDisplayLayout layout = oneDisplayWithTaskBar();
    std::vector<wxFrame*> frames;
};

TEST_F(FrameGeometry, OneTitleSharesOneStoredGeometry)
{
    wxFrame* first = frame("Monitor");
    first->SetSize(120, 90, 420, 310);
    saveFrameGeometry(first);
    const Stored s = stored("Monitor");
    EXPECT_EQ(s.x, 120);
    EXPECT_EQ(s.y, 90);
    EXPECT_EQ(s.w, 420);
    EXPECT_EQ(s.h, 310);

    wxFrame* second = frame("Monitor");
    restoreFrameGeometry(second);
    EXPECT_EQ(second->GetPosition(), wxPoint(120, 90));
    EXPECT_EQ(second->GetSize(), wxSize(420, 310));
    // Another title has its own.
    wxFrame* other = frame("Palette");
    restoreFrameGeometry(other);
    EXPECT_EQ(other->GetSize(), wxSize(400, 300));
}

// The main window's title names the open patch: its place is kept under its
// name, so it is found again whatever patch was open, and one patch after
// another writes no new keys.
TEST_F(FrameGeometry, ANamedFrameIsStoredUnderItsNameWhateverItsTitle)
{
    wxFrame* window = frame("Trunel - first.trunel");
    window->SetName("TopFrame");
    window->SetSize(130, 70, 640, 480);
    saveFrameGeometry(window);
    window->SetTitle("Trunel - second.trunel");
    window->SetSize(140, 75, 600, 400);
    saveFrameGeometry(window);
    // Still -2, so neither save wrote a key under a title.
    EXPECT_EQ(stored("Trunel - first.trunel").x, -2);
    EXPECT_EQ(stored("Trunel - second.trunel").x, -2);
    const Stored s = stored("TopFrame");
    EXPECT_EQ(s.x, 140);
    EXPECT_EQ(s.w, 600);

    wxFrame* next = frame("Trunel");
    next->SetName("TopFrame");
    restoreFrameGeometry(next);
    EXPECT_EQ(next->GetPosition(), wxPoint(140, 75));
    EXPECT_EQ(next->GetSize(), wxSize(600, 400));
}

TEST_F(FrameGeometry, PositionsOffTheDisplaysAreStoredAsUnknown)
{
    struct Case
    {
        const char* what;
        wxPoint position;
        int x, y;
    };
    // The work area ends at y = 984 and the display at x = 1280. So y = 990 is on the display but
    // under the task bar, and x = 1300 is past the right edge; both lose their position, yet the
    // size is stored.
    const Case cases[] = {
        {"on the display", {300, 200}, 300, 200},
        {"on the task bar", {300, 990}, -1, -1},
        {"beyond the display", {1300, 200}, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every pass saves under the same title. The first leaves 300, 200 behind, so the later
        // ones pass only if -1 is really written over it.
        wxFrame* made = frame("Editor");
        made->SetSize(c.position.x, c.position.y, 320, 240);
        saveFrameGeometry(made);
        const Stored s = stored("Editor");
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.w, 320);
        EXPECT_EQ(s.h, 240);
    }
}

// Without a window manager nothing minimises a window: this one says it is.
class MinimisedFrame : public wxFrame
{
public:
    MinimisedFrame() : wxFrame(nullptr, wxID_ANY, "Editor", wxPoint(300, 200), wxSize(320, 240)) {}
    bool IsIconized() const override { return true; }
};

TEST_F(FrameGeometry, SavedWhileMinimisedKeepsTheOld)
{
    // All four numbers differ from the frame's own 300, 200, 320, 240, so a save that wrote even
    // one of them would show.
    store("Editor", {50, 60, 500, 400});
    auto* made = new MinimisedFrame;
    frames.push_back(made);
    saveFrameGeometry(made);
    const Stored s = stored("Editor");
    EXPECT_EQ(s.x, 50);
    EXPECT_EQ(s.y, 60);
    EXPECT_EQ(s.w, 500);
    EXPECT_EQ(s.h, 400);
}

TEST_F(FrameGeometry, ACornerOnTheTaskBarIsCentredAtTheStoredSize)
{
    struct Case
    {
        const char* what;
        Stored s;
    };
    // Each corner misses the work area: y = 1000 is below 984, -1 is the unknown mark, and x =
    // 2000 is right of 1280. The size is usable in all three and must be kept.
    const Case cases[] = {
        {"corner on the task bar", {300, 1000, 500, 350}},
        {"no position stored", {-1, -1, 500, 350}},
        {"a display that is gone", {2000, 100, 500, 350}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        store("Mixer", c.s);
        wxFrame* made = frame("Mixer");
        restoreFrameGeometry(made);
        EXPECT_EQ(made->GetSize(), wxSize(500, 350));

        // The toolkit centres a second frame of the same size, so the test needs no coordinates of
        // its own. The sizes must agree, because the centred corner depends on them.
        wxFrame* reference = frame("Reference");
        reference->SetSize(500, 350);
        reference->Centre(wxBOTH);
        EXPECT_EQ(made->GetPosition(), reference->GetPosition());
    }
    // Nothing stored: centred at its own size.
    wxFrame* fresh = frame("Fresh");
    restoreFrameGeometry(fresh);
    EXPECT_EQ(fresh->GetSize(), wxSize(400, 300));
    wxFrame* reference = frame("Reference");
    reference->Centre(wxBOTH);
    EXPECT_EQ(fresh->GetPosition(), reference->GetPosition());
}

} // namespace
} // namespace zentor
