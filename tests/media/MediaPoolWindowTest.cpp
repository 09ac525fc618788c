// What the main window asks of its media pool window, through a recording
// double of the GUI's window: made hidden at 600 by 400 under the main
// frame, toggled, destroyed; and no window without a maker.

#include "media/MediaPoolWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

class RecordingWindow : public MediaPoolWindow
{
public:
    explicit RecordingWindow(std::vector<std::string>& calls) : calls(calls) {}
    ~RecordingWindow() override { calls.push_back("destroyed"); }
    void toggle() override
    {
        shown = !shown;
        calls.push_back(shown ? "shown and raised" : "hidden");
    }
    bool isShown() const override { return shown; }

private:
    std::vector<std::string>& calls;
    bool shown = false;
};

class RecordingMaker : public MediaPoolWindowMaker
{
public:
    std::unique_ptr<MediaPoolWindow> make(void* parentFrame, int32_t width, int32_t height) override
    {
        calls.push_back("made " + std::to_string(width) + "x" + std::to_string(height) +
                        (parentFrame == &frame ? " under the main frame" : " elsewhere"));
        return std::make_unique<RecordingWindow>(calls);
    }
    int frame = 0;
    std::vector<std::string> calls;
};

TEST(MediaPoolWindow, TheMainWindowMakesItHiddenTogglesItAndDestroysIt)
{
    EXPECT_EQ(makeMediaPoolWindow(nullptr), nullptr) << "no maker, no window";
    RecordingMaker maker;
    setMediaPoolWindowMaker(&maker);
    std::unique_ptr<MediaPoolWindow> window = makeMediaPoolWindow(&maker.frame);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isShown());
    window->toggle();
    EXPECT_TRUE(window->isShown());
    window->toggle();
    window.reset();
    setMediaPoolWindowMaker(nullptr);
    EXPECT_EQ(maker.calls, (std::vector<std::string>{"made 600x400 under the main frame", "shown and raised",
                                                     "hidden", "destroyed"}));
}

} // namespace
} // namespace zentor::test
