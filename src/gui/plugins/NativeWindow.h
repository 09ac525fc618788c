#pragma once
// The X window and display under a toolkit window, for a plug-in's editor
// to draw into. The toolkit's GTK is already in the process; its calls are
// looked up by name so that the build needs no GTK headers. GUI thread.

class wxWindow;

namespace zentor
{

// The window's native X window, realised and made on the server (the
// plug-in draws from a display of its own); 0 when there is none.
unsigned long nativeWindowOf(wxWindow* window);

// The toolkit's X display; null when there is none.
void* nativeDisplay();

} // namespace zentor
