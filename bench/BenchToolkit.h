#pragma once
// One X server of the benchmark's own and the toolkit started on it, for
// every GUI benchmark of the run (the toolkit starts once per process).

#ifdef TRUNEL_BENCH_GUI

#include "support/gui/XvfbServer.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdlib>
#include <memory>

namespace zentor::bench
{

class Toolkit
{
public:
    static void ensure()
    {
        static Toolkit toolkit;
        (void)toolkit;
    }
    // Handles what is pending, then the idle work.
    static void pending()
    {
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
    }

private:
    Toolkit() : server("1280x1024x24")
    {
        setenv("DISPLAY", server.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("GDK_BACKEND", "x11", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        wxApp::SetInstance(new wxApp());
        static char name[] = "trunel_bench";
        static char* arguments[] = {name, nullptr};
        int count = 1;
        if (!wxEntryStart(count, arguments))
            std::abort();
        wxTheApp->SetExitOnFrameDelete(false);
        loop = std::make_unique<wxGUIEventLoop>();
        wxEventLoopBase::SetActive(loop.get());
    }
    test::XvfbServer server;
    std::unique_ptr<wxGUIEventLoop> loop;
};

} // namespace zentor::bench

#endif
