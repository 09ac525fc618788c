#pragma once
// The program's release of the GUI thread's current GL context, which the
// VST 3 module calls before it tears its plug-in down (the plug-in's own
// editor may draw with GL of its own). GUI thread.

namespace zentor
{

// glXMakeCurrent with no drawable and no context on the current display;
// nothing when no context is current.
void releaseCurrentGLContext();

} // namespace zentor
