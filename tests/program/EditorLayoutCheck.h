#pragma once
// What a user sees of an editor window, checked on the screen: every
// control, bar and button lies inside the window's visible area, or inside a
// scrolled area that can bring it there (the farthest one is scrolled to);
// no two controls of one area overlap; each control's rectangle on the screen
// is not of one colour (it drew). The faults come back as lines of text.

#include <string>
#include <vector>

class wxTopLevelWindow;

namespace zentor::test
{

// Waits until the window's drawing reached the screen (at most waitMs),
// then checks it.
std::vector<std::string> editorLayoutFaults(wxTopLevelWindow& window, int waitMs = 1500);

// Resizes the window's frame as a user's drag does and waits until the
// window took a size (the one asked or, when the window refuses it, its
// own). False when no size came.
bool resizeAsUser(wxTopLevelWindow& window, int width, int height);

// The window at its first size, then (resized) as a user sizes it small
// (640x480) and large (1400x1000, within the screen): each fault found is a
// test failure naming the size; the first size with faults ends the check.
void expectLayoutAtEverySize(wxTopLevelWindow& window, bool resized);

} // namespace zentor::test
