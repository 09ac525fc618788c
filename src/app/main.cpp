// The host program: the toolkit's start under the program's own entry, so
// that a missing display and a start that ends early give their statuses.

#include "app/TrunelApp.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace zentor;

    wxApp::SetInstance(new TrunelApp());
    if (!wxEntryStart(argc, argv))
    {
        std::cerr << noDisplayLine(std::getenv("DISPLAY")) << std::endl;
        return ExitStartFailed;
    }
    int status = ExitStartFailed;
    if (wxTheApp->CallOnInit())
    {
        status = wxTheApp->OnRun();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return status;
}
