#include "modules/monitors/AudioValueDisplay.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/TextConversions.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zentor
{

AudioValueDisplay::AudioValueDisplay(int terminalForm)
    : terminal(terminalForm == 1), clock(*this, ClockRegistration::List::PostBlock),
      shown(std::numeric_limits<double>::max())
{
    setTypeId(terminal ? "com.zentor.AudioValueDisplay.Terminal" : "com.zentor.AudioValueDisplay");
    setTypeName("Audio Value Display");
    setName("Audio Value Display");
    addAudioInputs(1);
    if (!terminal)
        addAudioOutputs(1);
    if (Parameter* mode = getParameter(BuiltinParameter::Mode))
        mode->setExposed(false);
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
    setEditorKind(EditorKindNone);
}

AudioValueDisplay::~AudioValueDisplay()
{
    clock.leave(*this);
    idle.leave();
}

void AudioValueDisplay::initialize()
{
    if (terminal)
        clock.join(*this);
    idle.join(*this);
}

void AudioValueDisplay::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
}

void AudioValueDisplay::postDSPInfoChanged()
{
    if (terminal)
        clock.afterSettingsChange(*this);
}

void AudioValueDisplay::applyName(const std::string& name)
{
    assignName(name);
}

void AudioValueDisplay::process()
{
    if (terminal)
        return;
    const uint32_t frames = getDSPInfo()->blockSize;
    std::copy_n(getSampleIn(0), frames, getSampleOut(0));
    show(getSampleIn(0));
}

void AudioValueDisplay::tick(uint64_t samplePosition, bool)
{
    if (!terminal || getProcessingMode() != ProcessingModeProcess ||
        !isChannelConnected(ChannelDirectionInput, 0))
        return;
    gatherInputs(CycleStamp(samplePosition), true);
    if (getDSPInfo() && isActive())
        show(getSampleIn(0));
}

void AudioValueDisplay::show(const float* in)
{
    const double first = double(in[0]);
    if (std::isnan(first) || first == shown)
        return;
    shown = first;
    changed.back() = first;
    changed.publish();
}

void AudioValueDisplay::onGuiIdle(double)
{
    if (const double* value = changed.take())
        setName(doubleToString(*value));
}

} // namespace zentor
