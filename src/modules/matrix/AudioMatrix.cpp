#include "modules/matrix/AudioMatrix.h"

#include "engine/DSPInfo.h"
#include "foundation/Translation.h"
#include "model/Parameter.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zentor
{

namespace
{

// A fade word: 0 none, p + 1 fading in at position p, -(p + 1) fading out.
int32_t fadingIn(uint32_t position)
{
    return int32_t(position) + 1;
}
int32_t fadingOut(uint32_t position)
{
    return -int32_t(position) - 1;
}
uint32_t positionOf(int32_t word)
{
    return word > 0 ? uint32_t(word - 1) : uint32_t(-(word + 1));
}

void addBlock(float* out, const float* in, uint32_t frames, bool vector)
{
#if defined(__SSE__)
    if (vector)
    {
        for (uint32_t n = 0; n < frames; n += 4)
            _mm_storeu_ps(out + n, _mm_add_ps(_mm_loadu_ps(out + n), _mm_loadu_ps(in + n)));
        return;
    }
#else
    (void)vector;
#endif
    for (uint32_t n = 0; n < frames; ++n)
        out[n] += in[n];
}

// Frames [from, to) of in at the table from entry `position` + from on.
void addFadingIn(float* out, const float* in, const double* table, uint32_t position, uint32_t from,
                 uint32_t to)
{
    for (uint32_t n = from; n < to; ++n)
        out[n] += float(double(in[n]) * table[position + n]);
}

void addFadingOut(float* out, const float* in, const double* table, uint32_t position, uint32_t to)
{
    for (uint32_t n = 0; n < to; ++n)
        out[n] += float(double(in[n]) * (1.0 - table[position + n]));
}

} // namespace

AudioCrosspointMatrix::AudioCrosspointMatrix(int32_t matrixSize, bool stereoPairs, bool clearAll)
    : Matrix2(matrixSize, stereoPairs), clearEveryBlock(clearAll),
      fades(new std::atomic<int32_t>[size_t(crosspoints)])
{
    setTypeName("Audio Matrix");
    setName("Audio Matrix");
    const int32_t ports = stereo ? 2 * size : size;
    addAudioInputs(ports);
    addAudioOutputs(ports);
    addToggle(crosspoints, "Use fade windows");
    written.assign(size_t(ports), 0);
    cancelFades();
}

void AudioCrosspointMatrix::cancelFades()
{
    for (int32_t k = 0; k < crosspoints; ++k)
        fades[k].store(0, std::memory_order_relaxed);
}

void AudioCrosspointMatrix::initialize()
{
    Matrix2::initialize();
    cancelFades();
}

void AudioCrosspointMatrix::postDSPInfoChanged()
{
    Matrix2::postDSPInfoChanged();
    cancelFades();
}

void AudioCrosspointMatrix::parameterUpdate(int32_t id, Parameter* parameter)
{
    if (id >= 0 && id < crosspoints && useFadeWindows.load(std::memory_order_relaxed))
    {
        // The fade is in place before the cell changes, so a block that sees
        // the new cell sees its fade too.
        const int32_t input = id / size, output = id % size;
        const bool wasOn = cell(input, output) != 0;
        int value = 0;
        if (Parameter* crosspoint = getParameter(id))
            crosspoint->getValue(value);
        if (wasOn != (value != 0))
            fadeWord(input, output).store(value != 0 ? fadingIn(0) : fadingOut(0), std::memory_order_relaxed);
        Matrix2::parameterUpdate(id, parameter);
        return;
    }
    Matrix2::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
    {
        bool on = false;
        if (Parameter* flag = getParameter(crosspoints))
            flag->getValue(on);
        useFadeWindows.store(on, std::memory_order_relaxed);
        if (on)
            for (int32_t k = 0; k < crosspoints; ++k)
                if (cell(k / size, k % size) != 0)
                    fades[k].store(fadingIn(0), std::memory_order_relaxed);
    }
    else if (id == crosspoints)
    {
        bool on = false;
        if (parameter)
            parameter->getValue(on);
        useFadeWindows.store(on, std::memory_order_relaxed);
        if (!on)
            cancelFades();
    }
}

int32_t AudioCrosspointMatrix::fadeState(int32_t input, int32_t output) const
{
    const int32_t word = fadeWord(input, output).load(std::memory_order_relaxed);
    return word > 0 ? 1 : word < 0 ? -1 : 0;
}

int32_t AudioCrosspointMatrix::fadePosition(int32_t input, int32_t output) const
{
    const int32_t word = fadeWord(input, output).load(std::memory_order_relaxed);
    return word == 0 ? 0 : int32_t(positionOf(word));
}

void AudioCrosspointMatrix::clearOutputs(uint32_t frames)
{
    const size_t bytes = size_t(frames) * sizeof(float);
    // A block the base wrote itself (mute, bypass, a fade between modes)
    // may have left samples on any port.
    const CycleStamp previous = getLastStamp();
    if (previous != lastProcessed)
    {
        const DSPInfo& dsp = *getDSPInfo();
        // A fade out of bypass adds the inputs after process for as many blocks.
        const uint32_t fadeBlocks = getUseFades() ? (dsp.fadeLength + frames - 1) / frames : 0;
        fullClears = std::max(fullClears, fadeBlocks + 1);
    }
    if (lastRanOutsideProcessing)
        fullClears = std::max(fullClears, 1u);
    lastProcessed = getCurrentStamp();
    lastRanOutsideProcessing = getProcessingMode() != ProcessingModeProcess;

    const bool all = clearEveryBlock || fullClears > 0;
    if (fullClears > 0)
        --fullClears;
    for (size_t port = 0; port < written.size(); ++port)
        if (all || written[port])
        {
            std::memset(getSampleOut(int32_t(port)), 0, bytes);
            written[port] = 0;
        }
}

void AudioCrosspointMatrix::route(int32_t in, int32_t out, int32_t cellValue, int32_t word, bool fadesOn,
                                  uint32_t frames, bool vector)
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t length = dsp.fadeLength;
    const double* table = dsp.fadeCurve;
    const int32_t channels = stereo ? 2 : 1;
    const bool fadeIn = cellValue != 0 && fadesOn && word > 0;
    const bool fadeOut = cellValue == 0 && fadesOn && word < 0;
    if (cellValue == 0 && !fadeOut)
        return;

    const uint32_t position = positionOf(word);
    const bool ends = !(position + frames < length);
    // Frames on the table when the fade ends in this block.
    const uint32_t tableFrames = ends ? (length > position ? length - position - 1 : 0) : frames;
    for (int32_t c = 0; c < channels; ++c)
    {
        const int32_t inPort = in * channels + c, outPort = out * channels + c;
        const float* source = getSampleIn(inPort);
        float* target = getSampleOut(outPort);
        if (fadeIn)
        {
            addFadingIn(target, source, table, position, 0, tableFrames);
            if (ends)
                for (uint32_t n = tableFrames; n < frames; ++n)
                    target[n] += source[n];
        }
        else if (fadeOut)
            addFadingOut(target, source, table, position, tableFrames);
        else
            addBlock(target, source, frames, vector);
        written[size_t(outPort)] = 1;
    }
    if (fadeIn || fadeOut)
    {
        const int32_t next = ends ? 0 : fadeIn ? fadingIn(position + frames) : fadingOut(position + frames);
        int32_t expected = word;
        fadeWord(in, out).compare_exchange_strong(expected, next, std::memory_order_relaxed);
    }
}

void AudioCrosspointMatrix::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const bool vector = dsp.vectorFlags[1] && frames % 4 == 0;
    const bool fadesOn = useFadeWindows.load(std::memory_order_relaxed);
    clearOutputs(frames);
    for (int32_t i = 0; i < size; ++i)
        for (int32_t j = 0; j < size; ++j)
        {
            const int32_t value = cell(i, j);
            const int32_t word = fadesOn ? fadeWord(i, j).load(std::memory_order_relaxed) : 0;
            if (value != 0 || word < 0)
                route(i, j, value, word, fadesOn, frames, vector);
        }
}

AudioMatrix::AudioMatrix() : AudioCrosspointMatrix(8, false, true) {}

AudioMatrix2::AudioMatrix2(int matrixSize, bool stereoPairs)
    : AudioCrosspointMatrix(matrixSize, stereoPairs, false)
{
}

void AudioMatrix2::nameChannels()
{
    const std::string input = translate("Input ");
    const std::string output = translate("Output ");
    char name[256];
    for (int32_t k = 0; k < size; ++k)
    {
        if (!stereo)
        {
            std::snprintf(name, sizeof(name), "%s%u", input.c_str(), unsigned(k + 1));
            setChannelName(ChannelDirectionInput, k, name);
            std::snprintf(name, sizeof(name), "%s%u", output.c_str(), unsigned(k + 1));
            setChannelName(ChannelDirectionOutput, k, name);
            continue;
        }
        for (int32_t c = 0; c < 2; ++c)
        {
            const std::string side = translate(c == 0 ? "Left" : "Right");
            std::snprintf(name, sizeof(name), "%s%u %s", input.c_str(), unsigned(k + 1), side.c_str());
            setChannelName(ChannelDirectionInput, 2 * k + c, name);
            std::snprintf(name, sizeof(name), "%s%u %s", output.c_str(), unsigned(k + 1), side.c_str());
            setChannelName(ChannelDirectionOutput, 2 * k + c, name);
        }
    }
}

} // namespace zentor
