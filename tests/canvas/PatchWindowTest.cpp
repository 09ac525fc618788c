/*
 * Draws a real patch window on the display and checks what reaches the log and the screen. The
 * fixture loads a skin, builds a frame and the window in it, then shows the frame; nothing is
 * painted until a test calls waitForFrames, which runs the event loop. After that, pixel reads
 * colours back from the window and expected turns skin colours into the same 0 to 255 scale, so
 * the two can be compared.
 */
#include "CanvasFixture.h"

#include "canvas/PatchWindow.h"
#include "support/LogCapture.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zentor::test
{
namespace
{

class PatchWindowFrame : public CanvasFixture
{
protected:
    PatchWindowFrame()
    {
        // Software rendering without its worker threads: the leak checker's
        // exit scan can crash on them.
        setenv("LP_NUM_THREADS", "0", 0);
        // The added line gives an opaque background that differs from the body colours. It has to
        // be on disk before makeSkin loads the skin, and the skin has to be loaded before the
        // window draws with it.
        writeSkin(base, "default", std::string(kDefaultSkin) + "background.color = 30,60,90,255\n");
        Skin::destroy();
        makeSkin();
        frame = new wxFrame(nullptr, wxID_ANY, "patch", wxDefaultPosition, wxDefaultSize);
        frame->SetClientSize(640, 480);
        // Nothing is set up or drawn without a group to show.
        window = new canvas::PatchWindow(nullptr, &group("Top"), frame, {});
        frame->Show();
    }
    ~PatchWindowFrame() override
    {
        // A child goes at once, before the modules its boxes show.
        window->Destroy();
        frame->Destroy();
    }

    // Paint events are handled on this thread, so the loop has to yield to them; sleeping alone
    // would never produce a frame. It gives up after 400 rounds of 5 ms, about two seconds plus
    // the time spent in events. The count covers all frames since the window was made, not those
    // since the call.
    bool waitForFrames(int count)
    {
        for (int i = 0; i < 400 && window->getFramesDrawn() < count; ++i)
        {
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return window->getFramesDrawn() >= count;
    }

    static std::array<int, 3> expected(const SkinColour& colour)
    {
        // Adding a half before the cut rounds to the nearest byte, so a product of 29.99999 gives
        // 30 and not 29.
        auto byte = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
        return {byte(colour.red), byte(colour.green), byte(colour.blue)};
    }

    std::array<int, 3> pixel(int x, int y)
    {
        // Stays black if the read fails; the failed expectation is recorded but the test goes on.
        unsigned char rgb[3] = {0, 0, 0};
        EXPECT_TRUE(window->readPixel(x, y, rgb));
        return {rgb[0], rgb[1], rgb[2]};
    }

    // Neither pointer is deleted: wxWidgets windows are ended with Destroy.
    wxFrame* frame;
    canvas::PatchWindow* window;
};

TEST_F(PatchWindowFrame, FirstFrameSetsUpGLAndClearsToTheBackground)
{
    // The capture has to begin before the events run, because scene set-up logs on the way to the
    // first frame.
    LogCapture log;
    ASSERT_TRUE(waitForFrames(1));
    EXPECT_FALSE(window->isGLPending());
    const auto messages = log.messages();
    const char* order[] = {"Entering OpenGL scene init",
                           "Free Memory:",
                           "OpenGL Version: ",
                           "OpenGL Vendor: ",
                           "OpenGL Renderer: ",
                           "OpenGL Extensions: ",
                           "Not using OpenGL Antialiased Lines",
                           "Scene initFonts in",
                           "Scene initFonts out",
                           "Loading Textures...",
                           "Exiting OpenGL scene init"};
    // Index of the next expected prefix. Other messages may lie between, but a missing or
    // misplaced one holds the index back, so only the full sequence in order reaches 11.
    size_t at = 0;
    for (const std::string& message : messages)
        if (at < std::size(order) && message.rfind(order[at], 0) == 0)
            ++at;
    EXPECT_EQ(at, std::size(order));

    // The renderer line names what glxinfo finds on the same display.
    std::string logged;
    for (const std::string& message : messages)
        if (message.rfind("OpenGL Renderer: ", 0) == 0)
            logged = message.substr(std::strlen("OpenGL Renderer: "));
    EXPECT_FALSE(logged.empty());
    std::string reported;
    // Without glxinfo the pipe yields no lines, `reported` stays empty and the comparison below
    // fails, since `logged` must not be empty.
    if (FILE* pipe = popen("glxinfo -B 2>/dev/null", "r"))
    {
        char line[512];
        const std::string key = "OpenGL renderer string: ";
        while (std::fgets(line, sizeof line, pipe))
        {
            std::string text(line);
            // The length leaves out the key and the line end. With a key of 24 characters and a
            // name of 8, the last kept index is 31, and 31 + 1 - 24 gives 8.
            if (text.rfind(key, 0) == 0)
                reported = text.substr(key.size(), text.find_last_not_of("\r\n") + 1 - key.size());
        }
        pclose(pipe);
    }
    EXPECT_EQ(logged, reported);

    const auto background = expected(Skin::instance().getColour(Skin::Background));
    for (const auto& corner : {std::array<int, 2>{5, 5}, {634, 474}, {320, 5}})
        EXPECT_EQ(pixel(corner[0], corner[1]), background) << corner[0] << "," << corner[1];
}

TEST_F(PatchWindowFrame, ABoxIsDrawnInTheSkinColours)
{
    Trunel& source = module("Source", "Source", 0, 0, 1, 0);
    canvas::Body* box = canvas::createTrunelBodies(window->getScene(), &source, 100.0, 20.0, Vec3f());
    ASSERT_NE(box, nullptr);
    window->requestRefresh();
    ASSERT_TRUE(waitForFrames(1));
    // The box's lower left corner is the window's centre, (320, 240) from the bottom left.
    auto near = [](const std::array<int, 3>& seen, const std::array<int, 3>& wanted)
    {
        // Each channel may differ by 12. A top red of 200 accepts 188 to 212 and a bottom red of
        // 100 accepts 88 to 112, so the two ends of the box cannot be confused.
        for (int i = 0; i < 3; ++i)
            if (std::abs(seen[i] - wanted[i]) > 12)
                return false;
        return true;
    };
    const auto top = expected(Skin::instance().getColour(Skin::BodyTop));
    const auto bottom = expected(Skin::instance().getColour(Skin::BodyBottom));
    ASSERT_TRUE(waitForFrames(1));
    const int middle = 320 + static_cast<int>(box->getWidth() / 2.0);
    // One pixel inside the outline.
    const int topRow = 240 + static_cast<int>(box->getHeight()) - 2;
    EXPECT_PRED2(near, pixel(middle, topRow), top);
    EXPECT_PRED2(near, pixel(middle, 241), bottom);
    // This row is 13 pixels above the box's upper edge, so the background must match exactly,
    // without the tolerance.
    EXPECT_EQ(pixel(middle, topRow + 15), expected(Skin::instance().getColour(Skin::Background)));
}

} // namespace
} // namespace zentor::test
