/*
 * Keeps one function pointer for the whole process and calls it on request.
 */
#include "platform/library/RenderingContextRelease.h"
#include "platform/seams/Seam.h"

#include <atomic>

namespace zentor::platform
{
namespace
{

Seam<void()> installed{"platform::RenderingContextRelease"};

} // namespace

void setRenderingContextRelease(RenderingContextRelease release)
{
    installed.set(release);
}

RenderingContextRelease getRenderingContextRelease()
{
    return installed.get();
}

void releaseCurrentRenderingContext()
{
    // Read once into a local, so the pointer tested is also the one called.
    if (RenderingContextRelease release = getRenderingContextRelease())
        release();
}

} // namespace zentor::platform
