/*
 * Keeps a panel's wave-view windows in a map keyed by parameter id and command, and reaches the
 * toolkit through an installed opener. openOrRaise adds an entry, waveViewClosing removes it when
 * the view reports its end, and the destructor closes what is left. The map borrows its pointers,
 * so an entry must not outlive its window.
 */
#include "gui/panels/WaveViewWindows.h"

#include "media/AudioDataProvider.h"
#include "model/parameters/Parameter.h"
#include "platform/seams/Seam.h"

namespace zentor
{

namespace
{
Seam<WaveViewOpener> installedOpener{"WaveViewOpener"};
}

void setWaveViewOpener(WaveViewOpener* opener)
{
    installedOpener.set(opener);
}

WaveViewOpener* getWaveViewOpener()
{
    return installedOpener.get();
}

PanelWaveViews::~PanelWaveViews()
{
    // Each closes without telling this object, which is going.
    auto open = std::move(windows);
    // A moved-from map need not be empty. Cleared, it gives a waveViewClosing that arrives during
    // the loop nothing to erase, and the loop walks the local map undisturbed.
    windows.clear();
    for (auto& entry : open)
        entry.second->close();
}

bool PanelWaveViews::opensWaveView(const Parameter& parameter)
{
    std::string type;
    return parameter.getAttribute("commandType", type) && type == kCommand;
}

void PanelWaveViews::openOrRaise(const Parameter& parameter)
{
    const auto key = std::make_pair(parameter.getId(), std::string(kCommand));
    const auto found = windows.find(key);
    if (found != windows.end())
    {
        found->second->raise();
        return;
    }
    auto* provider = static_cast<AudioDataProvider*>(parameter.getObjectAttribute("AudioDataProvider"));
    if (!provider || !installedOpener.get())
        return;
    // A null result is not stored, so the next request tries again.
    if (WaveViewWindow* window = installedOpener.get()->open(parent, *provider, *this))
        windows[key] = window;
}

bool PanelWaveViews::isOpen(int32_t parameterId) const
{
    return windows.count(std::make_pair(parameterId, std::string(kCommand))) != 0;
}

void PanelWaveViews::waveViewClosing(WaveViewBase* view)
{
    for (auto entry = windows.begin(); entry != windows.end(); ++entry)
        if (entry->second->view() == view)
        {
            windows.erase(entry);
            return;
        }
}

} // namespace zentor
