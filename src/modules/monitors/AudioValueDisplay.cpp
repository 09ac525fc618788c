/*
 * Watches one sample per block and, when it changes, turns it into the module's name. The form
 * with an output reaches show() from process(), the terminal form from the clock tick through
 * showGathered(). Formatting and renaming wait for GUI idle, which takes the newest value from the
 * hand-over.
 */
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

// The largest double is out of reach for a widened float, so the first sample that is not NaN
// counts as a change, even 0.
AudioValueDisplay::AudioValueDisplay(int terminalForm)
    : ValueDisplayBase(terminalForm), shown(std::numeric_limits<double>::max())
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
    leaveClock();
    idle.leave();
}

void AudioValueDisplay::initialize()
{
    ValueDisplayBase::initialize();
    idle.join(*this);
}

void AudioValueDisplay::process()
{
    if (terminal)
        return;
    const uint32_t frames = getDSPInfo()->blockSize;
    std::copy_n(getSampleIn(0), frames, getSampleOut(0));
    show(getSampleIn(0));
}

void AudioValueDisplay::showGathered()
{
    if (getDSPInfo() && isActive())
        show(getSampleIn(0));
}

void AudioValueDisplay::show(const float* in)
{
    const double first = double(in[0]);
    // NaN compares unequal even to itself, so without its own test it would publish on every
    // block.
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
