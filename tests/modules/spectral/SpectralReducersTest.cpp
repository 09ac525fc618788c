// The inverter's ranking, the sustain's gated hold, and the loudest partial
// as signals and as MIDI notes.

#include "modules/spectral/SpectralReducers.h"
#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr uint32_t kReducerBins = 256;

// Turns a function of block and bin into the whole-frame callback the bench expects, for the first
// input of the kind. The function object is copied into the callback, but what it captured by
// reference must live as long as the bench runs.
void feed(ModuleBench& bench, int32_t kind, std::function<float(uint64_t block, uint32_t bin)> value)
{
    bench.setSpectralInput(kind, 0,
                           [value](uint64_t block, uint32_t, float* bins, uint32_t count)
                           {
                               for (uint32_t k = 0; k < count; ++k)
                                   bins[k] = value(block, k);
                           });
}

std::vector<float> lastReducedFrame(const ModuleBench& bench, int32_t kind)
{
    const std::vector<float>& all = bench.spectralOutput(kind, 0);
    // Needs at least one frame in the output; with none, the range would begin before the vector.
    return std::vector<float>(all.end() - kReducerBins, all.end());
}

// Every bin loud, all magnitudes different, in a shuffled order.
float shuffled(uint32_t bin)
{
    // 37 is odd and so shares no factor with 256, which makes the products modulo 256 hit each
    // number once: bin 1 gets 37, bin 7 gets 259 - 256 = 3. The magnitudes run from 0.01 to 0.265.
    return 0.01f + float((bin * 37) % kReducerBins) * 0.001f;
}

TEST(SpectralInverter, TheRatioSetsHowManyOfTheRankedBinsTrade)
{
    std::vector<float> sorted(kReducerBins);
    for (uint32_t k = 0; k < kReducerBins; ++k)
        sorted[k] = shuffled(k);
    std::sort(sorted.begin(), sorted.end());
    // The magnitudes are all different and come from the same calculation, so the search finds
    // exactly the bin's own place, 0 for the quietest.
    const auto rankOf = [&](uint32_t bin)
    { return size_t(std::lower_bound(sorted.begin(), sorted.end(), shuffled(bin)) - sorted.begin()); };
    const struct
    {
        double ratio;
        std::function<float(size_t rank)> expected;
    } cases[] = {
        {0.5, [&](size_t rank) { return sorted[kReducerBins - 1 - rank]; }},
        {0.0, [&](size_t rank) { return sorted[rank]; }},
        {0.75, [&](size_t rank)
         { return rank < kReducerBins / 4 ? sorted[rank] : sorted[kReducerBins - 1 - rank]; }},
        {1.0, [&](size_t rank) { return sorted[kReducerBins - 1 - rank]; }},
        {-3.0, [&](size_t rank) { return sorted[rank]; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ratio);
        ModuleBench bench(44100, 256, 512, 2);
        Trunel& inverter = bench.create("com.zentor.SpectralInverter");
        Parameter* ratio = inverter.getParameter(SpectralInverter::ParameterRatio);
        // Set directly and reported by hand, so that -3 reaches the module as a link could deliver
        // it.
        ratio->setValue(c.ratio);
        inverter.parameterUpdate(SpectralInverter::ParameterRatio, ratio);
        feed(bench, ChannelKindMagnitude, [](uint64_t, uint32_t bin) { return shuffled(bin); });
        feed(bench, ChannelKindFrequency, [](uint64_t, uint32_t bin) { return 10.0f * float(bin) + 1.0f; });
        bench.runCycles(2);
        const std::vector<float> magnitudes = lastReducedFrame(bench, ChannelKindMagnitude);
        const std::vector<float> frequencies = lastReducedFrame(bench, ChannelKindFrequency);
        for (uint32_t k = 0; k < kReducerBins; ++k)
        {
            ASSERT_EQ(magnitudes[k], c.expected(rankOf(k))) << k;
            // Only magnitudes move; each frequency must stay in its bin.
            ASSERT_EQ(frequencies[k], 10.0f * float(k) + 1.0f) << k;
        }
    }
}

TEST(SpectralInverter, QuietBinsAfterALoudFrameKeepTheirMagnitudes)
{
    ModuleBench bench(44100, 256, 512, 2);
    bench.create("com.zentor.SpectralInverter");
    feed(bench, ChannelKindMagnitude,
         [](uint64_t block, uint32_t bin) { return block == 0 ? 100.0f : float(bin % 7 + 1) * 0.01f; });
    // The last frame is the second one after the loud block, so the threshold has to remember that
    // peak beyond the frame it came from.
    bench.runCycles(3);
    // 0.001 x 100 = 0.1: every later magnitude lies below the threshold.
    const std::vector<float> magnitudes = lastReducedFrame(bench, ChannelKindMagnitude);
    for (uint32_t k = 0; k < kReducerBins; ++k)
        ASSERT_EQ(magnitudes[k], float(k % 7 + 1) * 0.01f) << k;
}

TEST(SpectralSustain, GatedBinsHoldTheirLoudestAndDecay)
{
    ModuleBench bench(44100, 256, 512, 2);
    Trunel& sustain = bench.create("com.zentor.SpectralSustain");
    EXPECT_EQ(sustain.getChannelList(ChannelDirectionInput)[0].name, "Sustain Gate Input");
    EXPECT_EQ(sustain.getChannelList(ChannelDirectionInput)[1].name, "Reset Trigger Input");
    constexpr uint64_t kBlock = 256;
    // Blocks 0 to 5 gated, 6 with one sample of 0.99, 7 gated with a reset.
    bench.setAudioInput(
        0, ModuleBench::Signal([](uint64_t frame) { return frame == 6 * kBlock + 9 ? 0.99f : 1.0f; }));
    bench.setAudioInput(
        1, ModuleBench::Signal([](uint64_t frame) { return frame == 7 * kBlock + 3 ? 1.0f : 0.0f; }));
    // A spectrum in blocks 0 and 7, 0.25 at 330 Hz in bin 4 from block 6 on; silence between.
    feed(bench, ChannelKindMagnitude,
         [](uint64_t block, uint32_t bin)
         {
             if (block == 0)
                 return 0.5f + float(bin) * 0.001f;
             if (block >= 6)
                 return bin == 4 ? 0.25f : 0.0f;
             return 0.0f;
         });
    feed(bench, ChannelKindFrequency,
         [](uint64_t block, uint32_t bin) {
             // Silent blocks 1 to 5 arrive with 7 Hz, a frequency that must not replace the held
             // ones.
             return block == 0 ? 100.0f + float(bin) : block >= 6 ? 330.0f : 7.0f;
         });
    bench.runCycles(8);
    const std::vector<float>& magnitudes = bench.spectralOutput(ChannelKindMagnitude, 0);
    const std::vector<float>& frequencies = bench.spectralOutput(ChannelKindFrequency, 0);
    for (uint32_t block = 0; block < 6; ++block)
        for (uint32_t k = 0; k < kReducerBins; ++k)
        {
            float held = 0.5f + float(k) * 0.001f;
            // Multiplied step by step, not with a power, because the comparison is exact and
            // rounding has to happen in the same order. Bin 0 falls from 0.5 to about 0.418 by
            // block 5.
            for (uint32_t i = 0; i < block; ++i)
                held *= 0.965f;
            ASSERT_EQ(magnitudes[block * kReducerBins + k], held) << block << " " << k;
            ASSERT_EQ(frequencies[block * kReducerBins + k], 100.0f + float(k)) << block << " " << k;
        }
    // Block 6 passes its input; block 7 restarts from it.
    for (uint32_t block : {6u, 7u})
        for (uint32_t k = 0; k < kReducerBins; ++k)
        {
            // Without the reset, bin 4 would still hold more than the new 0.25: its 0.504 from
            // block 0 is above 0.39 even after seven decays.
            ASSERT_EQ(magnitudes[block * kReducerBins + k], k == 4 ? 0.25f : 0.0f) << block << " " << k;
            ASSERT_EQ(frequencies[block * kReducerBins + k],
                      block == 6 || k == 4 ? 330.0f : 100.0f + float(k))
                << block << " " << k;
        }
}

TEST(SpectralToFreqAmp, TheLoudestBinWithAFrequencyDrivesBothSignals)
{
    ModuleBench bench(48000, 256, 512, 2);
    Trunel& module = bench.create("com.zentor.SpectralToFreqAmp");
    EXPECT_EQ(module.getChannelList(ChannelDirectionOutput)[0].name,
              "Frequency Output (Hz) [0, 24000.000000]");
    EXPECT_EQ(module.getChannelList(ChannelDirectionOutput)[1].name, "Amplitude Output [0, 1]");
    EXPECT_EQ(module.getGUIType(), EditorKindNone);
    EXPECT_FALSE(module.hasFlags(TrunelFlags::RandomizeMutate));
    EXPECT_FALSE(module.hasFlags(TrunelFlags::Presets));
    // Bin 9 is louder but has no frequency.
    feed(bench, ChannelKindMagnitude,
         [](uint64_t, uint32_t bin) { return bin == 5   ? 0.3f
                                             : bin == 9 ? 0.9f
                                                        : 0.0f; });
    feed(bench, ChannelKindFrequency, [](uint64_t, uint32_t bin) { return bin == 5 ? 440.0f : 0.0f; });
    bench.runCycles(2);
    for (int output : {0, 1})
    {
        const std::vector<float>& out = bench.output(output);
        ASSERT_EQ(out.size(), 512u);
        // The values hold from the first sample on, without a ramp up from 0.
        EXPECT_TRUE(std::all_of(out.begin(), out.end(),
                                [output](float x) { return x == (output == 0 ? 440.0f : 0.3f); }));
    }
}

TEST(SpectralToMIDI, TheLoudestPartialAboveTheThresholdSoundsAsOneNote)
{
    for (bool microtonal : {false, true})
    {
        SCOPED_TRACE(microtonal);
        ModuleBench bench(44100, 256, 512, 2);
        bench.create("com.zentor.SpectralToMidi");
        bench.setParameter(SpectralToMIDI::ParameterMicrotonal, microtonal);
        // Per block: the partial's frequency and magnitude in bin 5; bin 7
        // sits exactly at the threshold and bin 9 is outside the notes.
        const float frequency[] = {440.0f, 440.0f, 466.16f, 466.16f, 0.0f, 445.0f};
        const float magnitude[] = {0.8f, 0.8f, 0.8f, 0.8f, 0.0f, 0.8f};
        feed(bench, ChannelKindMagnitude,
             [&](uint64_t block, uint32_t bin) {
                 return bin == 5 ? magnitude[block % 6] : bin == 7 ? 0.5f : bin == 9 ? 0.95f : 0.0f;
             });
        feed(bench, ChannelKindFrequency,
             [&](uint64_t block, uint32_t bin) {
                 return bin == 5 ? frequency[block % 6] : bin == 7 ? 1000.0f : bin == 9 ? 13000.0f : 0.0f;
             });
        bench.runCycles(6);
        const std::vector<MIDIEvent>& events = bench.midiOutput(0);
        struct Expected
        {
            uint8_t note;
            uint8_t velocity;
            int32_t frame;
            float detune;
        };
        // 1200 x log2(445 / 440) = 19.56 cents. Without the microtonal setting the same partial
        // plays note 69 with no detune.
        const float cents = microtonal ? 19.56f : 0.0f;
        const float a = microtonal ? SpectralToMIDI::detuneOf(466.16f, 70) : 0.0f;
        // Frames count from the start of the run. On a change the old note ends at 512 and the new
        // one starts a sample later, so the end comes first; a note that follows silence starts
        // right at its block, 5 x 256 = 1280.
        const std::vector<Expected> expected = {
            {69, 100, 0, 0.0f}, {69, 0, 512, 0.0f},     {70, 100, 513, a},
            {70, 0, 1024, a},   {69, 100, 1280, cents},
        };
        ASSERT_EQ(events.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            // Ends are note-on messages with velocity 0, so the status is the same for all events.
            EXPECT_EQ(events[i].status, 0x90);
            EXPECT_EQ(events[i].data1, expected[i].note);
            EXPECT_EQ(events[i].data2, expected[i].velocity);
            EXPECT_EQ(events[i].frame, expected[i].frame);
            EXPECT_NEAR(events[i].detune, expected[i].detune, 0.01f);
        }
    }
    // Notes reach half a semitone to either side: note 0 at 8.18 Hz begins near 7.94 Hz, and note
    // 127 at 12543.85 Hz ends near 12911.4 Hz.
    EXPECT_EQ(SpectralToMIDI::noteOf(7.9f), -1);
    EXPECT_EQ(SpectralToMIDI::noteOf(8.0f), 0);
    EXPECT_EQ(SpectralToMIDI::noteOf(12911.0f), 127);
    EXPECT_EQ(SpectralToMIDI::noteOf(12912.0f), -1);
    // NaN and negative frequencies have no pitch and get the same -1 as those outside the range.
    EXPECT_EQ(SpectralToMIDI::noteOf(std::nanf("")), -1);
    EXPECT_EQ(SpectralToMIDI::noteOf(-440.0f), -1);
}

} // namespace
} // namespace zentor::test
