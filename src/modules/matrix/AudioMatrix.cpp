#include "modules/matrix/AudioMatrix.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zentor
{

namespace
{

// A fade word: 0 none, p + 1 fading in at position p, -(p + 1) fading out.
int32_t fadingInWord(uint32_t position)
{
    return int32_t(position) + 1;
}
int32_t fadingOutWord(uint32_t position)
{
    return -int32_t(position) - 1;
}
// The bits of a port's flags.
constexpr uint8_t kReached = 1;
constexpr uint8_t kHoldsSamples = 2;

uint32_t positionOf(int32_t word)
{
    return word > 0 ? uint32_t(word - 1) : uint32_t(-(word + 1));
}

// out = in (first) or out += in over a block.
void sumBlock(float* out, const float* in, uint32_t frames, bool first, bool vector)
{
    if (first)
    {
        std::memcpy(out, in, frames * sizeof(float));
        return;
    }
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

// out = in[0] + in[1] + ... over a block, added in that order, in one pass;
// an input is a port's block.
void sumInputs(float* out, const float* const* in, uint32_t count, uint32_t frames, bool vector)
{
#if defined(__SSE__)
    if (vector)
    {
        for (uint32_t n = 0; n < frames; n += 4)
        {
            __m128 sum = _mm_add_ps(_mm_loadu_ps(in[0] + n), _mm_loadu_ps(in[1] + n));
            for (uint32_t k = 2; k < count; ++k)
                sum = _mm_add_ps(sum, _mm_loadu_ps(in[k] + n));
            _mm_storeu_ps(out + n, sum);
        }
        return;
    }
#else
    (void)vector;
#endif
    for (uint32_t n = 0; n < frames; ++n)
    {
        float sum = in[0][n] + in[1][n];
        for (uint32_t k = 2; k < count; ++k)
            sum += in[k][n];
        out[n] = sum;
    }
}

// The gain rounded to single precision after a double product, written or added.
template <bool First> void put(float& out, float value)
{
    if (First)
        out = value;
    else
        out += value;
}

template <bool First>
void fadeIn(float* out, const float* in, const double* table, uint32_t position, uint32_t tableFrames,
            uint32_t frames)
{
    for (uint32_t n = 0; n < tableFrames; ++n)
        put<First>(out[n], float(double(in[n]) * table[position + n]));
    for (uint32_t n = tableFrames; n < frames; ++n)
        put<First>(out[n], in[n]);
}

template <bool First>
void fadeOut(float* out, const float* in, const double* table, uint32_t position, uint32_t tableFrames,
             uint32_t frames)
{
    for (uint32_t n = 0; n < tableFrames; ++n)
        put<First>(out[n], float(double(in[n]) * (1.0 - table[position + n])));
    if (First)
        std::memset(out + tableFrames, 0, (frames - tableFrames) * sizeof(float));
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
    routes.reset(new uint32_t[size_t(crosspoints)]);
    const int32_t channels = stereo ? 2 : 1;
    portInputs.reset(new uint32_t[size_t(ports) + 1 + size_t(crosspoints) * size_t(channels)]());
    portFlags.reset(new uint8_t[size_t(ports)]());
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
            fadeWord(input, output)
                .store(value != 0 ? fadingInWord(0) : fadingOutWord(0), std::memory_order_relaxed);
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
                    fades[k].store(fadingInWord(0), std::memory_order_relaxed);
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

bool AudioCrosspointMatrix::clearsEveryPort(uint32_t frames)
{
    const CycleStamp previous = getLastStamp();
    if (previous != lastProcessed)
    {
        // A fade out of bypass adds the inputs after process for as many blocks.
        const uint32_t fadeBlocks = getUseFades() ? (getDSPInfo()->fadeLength + frames - 1) / frames : 0;
        fullClears = std::max(fullClears, fadeBlocks + 1);
    }
    if (lastRanOutsideProcessing)
        fullClears = std::max(fullClears, 1u);
    lastProcessed = getCurrentStamp();
    lastRanOutsideProcessing = getProcessingMode() != ProcessingModeProcess;
    if (fullClears == 0)
        return clearEveryBlock;
    --fullClears;
    return true;
}

void AudioCrosspointMatrix::route(int32_t in, int32_t out, int32_t cellValue, int32_t word, bool fadesOn,
                                  uint32_t frames, bool vector)
{
    const int32_t channels = stereo ? 2 : 1;
    const bool fadingIn = cellValue != 0 && fadesOn && word > 0;
    const bool fadingOut = cellValue == 0 && fadesOn && word < 0;
    if (!fadingIn && !fadingOut)
    {
        for (int32_t c = 0; c < channels; ++c)
        {
            const size_t port = size_t(out * channels + c);
            sumBlock(getSampleOut(int32_t(port)), getSampleIn(in * channels + c), frames,
                     !(portFlags[port] & kReached), vector);
            portFlags[port] |= kReached;
        }
        return;
    }

    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t length = dsp.fadeLength;
    const uint32_t position = positionOf(word);
    const bool ends = !(position + frames < length);
    // Frames on the table; when the fade ends in this block, L - p - 1 of them.
    const uint32_t tableFrames = ends ? (length > position ? length - position - 1 : 0) : frames;
    for (int32_t c = 0; c < channels; ++c)
    {
        const size_t port = size_t(out * channels + c);
        const float* source = getSampleIn(in * channels + c);
        float* target = getSampleOut(int32_t(port));
        const bool first = !(portFlags[port] & kReached);
        if (fadingIn)
            (first ? fadeIn<true> : fadeIn<false>)(target, source, dsp.fadeCurve, position, tableFrames,
                                                   frames);
        else
            (first ? fadeOut<true> : fadeOut<false>)(target, source, dsp.fadeCurve, position, tableFrames,
                                                     frames);
        portFlags[port] |= kReached;
    }
    const int32_t next = ends       ? 0
                         : fadingIn ? fadingInWord(position + frames)
                                    : fadingOutWord(position + frames);
    int32_t expected = word;
    fadeWord(in, out).compare_exchange_strong(expected, next, std::memory_order_relaxed);
}

void AudioCrosspointMatrix::readRoutes()
{
    const uint32_t version = gridVersion();
    if (routesRead && version == routesVersion)
        return;
    routesVersion = version;
    routesRead = true;
    uint32_t count = 0;
    for (int32_t i = 0; i < size; ++i)
    {
        const std::atomic<uint8_t>* cells = row(i);
        for (int32_t j = 0; j < size; ++j)
            if (cells[j].load(std::memory_order_relaxed) != 0)
                routes[count++] = uint32_t(i) << 16 | uint32_t(j);
    }
    routeCount = count;

    // The same routes by output port: each port's inputs in the order of
    // the rows, as the walk over the routes adds them.
    const uint32_t channels = stereo ? 2 : 1;
    const uint32_t ports = uint32_t(size) * channels;
    uint32_t* starts = portInputs.get();
    uint32_t* entries = starts + ports + 1;
    std::fill_n(starts, ports + 1, 0u);
    for (uint32_t r = 0; r < count; ++r)
        for (uint32_t c = 0; c < channels; ++c)
            ++starts[(routes[r] & 0xffffu) * channels + c + 1];
    for (uint32_t port = 0; port < ports; ++port)
        starts[port + 1] += starts[port];
    // Filled from each port's start, which moves on to the next port's.
    for (uint32_t r = 0; r < count; ++r)
        for (uint32_t c = 0; c < channels; ++c)
            entries[starts[(routes[r] & 0xffffu) * channels + c]++] = (routes[r] >> 16) * channels + c;
    for (uint32_t port = ports; port > 0; --port)
        starts[port] = starts[port - 1];
    starts[0] = 0;
}

bool AudioCrosspointMatrix::sumPorts(uint32_t frames, bool vector, bool clearAll)
{
    const uint32_t ports = uint32_t(stereo ? 2 * size : size);
    const uint32_t* starts = portInputs.get();
    const uint32_t* entries = starts + ports + 1;
    const uint32_t used = starts[ports];
    const uintptr_t outputsBegin = reinterpret_cast<uintptr_t>(getSampleOut(0));
    const uintptr_t outputsEnd = reinterpret_cast<uintptr_t>(getSampleOut(int32_t(ports) - 1) + frames);
    for (uint32_t e = 0; e < used; ++e)
    {
        const uintptr_t in = reinterpret_cast<uintptr_t>(getSampleIn(int32_t(entries[e])));
        if (in + frames * sizeof(float) > outputsBegin && in < outputsEnd)
            return false;
    }
    const size_t bytes = size_t(frames) * sizeof(float);
    constexpr uint32_t kInputsAtOnce = 16;
    const float* inputs[kInputsAtOnce];
    for (uint32_t port = 0; port < ports; ++port)
    {
        float* out = getSampleOut(int32_t(port));
        const uint32_t first = starts[port], count = starts[port + 1] - first;
        if (count == 0)
        {
            if (clearAll || (portFlags[port] & kHoldsSamples) != 0)
                std::memset(out, 0, bytes);
            portFlags[port] = 0;
            continue;
        }
        portFlags[port] = kReached | kHoldsSamples;
        if (count == 1)
        {
            std::memcpy(out, getSampleIn(int32_t(entries[first])), bytes);
            continue;
        }
        // Many inputs go in groups, each after the first adding to the
        // port as it stands.
        uint32_t done = 0;
        while (done < count)
        {
            const uint32_t group = std::min(count - done, done == 0 ? kInputsAtOnce : kInputsAtOnce - 1);
            uint32_t k = 0;
            if (done != 0)
                inputs[k++] = out;
            for (uint32_t g = 0; g < group; ++g)
                inputs[k++] = getSampleIn(int32_t(entries[first + done + g]));
            sumInputs(out, inputs, k, frames, vector);
            done += group;
        }
    }
    return true;
}

void AudioCrosspointMatrix::process()
{
    __builtin_prefetch(portFlags.get(), 1);
    __builtin_prefetch(portInputs.get());
    __builtin_prefetch(portInputs.get() + 16);
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const bool vector = dsp.vectorFlags[1] && frames % 4 == 0;
    const bool fadesOn = useFadeWindows.load(std::memory_order_relaxed);
    const bool clearAll = clearsEveryPort(frames);
    if (!fadesOn)
    {
        readRoutes();
        if (sumPorts(frames, vector, clearAll))
            return;
    }
    const size_t ports = size_t(stereo ? 2 * size : size);
    for (size_t port = 0; port < ports; ++port)
        portFlags[port] &= uint8_t(~kReached);
    if (fadesOn)
    {
        // Fades move on block by block: every crosspoint with its word.
        for (int32_t i = 0; i < size; ++i)
        {
            const std::atomic<uint8_t>* cells = row(i);
            for (int32_t j = 0; j < size; ++j)
            {
                const int32_t value = cells[j].load(std::memory_order_relaxed);
                const int32_t word = fadeWord(i, j).load(std::memory_order_relaxed);
                if (value != 0 || word < 0)
                    route(i, j, value, word, true, frames, vector);
            }
        }
    }
    else
    {
        // An input that reads an output: the crosspoints in their order.
        for (uint32_t r = 0; r < routeCount; ++r)
            route(int32_t(routes[r] >> 16), int32_t(routes[r] & 0xffffu), 1, 0, false, frames, vector);
    }
    // Ports nothing reached this block: cleared when they hold samples.
    const size_t bytes = size_t(frames) * sizeof(float);
    for (size_t port = 0; port < ports; ++port)
    {
        const uint8_t flags = portFlags[port];
        const bool reached = (flags & kReached) != 0;
        if (!reached && (clearAll || (flags & kHoldsSamples) != 0))
            std::memset(getSampleOut(int32_t(port)), 0, bytes);
        portFlags[port] = reached ? uint8_t(kReached | kHoldsSamples) : uint8_t(0);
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
