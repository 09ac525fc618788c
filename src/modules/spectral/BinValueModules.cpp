/*
 * Reads one bin of a spectral input, picked by a bin number on the audio input, and shows it as
 * the module's name or hands it on as a parameter and a signal. update does the reading. process
 * calls it for ordinary modules, and tick, driven by the clock, for terminal ones, which have no
 * outputs. Displays pass a new value through changed to onGuiIdle, while extractors write their
 * parameter directly.
 */
#include "modules/spectral/BinValueModules.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "modules/spectral/SpectralSupport.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

// Only a switch of exactly 1 makes a terminal module. A null valueName makes a display, any other
// an extractor with a parameter of that name.
BinValueModule::BinValueModule(int32_t channelKind, int terminalSwitch, const char* plainId,
                               const char* typeName, const char* valueName)
    : kind(channelKind), terminal(terminalSwitch == 1), extractor(valueName != nullptr),
      clock(*this, ClockRegistration::List::PostBlock)
{
    setTypeId(terminal ? std::string(plainId) + ".Terminal" : std::string(plainId));
    setTypeName(typeName);
    setName(typeName);
    addAudioInputs(1);
    setChannelCount(ChannelDirectionInput, kind, 1);
    if (!terminal)
    {
        if (extractor)
            addAudioOutputs(1);
        setChannelCount(ChannelDirectionOutput, kind, 1);
    }
    if (extractor)
        addNumber(0, valueName).range(0, 1).step(0.01).decimals(6);
    if (Parameter* mode = getParameter(BuiltinParameter::Mode))
        mode->setExposed(false);
    setCapabilityFlags(TrunelFlags::ProcessingMode);
    setEditorKind(EditorKindNone);
}

BinValueModule::~BinValueModule()
{
    // Both registrations end before the members are destroyed, so neither list keeps a module that
    // is going away.
    clock.leave(*this);
    idle.leave();
}

void BinValueModule::initialize()
{
    if (terminal)
        clock.join(*this);
    // Displays alone have work on GUI idle: setting their name.
    if (!extractor)
        idle.join(*this);
}

void BinValueModule::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
}

void BinValueModule::postDSPInfoChanged()
{
    if (terminal)
        clock.afterSettingsChange(*this);
}

void BinValueModule::nameChannels()
{
    const DSPInfo* dsp = getDSPInfo();
    const uint32_t bins = dsp ? dsp->bins : 0;
    // The test for zero bins keeps the unsigned subtraction from wrapping, so the label then reads
    // [0, 0].
    setChannelName(ChannelDirectionInput, 0,
                   translate("Bin Number ") + " [0, " + std::to_string(bins > 0 ? bins - 1 : 0) + "]");
}

void BinValueModule::process()
{
    if (!terminal)
        update();
}

void BinValueModule::tick(uint64_t position, bool)
{
    // Input 0 is the bin number and input 1 the spectral channel. Without the latter there is no
    // bin to read.
    if (!terminal || getProcessingMode() != ProcessingModeProcess ||
        !isChannelConnected(ChannelDirectionInput, 1))
        return;
    // process does nothing in a terminal module, so its inputs are gathered here, before update
    // reads them.
    gatherInputs(CycleStamp(position), true);
    if (getDSPInfo() && isActive())
        update();
}

void BinValueModule::update()
{
    const DSPInfo& dsp = *getDSPInfo();
    // The first sample of the block picks the bin for the whole block.
    binIndex = clampedIndex(double(getSampleIn(0)[0]), int32_t(dsp.bins));
    float* const* in = kind == ChannelKindFrequency ? getFrequencyIn(0) : getMagnitudeIn(0);
    if (!terminal)
        for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
        {
            float* out = kind == ChannelKindFrequency ? getFrequencyOut(0, int32_t(f))
                                                      : getMagnitudeOut(0, int32_t(f));
            std::copy_n(in[f], dsp.bins, out);
        }
    // The value comes from the first frame alone, although all frames are copied through.
    const double x = double(in[0][binIndex]);
    // NaN is skipped and leaves the last value standing. An unchanged value is not reported again.
    if (!std::isnan(x) && x != lastValue)
    {
        lastValue = x;
        if (extractor)
        {
            Parameter* value = getParameter(0);
            setParameterDouble(value, x);
            fireParameterUpdate(value, false);
        }
        else
        {
            changed.back() = x;
            changed.publish();
        }
    }
    // Outside the test above, because the output buffer needs filling in every block, also when
    // the value has not changed.
    if (extractor && !terminal)
        std::fill_n(getSampleOut(0), dsp.blockSize, float(lastValue));
}

void BinValueModule::onGuiIdle(double)
{
    // The name is set only when a value is there to take, so an idle call without news costs
    // little.
    if (const double* value = changed.take())
        setName(doubleToString(*value));
}

FrequencyValueDisplay::FrequencyValueDisplay(int terminal)
    : BinValueModule(ChannelKindFrequency, terminal, "com.zentor.FrequencyValueDisplay",
                     "Frequency Value Display", nullptr)
{
}

MagnitudeValueDisplay::MagnitudeValueDisplay(int terminal)
    : BinValueModule(ChannelKindMagnitude, terminal, "com.zentor.MagnitudeValueDisplay",
                     "Magnitude Value Display", nullptr)
{
}

// Passing a value name is what makes this an extractor. The displays above pass nullptr.
FrequencyValueExtractor::FrequencyValueExtractor(int terminal)
    : BinValueModule(ChannelKindFrequency, terminal, "com.zentor.FrequencyValueExtractor",
                     "Frequency Value Extractor", "Frequency Value")
{
}

MagnitudeValueExtractor::MagnitudeValueExtractor(int terminal)
    : BinValueModule(ChannelKindMagnitude, terminal, "com.zentor.MagnitudeValueExtractor",
                     "Magnitude Value Extractor", "Magnitude Value")
{
}

} // namespace zentor
