#pragma once
// GTK's drop-down list keeps the mouse buttons inside its own button: no
// right click reaches the toolkit's window, so none makes a context-menu
// event. This hooks the native widget's inner widgets and turns a right
// button release on them into the control's context-menu event (at the
// pointer's screen position); the right press is swallowed. Without GTK's
// calls at hand it does nothing. GUI thread only.

class wxWindow;

namespace zentor
{

void forwardNativeRightClicks(wxWindow* control);

} // namespace zentor
