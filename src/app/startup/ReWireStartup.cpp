#include "app/startup/ReWireStartup.h"

#include "app/startup/ApplicationServices.h"
#include "devices/ReWireManager.h"
#include "devices/ReWireManagerDirectory.h"
#include "gui/framework/HostGUITimer.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <chrono>
#include <memory>
#include <thread>

namespace zentor
{
namespace
{

// Lets the GUI's events run for about ms milliseconds, with or without a
// running event loop (shut-down runs after the main loop ended).
void waitResponsively(uint32_t ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_ptr<wxGUIEventLoop> own;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop && wxTheApp)
    {
        own = std::make_unique<wxGUIEventLoop>();
        loop = own.get();
    }
    wxEventLoopActivator activate(loop);
    do
    {
        if (loop)
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
}

class ReWireMixerService : public MixerManagerService
{
public:
    void init(int sampleRate, int blockSize) override
    {
        ReWireManager& manager = ReWireManager::instance();
        ReWireManager::Hooks hooks;
        hooks.showError = [](const std::string& text, bool quiet)
        { showError(text, quiet, kErrorAutoCloseMs); };
        hooks.wait = waitResponsively;
        manager.setHooks(std::move(hooks));
        HostGUITimer::instance().addGuiIdleListener(&manager);
        manager.init(uint32_t(sampleRate), uint32_t(blockSize));
        directory = std::make_unique<ReWireManagerDirectory>(manager);
        setReWireDirectory(directory.get());
    }

    void close() override
    {
        if (!ReWireManager::exists() || !directory)
            return;
        ReWireManager* manager = &ReWireManager::instance();
        setReWireDirectory(nullptr);
        manager->close();
        HostGUITimer::instance().removeGuiIdleListener(manager);
        ReWireManager::destroy();
        directory.reset();
    }

private:
    std::unique_ptr<ReWireManagerDirectory> directory;
};

} // namespace

std::unique_ptr<MixerManagerService> makeReWireMixerService()
{
    return std::make_unique<ReWireMixerService>();
}

} // namespace zentor
