#pragma once
// The program's release of the calling thread's current OpenGL context
// (GLX, as the toolkit's canvases and the plug-ins' editors use it on X11),
// installed as the platform's rendering context release. The patch window
// makes its own context current again before it draws. Any thread.

namespace zentor::canvas
{

// Leaves no GLX context current on the thread; nothing when none is.
void releaseCurrentGLContext();

} // namespace zentor::canvas
