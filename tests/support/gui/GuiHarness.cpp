/*
 * Handles the toolkit's events by hand in short passes, because the tests make an event loop
 * active without running it. The waits all come down to pumpOnce(): pumpEvents() repeats it up to
 * a deadline, pumpUntil() calls that in 5 ms slices, and screenshot() settles first so that the
 * grab shows finished drawing.
 */
#include "support/gui/GuiHarness.h"

#include "support/TempFolder.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>

namespace zentor::test
{

// The one copy of the name, writable through the reference: the test program's environment fills
// it in once the server is up, and guiDisplay() reads it.
std::string& guiDisplayName()
{
    static std::string name;
    return name;
}

const std::string& guiDisplay()
{
    return guiDisplayName();
}

namespace
{

void pumpOnce()
{
    if (!wxTheApp)
        return;
    wxTheApp->ProcessPendingEvents();
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop)
        return;
    while (loop->Pending())
        loop->Dispatch();
    wxTheApp->ProcessIdle();
}

} // namespace

void pumpEvents(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    do
    {
        pumpOnce();
        // Waits up to 2 ms for an event, so the loop does not spin while nothing happens.
        if (auto* guiLoop = dynamic_cast<wxGUIEventLoop*>(loop))
            guiLoop->DispatchTimeout(2);
    } while (std::chrono::steady_clock::now() < end);
    pumpOnce();
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        pumpEvents(5);
    }
    return true;
}

void settle()
{
    // The toolkit draws on the frame clock: a few of its frames suffice.
    pumpEvents(150);
}

wxImage screenshot()
{
    settle();
    TempFolder folder;
    const std::string file = folder.path() + "/screen.png";
    const std::string command =
        "import -display " + guiDisplay() + " -window root png:" + file + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return wxImage();
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG))
        return wxImage();
    return image;
}

} // namespace zentor::test
