/*
 * Records and replays spectral frames, or fills frames with one constant value. For a buffer,
 * makeStorage sets the capacity, readLength derives the used length from it, and process moves a
 * position through that length, one step per block. Capacity therefore has to be known before the
 * length is computed. A variable has no such state and compares its value with what its output
 * already holds.
 */
#include "modules/spectral/SpectralBuffers.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Log.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zentor
{

// --- Buffers ---

SpectralBuffer::SpectralBuffer(int32_t kind, const char* typeName, bool restartOnSettingsChange)
    : kind(kind), restartOnSettingsChange(restartOnSettingsChange)
{
    setTypeName(typeName);
    setName("Buffer");
    setChannelCount(ChannelDirectionInput, kind, 1);
    setChannelCount(ChannelDirectionOutput, kind, 1);
    // The order of the choices has to match the Mode enum, because process switches on the
    // mirrored number.
    addChoice(ParameterMode, "Buffer Mode", {"Bypass", "Capture", "Playback"}).decimals(0).mirror(mode);
    addNumber(ParameterSize, "Buffer Size")
        .range(0.0, kLongestSeconds)
        .step(0.01)
        .decimals(3)
        .unit("s")
        .defaultValue(kLongestSeconds);
}

bool SpectralBuffer::allocateStorage(size_t floats)
{
    return storage.allocate(floats);
}

// Everything is reset first, so an early return leaves a capacity of 0. Capture and Playback then
// put out zeros, while Bypass still copies its input.
void SpectralBuffer::makeStorage()
{
    storage.reset();
    storedFrames = 0;
    storedBins = 0;
    capacity = 0;
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp || dsp->bins == 0)
        return;
    // The cap keeps the conversion to int32_t defined at extreme sample rates. At 48000 Hz, 240000
    // samples over 1024 bins give 234 positions.
    const double samples = std::min(dsp->sampleRate * kLongestSeconds, 2147483647.0);
    const int32_t positions = int32_t(float(int32_t(samples)) / float(dsp->bins));
    if (positions <= 0 || !allocateStorage(size_t(dsp->framesPerBlock) * size_t(positions) * dsp->bins))
    {
        storage.reset();
        logError(getTypeName() + ": cannot allocate the storage; the output stays silent");
        return;
    }
    storedFrames = dsp->framesPerBlock;
    storedBins = dsp->bins;
    capacity = positions;
}

void SpectralBuffer::readLength()
{
    double seconds = 0.0;
    if (Parameter* size = getParameter(ParameterSize))
        size->getValue(seconds);
    // A link may set any value: the length stays inside the storage.
    if (!(seconds > 0.0))
        seconds = 0.0;
    seconds = std::min(seconds, kLongestSeconds);
    // The factor 0.2 is 1 / kLongestSeconds, so the two must change together. With a capacity of
    // 234, 2.5 seconds use 117 positions. Very short sizes truncate to 0, and process then stays
    // at position 0.
    length.store(int32_t(double(capacity) * (seconds * 0.2)), std::memory_order_relaxed);
}

void SpectralBuffer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterSize)
        readLength();
}

void SpectralBuffer::initialize()
{
    makeStorage();
}

void SpectralBuffer::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    // readLength multiplies by the capacity that makeStorage has just set, so this order matters.
    makeStorage();
    readLength();
    if (restartOnSettingsChange)
        position = 0;
}

void SpectralBuffer::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.framesPerBlock;
    const uint32_t bins = dsp.bins;
    const int32_t current = mode.load(std::memory_order_relaxed);
    const int32_t used = length.load(std::memory_order_relaxed);
    // A mode change starts again at position 0, so Playback begins with the first captured block.
    // previousMode starts at 3, which is no Mode value, so the first block takes this path too.
    // Reaching the used length closes the loop: 117 positions run from 0 to 116 and back to 0.
    if (current != previousMode || position >= used || position >= capacity)
        position = 0;
    // Storage made for other frame or bin counts is not touched, since the slot offsets below
    // would not fit it.
    const bool stored = storage.data() && storedFrames == frames && storedBins == bins && capacity > 0;
    float* const* in = kind == ChannelKindFrequency ? getFrequencyIn(0) : getMagnitudeIn(0);
    for (uint32_t f = 0; f < frames; ++f)
    {
        float* out =
            kind == ChannelKindFrequency ? getFrequencyOut(0, int32_t(f)) : getMagnitudeOut(0, int32_t(f));
        // Each frame index owns a run of capacity positions. With a capacity of 234, frame 1 at
        // position 10 uses slot 244, which starts at float 244 * bins.
        float* slot =
            stored ? storage.data() + (size_t(f) * size_t(capacity) + size_t(position)) * bins : nullptr;
        switch (current)
        {
        case ModeCapture:
            if (slot)
            {
                std::copy_n(in[f], bins, slot);
                std::copy_n(in[f], bins, out);
            }
            else
                std::fill_n(out, bins, 0.0f);
            break;
        case ModePlayback:
            if (slot)
                std::copy_n(slot, bins, out);
            else
                std::fill_n(out, bins, 0.0f);
            break;
        default:
            std::copy_n(in[f], bins, out);
            break;
        }
    }
    previousMode = current;
    // Advances after all frames of the block, as they share one position. Bypass leaves it where
    // it is.
    if (current != ModeBypass)
        ++position;
}

// --- Variables ---

SpectralVariable::SpectralVariable(int32_t kind, const char* typeName, double userMaximum) : kind(kind)
{
    setTypeName(typeName);
    setName("Variable");
    setChannelCount(ChannelDirectionOutput, kind, 1);
    Parameter& parameter = addNumber(0, "Value")
                               .range(-double(FLT_MAX), double(FLT_MAX))
                               .step(0.01)
                               .decimals(5)
                               .mirror(value)
                               .parameter();
    // The parameter itself accepts the whole float range; these calls set only the narrower user
    // range, from 0 to userMaximum.
    parameter.setUserMin(0.0);
    parameter.setUserMax(userMaximum);
    parameter.setDefaultUserRange(0.0, userMaximum);
}

// Falls back to the generic panel both without a factory and when the factory returns null.
ContainedGUI* SpectralVariable::createGUI(wxWindow* window)
{
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("VariableGUI", *this, window))
            return panel;
    return Trunel::createGUI(window);
}

void SpectralVariable::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const double wanted = value.load(std::memory_order_relaxed);
    const auto frame = [&](uint32_t f) {
        return kind == ChannelKindFrequency ? getFrequencyOut(0, int32_t(f)) : getMagnitudeOut(0, int32_t(f));
    };
    // Skips the fill when the first output bin already holds the value, which relies on the frames
    // keeping their contents between blocks. A value such as 0.5 is exact as a float and is
    // written once; 0.1 differs from its float form and is written every block.
    if (wanted == double(frame(0)[0]))
        return;
    // Beyond the float range (a link does not clamp) gives the infinity of its sign.
    const float bin = wanted > double(FLT_MAX)    ? HUGE_VALF
                      : wanted < -double(FLT_MAX) ? -HUGE_VALF
                                                  : float(wanted);
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
        std::fill_n(frame(f), dsp.bins, bin);
}

} // namespace zentor
