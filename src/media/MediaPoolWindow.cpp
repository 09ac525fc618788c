/*
 * Keeps the installed maker of media pool windows in a Seam and builds the hidden window through
 * it, giving null when no maker is installed.
 */
#include "media/MediaPoolWindow.h"

#include "platform/seams/Seam.h"

namespace zentor
{

namespace
{
Seam<MediaPoolWindowMaker> installed{"MediaPoolWindowMaker"};
}

void setMediaPoolWindowMaker(MediaPoolWindowMaker* maker)
{
    installed.set(maker);
}

MediaPoolWindowMaker* getMediaPoolWindowMaker()
{
    return installed.get();
}

std::unique_ptr<MediaPoolWindow> makeMediaPoolWindow(void* parentFrame)
{
    MediaPoolWindowMaker* maker = installed.get();
    return maker ? maker->make(parentFrame, MediaPoolWindow::kWidth, MediaPoolWindow::kHeight) : nullptr;
}

} // namespace zentor
