/*
 * Drops the thread's current GLX context, asking first whether there is one.
 */
#include "canvas/GLContextRelease.h"

#include <GL/glx.h>

namespace zentor::canvas
{

void releaseCurrentGLContext()
{
    if (glXGetCurrentContext())
        glXMakeCurrent(glXGetCurrentDisplay(), None, nullptr);
}

} // namespace zentor::canvas
