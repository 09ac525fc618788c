#include "platform/library/RenderingContextRelease.h"

#include <atomic>

namespace zentor::platform
{
namespace
{

std::atomic<RenderingContextRelease> installed{nullptr};

} // namespace

void setRenderingContextRelease(RenderingContextRelease release)
{
    installed.store(release, std::memory_order_release);
}

RenderingContextRelease getRenderingContextRelease()
{
    return installed.load(std::memory_order_acquire);
}

void releaseCurrentRenderingContext()
{
    if (RenderingContextRelease release = getRenderingContextRelease())
        release();
}

} // namespace zentor::platform
