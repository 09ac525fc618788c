#include "gui/panels/WaveViewWindows.h"

#include "media/AudioDataProvider.h"
#include "model/Parameter.h"

namespace zentor
{

namespace
{
WaveViewOpener* installedOpener = nullptr;
}

void setWaveViewOpener(WaveViewOpener* opener)
{
    installedOpener = opener;
}

WaveViewOpener* getWaveViewOpener()
{
    return installedOpener;
}

PanelWaveViews::~PanelWaveViews()
{
    // Each closes without telling this object, which is going.
    auto open = std::move(windows);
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
    if (!provider || !installedOpener)
        return;
    if (WaveViewWindow* window = installedOpener->open(parent, *provider, *this))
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
