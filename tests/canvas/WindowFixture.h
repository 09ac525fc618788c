#pragma once
// A patch window of 640 x 480 in a plain frame, over the shipped default
// skin with fonts found through fontconfig, and helpers that read its pixels
// (x from the left, y from the bottom) and compare them with skin colours.

#include "CanvasFixture.h"

#include "canvas/PatchWindow.h"
#include "support/BuildPaths.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{

using RGB = std::array<int, 3>;

inline RGB rgbOf(const SkinColour& colour)
{
    auto byte = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
    return {byte(colour.red), byte(colour.green), byte(colour.blue)};
}

inline bool near(const RGB& seen, const RGB& wanted, int tolerance = 12)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(seen[i] - wanted[i]) > tolerance)
            return false;
    return true;
}

class WindowFixture : public CanvasFixture
{
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    WindowFixture()
    {
        // Software rendering without its worker threads: the leak checker's
        // exit scan can crash on them.
        setenv("LP_NUM_THREADS", "0", 0);
        SkinEnvironment shipped = environment(std::make_shared<FontconfigLocator>());
        shipped.baseFolder = TRUNEL_SOURCE_DIR;
        shipped.textures = nullptr;
        Skin::destroy();
        Skin::setEnvironment(shipped);
        EXPECT_TRUE(Skin::instance().load("default"));
    }
    ~WindowFixture() override
    {
        // A child goes at once, before the modules its boxes show.
        if (window)
            window->Destroy();
        if (frame)
            frame->Destroy();
    }

    canvas::PatchWindow& show(TrunelGroup* shown, TrunelInstance* instance = nullptr,
                              const std::vector<int>& attributes = {})
    {
        frame = new wxFrame(nullptr, wxID_ANY, "patch", wxDefaultPosition, wxDefaultSize);
        frame->SetClientSize(kWidth, kHeight);
        window = new canvas::PatchWindow(instance, shown, frame, attributes);
        frame->Show();
        return *window;
    }

    bool waitForFrames(int count)
    {
        for (int i = 0; i < 400 && window->getFramesDrawn() < count; ++i)
        {
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return window->getFramesDrawn() >= count;
    }

    // A fresh frame's pixels around (x, y), radius pixels each way.
    std::vector<RGB> around(int x, int y, int radius = 0)
    {
        const int side = 2 * radius + 1;
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(window->readPixels(x - radius, y - radius, side, side, bytes));
        std::vector<RGB> found;
        for (size_t i = 0; i + 2 < bytes.size(); i += 3)
            found.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
        return found;
    }
    RGB pixel(int x, int y) { return around(x, y).front(); }
    // Some pixel around (x, y) is near the colour.
    bool seen(int x, int y, const SkinColour& colour, int radius = 1)
    {
        for (const RGB& found : around(x, y, radius))
            if (near(found, rgbOf(colour)))
                return true;
        return false;
    }
    static const SkinColour& skinColour(int index) { return Skin::instance().getColour(index); }

    // Scene units at zoom 1 and no pan to window pixels.
    static int screenX(double x) { return kWidth / 2 + static_cast<int>(std::floor(x)); }
    static int screenY(double y) { return kHeight / 2 + static_cast<int>(std::floor(y)); }

    wxFrame* frame = nullptr;
    canvas::PatchWindow* window = nullptr;
};

} // namespace zentor::test
