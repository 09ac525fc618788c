// The wave-view windows of a panel's "WaveView" buttons: one per parameter,
// raised when asked again, forgotten when the user closes it, and closed
// with the panel so that none reports to a panel that is gone.

#include "gui/panels/WaveViewWindows.h"

#include "media/AudioDataProvider.h"
#include "model/parameters/Parameter.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// The panel's window bookkeeping runs here against an opener that creates plain objects in place
// of toolkit windows and logs what happens to them. The fixture installs the opener globally, a
// button parameter carries the audio provider, and the panel object opens, raises and closes
// through the opener's windows. Closed windows stay allocated in the opener, so a late call
// reaches a live object and is reported through its flag. Each panel object is local to a test
// body and is therefore destroyed while the opener is still installed or at least alive.
class SilentWaveProvider : public AudioDataProvider
{
public:
    uint32_t getNumFrames() const override { return 0; }
    uint32_t getNumChannels() const override { return 1; }
    const float* getChannelData(uint32_t) const override { return nullptr; }
};

// Records what is done to each window; a window closed by its panel must
// not be closed again, and one the user closed must not be touched again.
class RecordingWaveViewOpener : public WaveViewOpener
{
public:
    // Serves as window and view at once; view() returns the object itself, so the pointer handed
    // to waveViewClosing() is the one the panel got from view().
    struct Window : WaveViewWindow, WaveViewBase
    {
        Window(RecordingWaveViewOpener& opener, WaveViewParent& told) : opener(opener), told(told) {}
        WaveViewBase* view() override { return this; }
        void raise() override
        {
            EXPECT_FALSE(gone) << "raise of a closed window";
            opener.log.push_back("raise");
        }
        void close() override
        {
            EXPECT_FALSE(gone) << "close of a closed window";
            gone = true;
            opener.log.push_back("close");
        }
        // The user's close box.
        void userCloses()
        {
            // A failed ASSERT returns from this method, so the panel is not told of the same
            // closing twice.
            ASSERT_FALSE(gone);
            // The panel is told before gone is set. If it answered with close(), the log would
            // hold an extra "close" ahead of "closed by the user", and the comparison of the log
            // would fail.
            told.waveViewClosing(this);
            gone = true;
            opener.log.push_back("closed by the user");
        }
        RecordingWaveViewOpener& opener;
        WaveViewParent& told;
        bool gone = false;
    };

    // Ownership stays with windows; the caller gets a bare pointer. Each window is allocated on
    // its own, so the pointer holds when the vector grows.
    WaveViewWindow* open(wxWindow* parent, AudioDataProvider& provider, WaveViewParent& told) override
    {
        EXPECT_EQ(parent, expectedParent);
        providers.push_back(&provider);
        windows.push_back(std::make_unique<Window>(*this, told));
        log.push_back("open");
        return windows.back().get();
    }

    // Null unless a test sets it, which suits the tests that build their panel object with a null
    // parent.
    wxWindow* expectedParent = nullptr;
    std::vector<AudioDataProvider*> providers;
    std::vector<std::unique_ptr<Window>> windows;
    std::vector<std::string> log;
};

class WaveViewButtons : public ::testing::Test
{
protected:
    void SetUp() override { setWaveViewOpener(&opener); }
    // The installed pointer is global and refers to a member of this fixture, so it has to be
    // cleared before the fixture is destroyed.
    void TearDown() override { setWaveViewOpener(nullptr); }

    class Owner : public test::GainModule
    {
    public:
        // Replaces the parameter at id and marks it as a wave-view button through its attribute. A
        // null provider leaves the provider attribute unset. Calling it again with the same id
        // frees the parameter returned before.
        Parameter& button(int32_t id, AudioDataProvider* provider)
        {
            auto* parameter =
                new Parameter(this, id, "Show", 0, 12, true, std::string(), 0, 1, DisplayCurve::Linear);
            delete parameters[id];
            parameters[id] = parameter;
            parameter->setAttribute("commandType", "WaveView");
            if (provider)
                parameter->setObjectAttribute("AudioDataProvider", provider);
            return *parameter;
        }
    };

    RecordingWaveViewOpener opener;
    SilentWaveProvider provider;
    Owner owner;
    // Just a distinct non-null address to be passed on and compared. No wxWindow lives there, so
    // it must not be dereferenced.
    wxWindow* editorWindow = reinterpret_cast<wxWindow*>(&provider);
};

TEST_F(WaveViewButtons, ASecondPressRaisesTheWindowAndAfterTheUserClosedItANewOneOpens)
{
    opener.expectedParent = editorWindow;
    PanelWaveViews views(editorWindow);
    Parameter& show = owner.button(0, &provider);
    EXPECT_TRUE(PanelWaveViews::opensWaveView(show));
    views.openOrRaise(show);
    views.openOrRaise(show);
    // Two presses, one window. This is an ASSERT because the next lines index the first window.
    ASSERT_EQ(opener.windows.size(), 1u);
    EXPECT_EQ(opener.providers[0], &provider);
    opener.windows[0]->userCloses();
    // Open windows are looked up by parameter id, here 0, and the user's closing must remove the
    // entry or the next press would raise a closed window.
    EXPECT_FALSE(views.isOpen(0));
    views.openOrRaise(show);
    EXPECT_EQ(opener.log, (std::vector<std::string>{"open", "raise", "closed by the user", "open"}));
    EXPECT_TRUE(views.isOpen(0));
}

TEST_F(WaveViewButtons, WindowsStillOpenAreClosedWithThePanelAndClosedOnesAreLeftAlone)
{
    Parameter& first = owner.button(0, &provider);
    Parameter& second = owner.button(1, &provider);
    Parameter& third = owner.button(2, &provider);
    {
        // The inner block ends the panel object's life at a known point, so the log can be read
        // after its destructor ran.
        PanelWaveViews views(nullptr);
        views.openOrRaise(first);
        views.openOrRaise(second);
        views.openOrRaise(third);
        opener.windows[1]->userCloses();
        EXPECT_EQ(views.openCount(), 2u);
        // Drops the entries for opening and the user's closing; what remains afterwards comes from
        // the destructor alone.
        opener.log.clear();
    }
    EXPECT_EQ(opener.log, (std::vector<std::string>{"close", "close"}));
    EXPECT_TRUE(opener.windows[0]->gone);
    EXPECT_TRUE(opener.windows[2]->gone);
}

TEST_F(WaveViewButtons, NoProviderOrNoOpenerOpensNothing)
{
    PanelWaveViews views(nullptr);
    Parameter& bare = owner.button(0, nullptr);
    views.openOrRaise(bare);
    // The parameter used next has a provider, so the absent opener is the only reason left for
    // opening nothing.
    setWaveViewOpener(nullptr);
    views.openOrRaise(owner.button(1, &provider));
    EXPECT_TRUE(opener.log.empty());
    EXPECT_EQ(views.openCount(), 0u);
    Parameter& other = owner.button(2, &provider);
    other.setAttribute("commandType", "Other");
    EXPECT_FALSE(PanelWaveViews::opensWaveView(other));
}

} // namespace
} // namespace zentor
