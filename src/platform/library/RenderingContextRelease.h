#pragma once
// Before a plug-in is closed (its library may go with it), no OpenGL
// rendering context stays current on the calling thread: the plug-in's
// close may destroy or replace the one that is. The GUI library installs
// what releases the thread's current context; until then nothing is
// released. Installed at start-up, read by the thread that closes plug-ins.

namespace zentor::platform
{

using RenderingContextRelease = void (*)();

// Null removes it.
void setRenderingContextRelease(RenderingContextRelease release);
RenderingContextRelease getRenderingContextRelease();
// Runs the installed release, when there is one.
void releaseCurrentRenderingContext();

} // namespace zentor::platform
