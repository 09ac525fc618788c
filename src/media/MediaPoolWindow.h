#pragma once
// What the main window asks of the media pool window: the main window makes
// one, hidden, when it builds its own window (its frame the parent, 600 by
// 400), toggles it with its media-pool command and destroys it with itself.
// The toolkit window is the GUI's; it installs a maker at start-up. Without
// one the main window has no media pool window. GUI thread.

#include <cstdint>
#include <memory>

namespace zentor
{

class MediaPoolWindow
{
public:
    static constexpr int32_t kWidth = 600;
    static constexpr int32_t kHeight = 400;

    // Destroys the window.
    virtual ~MediaPoolWindow() = default;
    // Shown and raised when hidden, hidden when shown.
    virtual void toggle() = 0;
    virtual bool isShown() const = 0;
};

class MediaPoolWindowMaker
{
public:
    virtual ~MediaPoolWindowMaker() = default;
    // A hidden window of that size at the default position; the parent is
    // the toolkit frame, opaque here.
    virtual std::unique_ptr<MediaPoolWindow> make(void* parentFrame, int32_t width, int32_t height) = 0;
};

// Installs the maker (not owned), or removes it with null.
void setMediaPoolWindowMaker(MediaPoolWindowMaker* maker);
MediaPoolWindowMaker* getMediaPoolWindowMaker();
// The main window's call: a hidden window of 600 by 400, null without a maker.
std::unique_ptr<MediaPoolWindow> makeMediaPoolWindow(void* parentFrame);

} // namespace zentor
