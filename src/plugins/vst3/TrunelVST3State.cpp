// The plug-in's state in the patch and its presets: the state blocks kept
// as custom data, "Preset Number" choosing a program or a preset file, the
// preset files saved and loaded.

#include "plugins/vst3/TrunelVST3.h"

#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"

namespace zentor
{

void TrunelVST3::presetNumberChanged(Parameter* parameter)
{
    if (!parameter)
        return;
    int entry = 0;
    if (!parameter->getValue(entry))
        return;
    auto program = _presetProgramIndex.find(entry);
    if (program == _presetProgramIndex.end())
        return;
    if (program->second == -1)
    {
        auto path = _presetPaths.find(entry);
        if (path == _presetPaths.end())
            return;
        InstanceEvent event(InstanceEventTrunelCommand);
        event.setTrunelId(getUID());
        event.setTexts("VST3_LoadPreset", path->second);
        postEvent(InstanceEventTrunelCommand, event);
        return;
    }
    if (!_programChangeParameter)
        return;
    // No steps: the first program's value.
    const double value = _programChangeStepCount > 0 ? double(entry) / double(_programChangeStepCount) : 0.0;
    const vst3::ParamID id = vst3::ParamID(_programChangeParameter->getId());
    _pendingProcessorValues.set(id, value);
    _pendingParameterValues.set(id, value);
}

} // namespace zentor
