/*
 * Builds a pulse train by adding one table row per event into two work buffers and then scaling
 * them by the amplitude input. The table is shared by all instances and is first asked for in the
 * constructor, which keeps its cost out of process. A block begins with the tail left by the one
 * before, places the events that fall inside it, and saves the samples past its end as the next
 * tail. The buffers are sized from the block size, so initialize has to run before process and
 * again when the settings change.
 */
#include "modules/delays/BLITGenerator.h"

#include "engine_records/DSPInfo.h"
#include "foundation/AlignedMemory.h"
#include "modules/common/NyquistRange.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace zentor
{

namespace
{

double table[BLITGenerator::kPhases * BLITGenerator::kTaps];
std::once_flag tableBuilt;

void buildBLITImpulseTable()
{
    // 2048 points are 16 taps of 128 phases each. The array is static to keep its 16 KiB off the
    // stack.
    constexpr int points = 2048;
    static double step[points];
    std::fill_n(step, points, 0.5);
    const double e = 4.0 * std::atan(1.0) / 16385.0;
    double b = 0.6435006435006435;
    // Odd sine harmonics weighted by b / a, added to 0.5, form a smooth step from about 0 to about
    // 1 centred on point 1024. The weight b shrinks by 0.1% per harmonic.
    for (int a = 1; a <= 127; a += 2)
    {
        for (int i = 0; i < points; ++i)
            step[i] += std::sin(double(i - 1024) * a * e) * b / a;
        b *= 0.999;
    }
    for (int j = 0; j < BLITGenerator::kPhases; ++j)
    {
        double* row = table + j * BLITGenerator::kTaps;
        // A tap is the rise of the step over 128 points, one sample. A larger phase j reads the
        // step from an earlier point, which moves the impulse later.
        for (int k = 0; k < BLITGenerator::kTaps; ++k)
            row[k] = step[127 - j + 128 * k] - (k > 0 ? step[127 - j + 128 * (k - 1)] : 0.0);
        // The differences in a row add up to step[2047 - j]. What is missing to 1 goes half each
        // to the two middle taps, so a row sums to 1 and the running sum of the bipolar output
        // does not drift.
        const double remainder = 1.0 - step[2047 - j];
        row[7] += remainder / 2.0;
        row[8] += remainder / 2.0;
    }
}

} // namespace

const double* BLITGenerator::impulseTable()
{
    std::call_once(tableBuilt, buildBLITImpulseTable);
    return table;
}

BLITGenerator::BLITGenerator()
{
    impulseTable();
    setTypeName("BLIT");
    setName("BLIT");
    addAudioInputs(3);
    addAudioOutputs(2);
    setEditorKind(EditorKindNone);
}

BLITGenerator::~BLITGenerator()
{
    freeBuffers();
}

void BLITGenerator::freeBuffers()
{
    for (int o = 0; o < 2; ++o)
    {
        alignedFree(work[o]);
        alignedFree(carry[o]);
        work[o] = nullptr;
        carry[o] = nullptr;
    }
}

void BLITGenerator::initialize()
{
    freeBuffers();
    // The extra kTaps leave room for an impulse that starts on the last frame and runs past the
    // block.
    const size_t count = roundedFloatCount(getDSPInfo()->blockSize + kTaps);
    for (int o = 0; o < 2; ++o)
    {
        work[o] = static_cast<float*>(alignedAlloc(count * sizeof(float)));
        carry[o] = static_cast<float*>(alignedAlloc(count * sizeof(float)));
        // The carry is read by the next block before anything is written to it, so it must start
        // at zero; process clears the work buffers itself.
        if (carry[o])
            std::memset(carry[o], 0, count * sizeof(float));
    }
}

void BLITGenerator::postDSPInfoChanged()
{
    initialize();
}

void BLITGenerator::stop()
{
    Trunel::stop();
}

void BLITGenerator::nameChannels()
{
    const DSPInfo* dsp = getDSPInfo();
    setChannelName(ChannelDirectionInput, InputFrequency,
                   withNyquistRange("Frequency Input (Hz)", dsp ? dsp->nyquist : 0.0));
    nameInput(InputAmplitude, "Amplitude Input [0, 1]");
    nameInput(InputWidth, "Impulse Width ]0, 1[ (0.5 default)");
    nameOutput(0, "Unipolar pulse output");
    nameOutput(1, "Bipolar pulse output");
}

// With width 0.25, period 100 and state 0, an event puts -1 into the bipolar buffer, the next
// follows 75 frames later with +1, and 25 frames after that comes -1 again. A width of 0 or 1
// makes one interval 0, but the other is then the whole period, so the loop still advances.
void BLITGenerator::placeImpulses(float* work0, float* work1, double width, uint32_t frames, double period)
{
    const double* rows = impulseTable();
    const double interval[2] = {width * period, double(1.0f - float(width)) * period};
    constexpr double level[2] = {0.0, 1.0};
    while (nextEvent < frames)
    {
        const double d = level[state] - level[1 - state];
        const double l = std::floor(nextEvent);
        const int row = std::min(int((nextEvent - l) * kPhases), kPhases - 1);
        const double* taps = rows + row * kTaps;
        const int first = int(l);
        for (int k = 0; k < kTaps; ++k)
        {
            work0[first + k] += float(taps[k]);
            work1[first + k] += float(d * taps[k]);
        }
        // The state flips before the interval is chosen, so the interval belongs to the new state.
        state = 1 - state;
        nextEvent += interval[state];
    }
    // Makes the event time relative to the start of the next block.
    nextEvent -= frames;
}

void BLITGenerator::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out0 = getSampleOut(0);
    float* out1 = getSampleOut(1);
    // Frequency and width are taken from the first frame and hold for the block; only the
    // amplitude is followed frame by frame.
    const float f = getSampleIn(InputFrequency)[0];
    const double period = f > 0.0f ? getDSPInfo()->sampleRate / double(f) : 0.0;
    // The negated comparison also catches a NaN period. Returning here leaves the carry untouched,
    // so an unfinished tail sounds once a valid frequency returns.
    if (!(period >= 1.0 / kPhases) || !work[0] || !work[1] || !carry[0] || !carry[1])
    {
        std::fill_n(out0, frames, 0.0f);
        std::fill_n(out1, frames, 0.0f);
        return;
    }
    double width = 0.5;
    if (isChannelConnected(ChannelDirectionInput, InputWidth))
    {
        const float w = getSampleIn(InputWidth)[0];
        width = !(w > 0.0f) ? 0.0 : (w >= 1.0f ? 1.0 : double(w));
    }
    for (int o = 0; o < 2; ++o)
    {
        std::fill_n(work[o], frames + kTaps, 0.0f);
        std::copy_n(carry[o], kTaps, work[o]);
    }
    // An event before the block (a schedule carried from a shorter block)
    // starts at its first frame.
    if (nextEvent < 0.0)
        nextEvent = 0.0;
    placeImpulses(work[0], work[1], width, frames, period);
    const float* amplitude = getSampleIn(InputAmplitude);
    // Saved before the amplitude is applied, so a tail is scaled by the amplitude of the frames in
    // which it is heard.
    for (int o = 0; o < 2; ++o)
        std::copy_n(work[o] + frames, kTaps, carry[o]);
    for (uint32_t i = 0; i < frames; ++i)
    {
        out0[i] = amplitude[i] * work[0][i];
        out1[i] = amplitude[i] * work[1][i];
    }
}

} // namespace zentor
