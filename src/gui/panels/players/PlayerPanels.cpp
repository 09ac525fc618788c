#include "gui/panels/players/PlayerPanels.h"

#include "gui/panels/players/AudioFileStreamerGUI.h"
#include "media/AudioFileStreamerBase.h"

namespace zentor
{

ContainedGUI* makePlayerPanel(const std::string& panelName, Trunel& module, wxWindow* window)
{
    if (panelName == "AudioFileStreamerGUI")
        if (auto* streamer = dynamic_cast<AudioFileStreamerBase*>(&module))
            return new AudioFileStreamerGUI(*streamer, window);
    return nullptr;
}

} // namespace zentor
