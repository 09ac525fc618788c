/*
 * Maps a panel name to a newly made panel, asking the player panels first and the control panels
 * last. A null result means the name was not taken here or the module cannot feed the panel, and
 * the caller can go on to another maker.
 */
#include "gui/panels/OwnPanels.h"

#include "gui/panels/ClipPanel.h"
#include "gui/panels/CommentPanel.h"
#include "gui/panels/CounterPanel.h"
#include "gui/panels/LevelMeterPanel.h"
#include "gui/panels/MIDIMonitorPanel.h"
#include "gui/panels/VariablesMultiPanel.h"
#include "gui/panels/control/ControlPanels.h"
#include "gui/panels/players/PlayerPanels.h"
#include "gui/timeline/WaveViewContained.h"
#include "media/WaveViewSource.h"
#include "model/editors/LevelMeterSource.h"
#include "model/module/Trunel.h"

namespace zentor
{

ContainedGUI* makeOwnPanel(const std::string& panelName, Trunel& module, wxWindow* window, int count)
{
    if (ContainedGUI* player = makePlayerPanel(panelName, module, window))
        return player;
    if (panelName == "ClipGUI")
        return new ClipGUI(module, window);
    if (panelName == "CounterGUI")
        return new CounterGUI(module, window);
    if (panelName == "CommentGUI")
        return new CommentGUI(module, window);
    if (panelName == "MIDIMonitorGUI")
        return new MIDIMonitorGUI(module, window);
    if (panelName == "AudioLevelMeterGUI")
    {
        // The name alone is not enough: the panel reads its levels through LevelMeterSource, so a
        // module without that interface gets null instead of a panel.
        auto* source = dynamic_cast<LevelMeterSource*>(&module);
        return source ? new AudioLevelMeterGUI(*source, window) : nullptr;
    }
    if (panelName == "VariablesMultiGUI")
        return count > 0 ? new VariablesMultiGUI(module, window, count) : nullptr;
    if (panelName == "WaveViewContained")
    {
        auto* source = dynamic_cast<WaveViewSource*>(&module);
        if (!source)
            return nullptr;
        // The source supplies the data and context, while the module is passed a second time only
        // when the source says it is a wave view buffer.
        return new WaveViewContained(window, nullptr, source->waveViewData(), &module,
                                     source->isWaveViewBuffer() ? &module : nullptr,
                                     source->waveViewContext());
    }
    return makeControlPanel(panelName, module, window);
}

} // namespace zentor
