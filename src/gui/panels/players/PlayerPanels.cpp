/*
 * Picks a panel class by name and builds it for the given module, after checking the module's
 * class where the panel needs a particular one.
 */
#include "gui/panels/players/PlayerPanels.h"

#include "gui/panels/players/AudioFileLooper2GUI.h"
#include "gui/panels/players/AudioFileStreamerGUI.h"
#include "gui/panels/players/MIDIFilePlayerGUI.h"
#include "media/AudioFileStreamerBase.h"
#include "media/MIDIFilePlayerBase.h"

namespace zentor
{

ContainedGUI* makePlayerPanel(const std::string& panelName, Trunel& module, wxWindow* window)
{
    if (panelName == "AudioFileStreamerGUI")
        if (auto* streamer = dynamic_cast<AudioFileStreamerBase*>(&module))
            return new AudioFileStreamerGUI(*streamer, window);
    if (panelName == "MIDIFilePlayerGUI")
        if (auto* player = dynamic_cast<MIDIFilePlayerBase*>(&module))
            return new MIDIFilePlayerGUI(*player, window);
    if (panelName == "AudioFileLooper2GUI")
        return new AudioFileLooper2GUI(module, window);
    // A known name whose cast failed also ends here. A panel that was made is a child of window,
    // which deletes it.
    return nullptr;
}

} // namespace zentor
