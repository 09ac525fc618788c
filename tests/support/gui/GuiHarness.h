#pragma once
// What the tests of a GUI test program use of the harness. The program's
// main (GuiTestMain.cpp) starts an X server of its own at 1280x1024x24,
// points DISPLAY at it, starts the toolkit with wxEntryStart under an active
// event loop and makes every toolkit assert fail the running test. Input
// comes through wxUIActionSimulator; these helpers let it arrive.

#include <wx/image.h>

#include <functional>
#include <string>

namespace zentor::test
{

// ":<number>" of the harness's server.
const std::string& guiDisplay();

// Handles the toolkit's pending events, timers and idle work for about
// milliseconds (at least one pass).
void pumpEvents(int milliseconds);
// Pumps until done() holds or timeoutMs passes; returns done().
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Lets the server catch up with the program: pending drawing reaches the
// screen and pending input reaches the program.
void settle();

// The whole screen as "import -window root" grabs it; invalid on failure.
wxImage screenshot();

} // namespace zentor::test
