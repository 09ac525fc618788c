/*
 * Carries the setup, reset and skipped-cycle handling for modules with audio on one side and a
 * spectrum on the other, the side being set by one constructor argument. Buffers are made in
 * initialize and remade after a settings change, with the arrays left to the derived class's
 * hooks. A derived tick begins with tickContinues and stops when it returns false.
 */
#include "modules/spectral/SpectralFraming.h"

#include "engine_records/FFTReal.h"
#include "model/parameters/Parameter.h"

namespace zentor
{

SpectralFraming::SpectralFraming(const char* name, int32_t audioDirection)
    : clock(*this, ClockRegistration::List::PreBlock), audioDirection(audioDirection)
{
    setTypeName(name);
    setName(name);
    const int32_t spectralDirection =
        audioDirection == ChannelDirectionInput ? ChannelDirectionOutput : ChannelDirectionInput;
    // Inputs are declared before outputs in both directions, which is why the audio channel is
    // added either before or after the spectral pair.
    if (audioDirection == ChannelDirectionInput)
        addAudioInputs(1);
    setChannelCount(spectralDirection, ChannelKindFrequency, 1);
    setChannelCount(spectralDirection, ChannelKindMagnitude, 1);
    if (audioDirection == ChannelDirectionOutput)
        addAudioOutputs(1);
    declareWindowAndReset();
}

bool SpectralFraming::allocateBuffers()
{
    freeBuffers();
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return false;
    takeTransform(dsp);
    const bool made = allocateArrays(dsp->fftSize, dsp->bins);
    if (!made)
        freeBuffers();
    // This runs after a failed allocation too, so a derived clearState must cope with having no
    // arrays. A missing transform does not count as a failure.
    clearState();
    return made;
}

void SpectralFraming::freeBuffers()
{
    freeTransform();
    freeArrays();
}

void SpectralFraming::declareWindowAndReset()
{
    addChoice(ParameterWindowType, "Window Type",
              {"Rectangular", "Bartlett", "Hamming", "Hanning", "Blackman"})
        .defaultValue(DSPWindowHann)
        .decimals(0)
        .mirrorInRange(windowIndex);
    addToggle(ParameterReset, "Reset").control(GuiType::Button);
    Parameter* reset = getParameter(ParameterReset);
    reset->setSaved(false);
    reset->setStrictBool(true);
}

void SpectralFraming::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == ParameterReset && parameter)
    {
        bool on = false;
        parameter->getValue(on);
        resetPending.store(on, std::memory_order_relaxed);
    }
}

void SpectralFraming::initialize()
{
    clock.join(*this);
    allocateBuffers();
}

void SpectralFraming::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
    FFTReal::freeBuffer(scratch);
    // Nulling the pointer keeps freeTransform, reached later from postDSPInfoChanged, from freeing
    // the same buffer twice.
    scratch = nullptr;
}

void SpectralFraming::postDSPInfoChanged()
{
    freeBuffers();
    clock.afterSettingsChange(*this);
    allocateBuffers();
    lastCycleStamp = 0;
}

void SpectralFraming::start()
{
    clearState();
}

void SpectralFraming::channelConnectionChange(int32_t direction, int32_t index, bool disconnected)
{
    Trunel::channelConnectionChange(direction, index, disconnected);
    if (!disconnected)
        return;
    const int32_t spectralDirection =
        audioDirection == ChannelDirectionInput ? ChannelDirectionOutput : ChannelDirectionInput;
    // Frequency and magnitude are the spectral side's channels 0 and 1.
    if (direction == audioDirection && index == 0)
        clearState();
    else if (direction == spectralDirection && (index == 0 || index == 1))
    {
        // One remaining spectral cable keeps the state; it is cleared when the other channel is
        // unconnected as well.
        if (!isChannelConnected(spectralDirection, 1 - index))
            clearState();
    }
}

void SpectralFraming::takeTransform(const DSPInfo* dsp)
{
    transform = chooseTransform(dsp, getContext());
    // The old scratch pointer is overwritten, so callers must free it first, as allocateBuffers
    // does.
    if (transform && transform->getLength() == int(dsp->fftSize))
        scratch = transform->allocBuffer();
    else
        transform = nullptr;
}

void SpectralFraming::freeTransform()
{
    FFTReal::freeBuffer(scratch);
    scratch = nullptr;
    transform = nullptr;
}

bool SpectralFraming::tickContinues(uint64_t position)
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return false;
    // The exchange consumes the request, so one press clears once.
    if (resetPending.exchange(false, std::memory_order_relaxed))
    {
        setParameterBool(getParameter(ParameterReset), false);
        clearState();
    }
    // With a stamp of 256 and blocks of 128, position 384 continues and 512 counts as a gap.
    if (position > lastCycleStamp + dsp->blockSize)
    {
        // The module did not run in the previous cycle.
        if (running)
            clearState();
        return false;
    }
    return true;
}

} // namespace zentor
