#include "gui/framework/SkinLook.h"
#include "gui/framework/TrunelGUI.h"

#include "support/TempSettings.h"
#include "support/gui/FakeDisplayLayout.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

namespace zentor
{
namespace
{

using test::FakeDisplay;
using test::FakeDisplayLayout;

// A 1280 x 1024 display with a 40-pixel task bar at its bottom, and a second
// display of 1024 x 768 to its right without one.
FakeDisplayLayout twoDisplays()
{
    return FakeDisplayLayout({FakeDisplay{{0, 0, 1280, 1024}, {0, 0, 1280, 984}},
                              FakeDisplay{{1280, 0, 1024, 768}, {1280, 0, 1024, 768}}});
}

class FixedWindow : public TrunelGUI
{
public:
    int getWidth() override { return 300; }
    int getHeight() override { return 200; }
    int getX() override { return 40; }
    int getY() override { return 30; }
    const WindowRect& storedRect() const { return rect; }
};

struct PlacementCase
{
    const char* what;
    WindowRect saved;
    bool useDefault;
    wxPoint position;
};

TEST(WindowPlacement, CheckPositionKeepsOnlyPositionsWithAnEndOfTheTopEdgeOnADisplay)
{
    FakeDisplayLayout layout({FakeDisplay{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}});
    const PlacementCase cases[] = {
        {"on the display", {100, 50, 300, 200}, false, {100, 50}},
        {"(0, 0) is no position", {0, 0, 300, 200}, true, {-1, -1}},
        {"x of -1 whatever y", {-1, 400, 300, 200}, true, {-1, -1}},
        {"fractions truncate toward zero", {100.9f, 50.7f, 300, 200}, false, {100, 50}},
        // The corner on a display that is gone, the right end +25 on this one.
        {"right end plus 25 on a display", {-400, 100, 380, 200}, false, {-400, 100}},
        {"right end plus 24 short of it", {-400, 100, 374, 200}, true, {-1, -1}},
        {"both ends off every display", {2000, 100, 300, 200}, true, {-1, -1}},
        {"corner on the task bar", {100, 990, 300, 200}, true, {-1, -1}},
        {"a NaN corner is no display", {std::nanf(""), -5000, 300, 200}, true, {-1, -1}},
    };
    for (const PlacementCase& c : cases)
    {
        FixedWindow window;
        wxPoint position(7, 7);
        bool useDefault = false;
        window.checkPosition(c.saved, position, useDefault);
        EXPECT_EQ(c.useDefault, useDefault) << c.what;
        EXPECT_EQ(c.position, position) << c.what;
    }
}

TEST(WindowPlacement, CheckPositionNeverClearsUseDefault)
{
    FakeDisplayLayout layout({FakeDisplay{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}}});
    FixedWindow window;
    wxPoint position;
    bool useDefault = true;
    window.checkPosition(WindowRect{100, 100, 300, 200}, position, useDefault);
    EXPECT_TRUE(useDefault);
    EXPECT_EQ(wxPoint(100, 100), position);
}

TEST(WindowPlacement, TaskBarPointsAreOffScreenBoundsIncluded)
{
    const FakeDisplayLayout layout = twoDisplays();
    const struct
    {
        int x, y;
        bool onDisplay;
    } points[] = {
        {0, 0, true},      {1279, 983, true},   {0, 984, false},    {1279, 984, false},
        {0, 1023, false},  {1279, 1023, false}, {640, 1000, false}, {1280, 0, true},
        {2303, 767, true}, {2303, 768, false},  {-1, 0, false},     {1500, 900, false},
    };
    for (const auto& p : points)
        EXPECT_EQ(p.onDisplay, isPointOnDisplay(p.x, p.y)) << p.x << ", " << p.y;

    FixedWindow window;
    EXPECT_FALSE(window.setRect(WindowRect{600, 1000, 300, 200}));
    wxPoint position;
    bool useDefault = false;
    window.checkPosition(WindowRect{600, 1000, 300, 200}, position, useDefault);
    EXPECT_TRUE(useDefault);
}

TEST(WindowPlacement, SetRectNeedsTheCornerOnADisplayAndOneExtent)
{
    const FakeDisplayLayout layout = twoDisplays();
    const struct
    {
        const char* what;
        WindowRect rect;
        bool accepted;
    } cases[] = {
        {"plain", {10, 20, 300, 200}, true},
        {"width 0, height 100", {10, 20, 0, 100}, true},
        {"0 x 0", {10, 20, 0, 0}, false},
        {"both negative", {10, 20, -5, -5}, false},
        {"corner off every display", {5000, 20, 300, 200}, false},
    };
    for (const auto& c : cases)
    {
        FixedWindow window;
        EXPECT_EQ(c.accepted, window.setRect(c.rect)) << c.what;
        const WindowRect kept = window.storedRect();
        if (c.accepted)
            EXPECT_EQ(c.rect.width, kept.width) << c.what;
        else
            EXPECT_EQ(-1.0f, kept.x) << c.what;
    }
}

TEST(WindowPlacement, GetRectReadsTheFourExtents)
{
    FixedWindow window;
    const WindowRect rect = window.getRect();
    EXPECT_EQ(40.0f, rect.x);
    EXPECT_EQ(30.0f, rect.y);
    EXPECT_EQ(300.0f, rect.width);
    EXPECT_EQ(200.0f, rect.height);
}

TEST(WindowPlacement, ImagePathJoinsTheProgramFolderWithSlashes)
{
    test::TempSettings settings;
    std::string path = "old";
    imagePath("peakOn.gif", path);
    EXPECT_EQ("/images/peakOn.gif", path);
    Prefs::writeString(SettingsKeys::Application_baseDir_x64, "/opt/trunel");
    imagePath("peakOn.gif", path);
    EXPECT_EQ("/opt/trunel/images/peakOn.gif", path);
}

class BackgroundSkin : public SkinLook
{
public:
    explicit BackgroundSkin(SkinColour background) : background(background) { setSkinLook(this); }
    ~BackgroundSkin() override { setSkinLook(nullptr); }
    SkinColour colour(const std::string& key) const override
    {
        return key == "trunel.window.background.color" ? background : unsetColour();
    }
    SkinColour unsetColour() const override { return SkinColour{0.5f, 0.5f, 0.5f, 0.0f}; }
    wxBitmap buttonImage(ButtonImage) const override { return wxBitmap(); }

private:
    SkinColour background;
};

TEST(WindowPlacement, SkinBackgroundAppliesOnlyWhenTheSkinSetsIt)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "placement");
    frame->SetBackgroundColour(wxColour(1, 2, 3));
    {
        // Equal to the unset colour in all four components.
        BackgroundSkin unset(SkinColour{0.5f, 0.5f, 0.5f, 0.0f});
        applySkinBackground(frame);
        EXPECT_EQ(wxColour(1, 2, 3), frame->GetBackgroundColour());
    }
    {
        // Differs in alpha only: set, and alpha is not used.
        BackgroundSkin set(SkinColour{0.5f, 0.25f, 1.0f, 1.0f});
        applySkinBackground(frame);
        EXPECT_EQ(wxColour(127, 63, 255), frame->GetBackgroundColour());
    }
    frame->Destroy();
}

} // namespace
} // namespace zentor
