/*
 * Picks or blends audio channels frame by frame, following a selection signal on the last input.
 * Both process methods split each value into a whole index and a fraction through readSelection,
 * then weight the two neighbouring channels or pairs by the chosen law. The input side reads from
 * two sources into one output; the output side writes one source to up to two targets and
 * remembers which ports it touched, so that the next block can clear them first.
 */
#include "modules/switchers/Selectors.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "modules/switchers/Selection.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zentor
{

namespace
{

// The pattern has to take a string and then an unsigned number. Names longer than 255 characters
// are cut off to fit the buffer.
std::string format(const char* pattern, const std::string& text, unsigned k)
{
    char name[256];
    std::snprintf(name, sizeof(name), pattern, text.c_str(), k);
    return name;
}

std::string pairName(const std::string& word, unsigned k, bool right, const char* pattern)
{
    const std::string side = translate(right ? "Right" : "Left");
    char name[256];
    std::snprintf(name, sizeof(name), pattern, word.c_str(), k, side.c_str());
    return name;
}

} // namespace

AudioSelector::AudioSelector(unsigned selectorCount, bool stereoPairs)
    : count(selectorCount > 0 ? selectorCount : 1), stereo(stereoPairs)
{
    // The order of the entries has to match the Interpolation enum, since the chosen position is
    // compared with InterpolationLinear in process.
    addChoice(0, "Interpolation", {"Pan", "Linear"}).decimals(0).mirror(interpolation);
}

InputSelector::InputSelector(unsigned selectorCount, bool stereoPairs)
    : AudioSelector(selectorCount, stereoPairs), cachedAngle(DBL_MAX)
{
    setTypeName("Input Selector");
    setName("Input Selector");
    const int32_t channels = stereo ? 2 : 1;
    // The extra input is the selection and sits behind all the audio: 8 stereo pairs make 17
    // inputs, with the selection at index 16.
    addAudioInputs(int32_t(count) * channels + 1);
    addAudioOutputs(channels);
}

void InputSelector::nameChannels()
{
    const std::string input = translate("Input ");
    for (unsigned k = 1; k <= count; ++k)
    {
        if (!stereo)
        {
            setChannelName(ChannelDirectionInput, int32_t(k - 1), format("%s%u", input, k));
            continue;
        }
        setChannelName(ChannelDirectionInput, int32_t(2 * k - 2), pairName(input, k, false, "%s%u %s"));
        setChannelName(ChannelDirectionInput, int32_t(2 * k - 1), pairName(input, k, true, "%s%u %s"));
    }
    char name[64];
    std::snprintf(name, sizeof(name), "Input to use [1,%u]", count);
    setChannelName(ChannelDirectionInput, int32_t(count) * (stereo ? 2 : 1), name);
}

void InputSelector::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const int32_t channels = stereo ? 2 : 1;
    const float* selection = getSampleIn(int32_t(count) * channels);
    const bool linear = interpolationLaw() == InterpolationLinear;
    for (int32_t c = 0; c < channels; ++c)
    {
        float* out = getSampleOut(c);
        for (uint32_t n = 0; n < frames; ++n)
        {
            const Selection s = readSelection(selection[n]);
            // A neighbour outside 1 to count is silence, so the ends fade: 0.5 blends silence with
            // input 1, and count + 0.5 blends the last input with silence. For 2.25 in linear
            // mode, with a = 1 and b = 3, the result is 1 + 2 * 0.25 = 1.5.
            const float a = selects(s.index, count) ? getSampleIn((s.index - 1) * channels + c)[n] : 0.0f;
            const float b = selects(s.index + 1, count) ? getSampleIn(s.index * channels + c)[n] : 0.0f;
            if (s.fraction == 0.0f)
                out[n] = a;
            else if (linear)
                out[n] = a + (b - a) * s.fraction;
            else
            {
                const double angle = double(s.fraction) * halfPi();
                // A steady fraction costs one sine and cosine, as the cache lasts across channels
                // and blocks. It starts at DBL_MAX, which no angle reaches because the fraction
                // stays below 1, so the first blend computes both.
                if (angle != cachedAngle)
                {
                    cachedAngle = angle;
                    cachedSine = std::sin(angle);
                    cachedCosine = std::cos(angle);
                }
                out[n] = float(double(b) * cachedSine + double(a) * cachedCosine);
            }
        }
    }
}

OutputSelector::OutputSelector(unsigned selectorCount, bool stereoPairs)
    : AudioSelector(selectorCount, stereoPairs)
{
    setTypeName("Output Selector");
    setName("Output Selector");
    const int32_t channels = stereo ? 2 : 1;
    addAudioInputs(channels + 1);
    addAudioOutputs(int32_t(count) * channels);
    written.assign(size_t(count) * size_t(channels), 0);
}

void OutputSelector::nameChannels()
{
    if (stereo)
    {
        nameInput(0, "Left Input");
        nameInput(1, "Right Input");
    }
    else
        nameInput(0, "Audio Input");
    char name[64];
    std::snprintf(name, sizeof(name), "Output to use [1,%u]", count);
    setChannelName(ChannelDirectionInput, stereo ? 2 : 1, name);
    if (!stereo)
        return;
    const std::string output = translate("Output ");
    for (unsigned k = 1; k <= count; ++k)
    {
        setChannelName(ChannelDirectionOutput, int32_t(2 * k - 2), pairName(output, k, false, "%s %u %s"));
        setChannelName(ChannelDirectionOutput, int32_t(2 * k - 1), pairName(output, k, true, "%s %u %s"));
    }
}

void OutputSelector::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const int32_t channels = stereo ? 2 : 1;
    // Clearing comes before any writing, because the loop below fills only the frames that select
    // a port and leaves the rest of its block alone. An unconnected port keeps its mark and is
    // cleared once it is connected.
    for (size_t port = 0; port < written.size(); ++port)
        if (written[port] && isChannelConnected(ChannelDirectionOutput, int32_t(port)))
        {
            std::memset(getSampleOut(int32_t(port)), 0, frames * sizeof(float));
            written[port] = 0;
        }

    const float* selection = getSampleIn(channels);
    const bool linear = interpolationLaw() == InterpolationLinear;
    for (uint32_t n = 0; n < frames; ++n)
    {
        const Selection s = readSelection(selection[n]);
        if (!selects(s.index, count))
            continue;
        const int32_t first = (s.index - 1) * channels;
        const bool blend = s.fraction > 0.0f;
        // Past the last output the fraction has nowhere to go, yet the kept part is still scaled:
        // with 8 outputs, 8.25 in linear mode writes 0.75 x to output 8 and drops the rest.
        const bool next = blend && uint32_t(s.index) <= count - 1;
        double kept = 1.0, passed = 0.0;
        if (blend && !linear)
        {
            const double angle = double(s.fraction) * halfPi();
            kept = std::cos(angle);
            passed = std::sin(angle);
        }
        for (int32_t c = 0; c < channels; ++c)
        {
            const float x = getSampleIn(c)[n];
            float* target = getSampleOut(first + c);
            written[size_t(first + c)] = 1;
            if (!blend)
                target[n] = x;
            else
                target[n] = linear ? (1.0f - s.fraction) * x : float(kept * double(x));
            if (next)
            {
                getSampleOut(first + channels + c)[n] = linear ? s.fraction * x : float(passed * double(x));
                written[size_t(first + channels + c)] = 1;
            }
        }
    }
}

} // namespace zentor
