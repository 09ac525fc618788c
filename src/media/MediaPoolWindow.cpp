#include "media/MediaPoolWindow.h"

namespace zentor
{

namespace
{
MediaPoolWindowMaker* installed = nullptr;
}

void setMediaPoolWindowMaker(MediaPoolWindowMaker* maker)
{
    installed = maker;
}

std::unique_ptr<MediaPoolWindow> makeMediaPoolWindow(void* parentFrame)
{
    return installed ? installed->make(parentFrame, MediaPoolWindow::kWidth, MediaPoolWindow::kHeight)
                     : nullptr;
}

} // namespace zentor
