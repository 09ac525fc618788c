// The main of a GUI test program: an X server of its own, the toolkit
// started on it, and toolkit asserts as test failures.

#include "support/gui/GuiHarness.h"
#include "support/gui/XvfbServer.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <memory>

namespace zentor::test
{
std::string& guiDisplayName();
}

// The toolkit's libraries keep caches for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2\nleak:libgobject-2\nleak:libgio-2\n"
           "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libharfbuzz\nleak:libX11\n"
           "leak:libatk\nleak:libgdk_pixbuf\nleak:libwx_gtk3u\nleak:libwx_baseu\nleak:libEGL\nleak:libGLX\n"
           "leak:libdbus\nleak:libxkbcommon\nleak:libepoxy\nleak:libpixman\n";
}

namespace
{

void failOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    // The toolkit's own check of a late selection reply meant for a request
    // it already gave up on (a loaded X server); it drops the reply.
    if (message == "got notification for alien clipboard")
        return;
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assert in " << function.utf8_str().data() << ": " << condition.utf8_str().data() << " "
        << message.utf8_str().data();
}

class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        server = std::make_unique<zentor::test::XvfbServer>("1280x1024x24");
        zentor::test::guiDisplayName() = server->display();
        setenv("DISPLAY", server->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("GDK_BACKEND", "x11", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        wxSetAssertHandler(failOnAssert);
        wxApp::SetInstance(new wxApp());
        static char name[] = "gui_tests";
        static char* arguments[] = {name, nullptr};
        int count = 1;
        if (!wxEntryStart(count, arguments))
        {
            fprintf(stderr, "the toolkit did not start on %s\n", server->display().c_str());
            std::abort();
        }
        wxTheApp->SetExitOnFrameDelete(false);
        wxInitAllImageHandlers();
        loop = std::make_unique<wxGUIEventLoop>();
        wxEventLoopBase::SetActive(loop.get());
    }

    void TearDown() override
    {
        zentor::test::pumpEvents(20);
        wxEventLoopBase::SetActive(nullptr);
        loop.reset();
        wxEntryCleanup();
        server.reset();
    }

private:
    std::unique_ptr<zentor::test::XvfbServer> server;
    std::unique_ptr<wxGUIEventLoop> loop;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment());
    return RUN_ALL_TESTS();
}
