/*
 * Detaches the calling thread's current GLX context, without destroying it, through its display.
 */
#include "app/VST3GLRelease.h"

#include <GL/glx.h>

namespace zentor
{

void releaseCurrentGLContext()
{
    if (!glXGetCurrentContext())
        return;
    if (Display* display = glXGetCurrentDisplay())
        glXMakeCurrent(display, None, nullptr);
}

} // namespace zentor
