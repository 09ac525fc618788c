// The scalers, shifters, stretchers and the inversion at 44.1 kHz with 256
// bins, and settings a link may bring from beyond their ranges, which must
// keep every read and write inside the frame.

#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using Bins = std::vector<float>;
// Half of the 512-point FFT that the benches in this file are built with; lastReshapedFrame relies
// on it to find where the last frame starts.
constexpr uint32_t kReshaperBins = 256;

// Feeds input 0 of the given kind with the same frame in each block. The function is copied into
// the callback, which runs after feed has returned. A second call for the same kind replaces the
// first.
void feed(ModuleBench& bench, int32_t kind, std::function<float(uint32_t)> bin)
{
    bench.setSpectralInput(kind, 0,
                           [bin](uint64_t, uint32_t, float* out, uint32_t count)
                           {
                               for (uint32_t k = 0; k < count; ++k)
                                   out[k] = bin(k);
                           });
}

// Needs at least one collected frame of that kind, and returns a copy that later cycles do not
// alter.
Bins lastReshapedFrame(const ModuleBench& bench, int32_t kind)
{
    const std::vector<float>& all = bench.spectralOutput(kind, 0);
    return Bins(all.end() - kReshaperBins, all.end());
}

// Sets a parameter as a link does: stored without a range check, then told.
void setAsLinked(ModuleBench& bench, int32_t id, double value)
{
    Trunel& module = bench.module();
    // The id must belong to the bench's module, as the pointer is used unchecked. Tests use
    // bench.setParameter for values within the range and this path for those outside it.
    module.getParameter(id)->setValue(value);
    module.parameterUpdate(id, module.getParameter(id));
}

TEST(PitchScaler, ScalesPartialsAndFillsSilentBinsFromBelow)
{
    ModuleBench bench(44100, 256, 512, 2);
    bench.create("com.zentor.PitchScaler");
    // Every third bin silent, bin 0 silent.
    feed(bench, ChannelKindMagnitude, [](uint32_t k) { return k % 3 == 0 ? 0.0f : 0.5f + k / 1024.0f; });
    // Bin centres, 44100 / 512 Hz apart, plus 7 Hz, so a frequency tells which input bin it came
    // from.
    feed(bench, ChannelKindFrequency, [](uint32_t k) { return 86.1328125f * k + 7.0f; });

    bench.runCycles(1);
    Bins magnitude = lastReshapedFrame(bench, ChannelKindMagnitude),
         frequency = lastReshapedFrame(bench, ChannelKindFrequency);
    // Bin 0 is silent and has no bin below to copy, so it stays 0 in both outputs.
    EXPECT_EQ(magnitude[0], 0.0f);
    EXPECT_EQ(frequency[0], 0.0f);
    for (uint32_t k = 1; k < kReshaperBins; ++k)
    {
        // Bin 3 is silent and takes bin 2's pair: magnitude 0.5 + 2/1024 and frequency 179.265625
        // Hz. Both must come from the same bin, or the partial would sound at the wrong pitch.
        const uint32_t from = k % 3 == 0 ? k - 1 : k;
        ASSERT_EQ(magnitude[k], 0.5f + from / 1024.0f) << k;
        ASSERT_EQ(frequency[k], 86.1328125f * from + 7.0f) << k;
    }

    bench.setParameter(0, 0.5);
    bench.runCycles(1);
    magnitude = lastReshapedFrame(bench, ChannelKindMagnitude);
    frequency = lastReshapedFrame(bench, ChannelKindFrequency);
    for (uint32_t k = 1; k < 128; ++k)
    {
        // Output bin k reads input bin 2k, or repeats bin k - 1.
        const bool silent = (2 * k) % 3 == 0;
        // The fill repeats the output bin below, not an input bin. Bin 3 reads silent bin 6, so it
        // repeats output bin 2, which came from input bin 4: 0.5 + 4/1024.
        ASSERT_EQ(magnitude[k], silent ? magnitude[k - 1] : 0.5f + 2 * k / 1024.0f) << k;
        // The frequency is scaled as well as moved: output bin 2 is half of 351.53125 Hz.
        ASSERT_EQ(frequency[k], silent ? frequency[k - 1] : 0.5f * (86.1328125f * 2 * k + 7.0f)) << k;
    }
    // From bin 128 the source 2k is 256 or more, past the frame. Such bins become 0 and are not
    // filled from below, unlike silent ones.
    for (uint32_t k = 128; k < kReshaperBins; ++k)
    {
        ASSERT_EQ(magnitude[k], 0.0f) << k;
        ASSERT_EQ(frequency[k], 0.0f) << k;
    }
}

TEST(PitchScaler, ATinyLinkedScaleReadsNothingBeyondTheFrame)
{
    // Dividing a bin by 1e-30 goes far beyond any integer index, 1e-45 is a subnormal float whose
    // reciprocal overflows to infinity, -2 points below bin 0, and 0 has no reciprocal.
    for (double scale : {1e-30, 1e-45, -2.0, 0.0})
    {
        SCOPED_TRACE("scale " + std::to_string(scale));
        ModuleBench bench(44100, 256, 512, 2);
        bench.create("com.zentor.PitchScaler");
        feed(bench, ChannelKindMagnitude, [](uint32_t) { return 0.5f; });
        feed(bench, ChannelKindFrequency, [](uint32_t k) { return 100.0f + k; });
        setAsLinked(bench, 0, scale);
        bench.runCycles(1);
        const Bins magnitude = lastReshapedFrame(bench, ChannelKindMagnitude);
        const Bins frequency = lastReshapedFrame(bench, ChannelKindFrequency);
        // Bin 0 reads bin 0; every other source lies beyond the frame.
        EXPECT_EQ(magnitude[0], 0.5f);
        // The scale still applies to bin 0 as it was stored, without being held to the range: -2
        // gives -200 Hz.
        EXPECT_EQ(frequency[0], float(scale) * 100.0f);
        // Bin 0 sounds, yet the bins above stay 0: a source outside the frame is not a silent bin
        // to be filled.
        for (uint32_t k = 1; k < kReshaperBins; ++k)
            ASSERT_EQ(magnitude[k], 0.0f) << k;
    }
}

TEST(MagnitudeScaler, IsAGain)
{
    ModuleBench bench(44100, 256, 512, 2);
    bench.create("com.zentor.MagnitudeScaler");
    bench.setParameter(0, 1.5);
    feed(bench, ChannelKindMagnitude, [](uint32_t k) { return k / 256.0f; });
    bench.runCycles(1);
    const Bins out = lastReshapedFrame(bench, ChannelKindMagnitude);
    // The result is not held to 1: bin 255 comes out at 1.5 * 255/256, about 1.494.
    for (uint32_t k = 0; k < kReshaperBins; ++k)
        ASSERT_EQ(out[k], 1.5f * (k / 256.0f));
}

// One shift and where it must send the bins. The expected rotation is already reduced to 0 to 255,
// so the test can add it without meeting negative numbers.
struct ShiftCase
{
    const char* type;
    double horizontal;
    double vertical;
    int32_t rotation; // input bin k lands in (k + rotation) mod 256
    bool linked;      // set beyond the range, as a link may
};

TEST(Shifter, RotatesModuloTheBinCountAndOffsetsWithinLimits)
{
    // The rotation is the shift times 256, modulo 256 and never negative: -0.5 gives -128, which
    // is 128; 1.75 gives 448, which is 192; -2.5 gives -640, which is 128. 1e12 is a whole number
    // of turns, though the product is far beyond 32 bits.
    const ShiftCase cases[] = {{"com.zentor.FrequencyShifter", 0.5, 0.0, 128, false},
                               {"com.zentor.FrequencyShifter", -0.5, 0.0, 128, false},
                               {"com.zentor.MagnitudeShifter", 0.25, 0.0, 64, false},
                               {"com.zentor.MagnitudeShifter", -1.0, 0.0, 0, false},
                               {"com.zentor.FrequencyShifter", 3.0, 0.0, 0, true},
                               {"com.zentor.FrequencyShifter", -3.0, 0.0, 0, true},
                               {"com.zentor.MagnitudeShifter", 1.75, 0.0, 192, true},
                               {"com.zentor.MagnitudeShifter", -2.5, 0.0, 128, true},
                               {"com.zentor.FrequencyShifter", 1e12, 0.0, 0, true}};
    for (const ShiftCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " shift " + std::to_string(c.horizontal));
        ModuleBench bench(44100, 256, 512, 2);
        bench.create(c.type);
        // The shifter works on one kind of channel, so input and output must both use the kind its
        // type names.
        const int32_t kind = std::string(c.type).find("Frequency") != std::string::npos
                                 ? ChannelKindFrequency
                                 : ChannelKindMagnitude;
        // All bins differ and none is 0, so a bin that is lost, doubled or one place off shows.
        feed(bench, kind, [](uint32_t k) { return (k + 1) / 512.0f; });
        if (c.linked)
            setAsLinked(bench, 0, c.horizontal);
        else
            bench.setParameter(0, c.horizontal);
        bench.runCycles(1);
        const Bins out = lastReshapedFrame(bench, kind);
        // Walks the input bins and looks up where each one lands; with a rotation of 128, bin 200
        // wraps to 72.
        for (uint32_t k = 0; k < kReshaperBins; ++k)
            ASSERT_EQ(out[(k + uint32_t(c.rotation)) % kReshaperBins], (k + 1) / 512.0f) << "input bin " << k;
    }
}

TEST(Shifter, VerticalShiftsOffsetByUpToABinWidthOrToTheMagnitudeLimits)
{
    ModuleBench bench(44100, 256, 512, 2);
    bench.create("com.zentor.FrequencyShifter");
    // Bins 0 and 1 are placed so that a shift of one bin width, 86.13 Hz, meets both limits: 22086
    // is held to 22050, half the sample rate, and -113.87 is held to 0.
    feed(bench, ChannelKindFrequency,
         [](uint32_t k) { return k == 0   ? 22000.0f
                                 : k == 1 ? -200.0f
                                          : 100.0f * k; });
    bench.setParameter(1, 1.0);
    bench.runCycles(1);
    Bins out = lastReshapedFrame(bench, ChannelKindFrequency);
    EXPECT_EQ(out[0], 22050.0f);
    EXPECT_EQ(out[1], 0.0f);
    // Stops at bin 219, the last whose sum stays within 22050 Hz; the limit itself is checked on
    // bin 0.
    for (uint32_t k = 2; k < kReshaperBins && 100.0f * k + 86.1328125f <= 22050.0f; ++k)
        ASSERT_EQ(out[k], 100.0f * k + 86.1328125f) << k;

    ModuleBench magnitudes(44100, 256, 512, 2);
    magnitudes.create("com.zentor.MagnitudeShifter");
    feed(magnitudes, ChannelKindMagnitude, [](uint32_t k) { return k / 255.0f; });
    // The lowest shift takes even the largest input, 1.0 in bin 255, down to 0, and the others are
    // held there.
    magnitudes.setParameter(1, -1.0);
    magnitudes.runCycles(1);
    for (float value : lastReshapedFrame(magnitudes, ChannelKindMagnitude))
        ASSERT_EQ(value, 0.0f);
    // At half a unit up, bin 0 rises to 0.5 and bin 255 would reach 1.5 but is held to 1.
    magnitudes.setParameter(1, 0.5);
    magnitudes.runCycles(1);
    out = lastReshapedFrame(magnitudes, ChannelKindMagnitude);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[255], 1.0f);
}

TEST(Stretcher, SamplesTheCurveAndInterpolates)
{
    // Jumps up and down from bin to bin, so a neighbour read by mistake shows; the values are
    // halves, which floats hold exactly.
    auto input = [](uint32_t k) { return float(k * k % 37) + 0.5f; };
    {
        ModuleBench bench(44100, 256, 512, 2);
        bench.create("com.zentor.FrequencyStretcher");
        feed(bench, ChannelKindFrequency, input);
        bench.setParameter(0, 0.5);
        bench.runCycles(1);
        const Bins out = lastReshapedFrame(bench, ChannelKindFrequency);
        for (uint32_t k = 0; k + 1 < kReshaperBins; k += 2)
        {
            ASSERT_EQ(out[k], input(k)) << k;
            // Even bins are copied and odd ones lie halfway to the next even bin: out[3] is midway
            // between 4.5 and 16.5, so 10.5, where a copy would give 9.5. At the end there is no
            // bin 256, so bin 255 stands in as the last point.
            const float next = k + 2 < kReshaperBins ? input(k + 2) : input(255);
            ASSERT_EQ(out[k + 1], input(k) + (next - input(k)) * 0.5f) << k + 1;
        }
    }
    for (double stretch : {0.7, 1.0, 1.5})
    {
        SCOPED_TRACE("magnitude stretch " + std::to_string(stretch));
        ModuleBench bench(44100, 256, 512, 2);
        bench.create("com.zentor.MagnitudeStretcher");
        // Frames kept from a first block of 9s show what is not written.
        feed(bench, ChannelKindMagnitude, [](uint32_t) { return 9.0f; });
        bench.runCycles(1);
        feed(bench, ChannelKindMagnitude, input);
        // Goes past the range check because 1.5 lies beyond it. The first block above ran before
        // this, at the module's own setting, and filled the output frames with 9.
        setAsLinked(bench, 0, stretch);
        bench.runCycles(1);
        const Bins out = lastReshapedFrame(bench, ChannelKindMagnitude);
        // 0.7: C = 179, step 1: bins 0 to 178 copied, 179 to 255 kept. Beyond
        // the range: held to 1, a copy.
        const uint32_t written = stretch < 1.0 ? 179 : kReshaperBins;
        // No input value equals 9.0, as they all end in .5, so a 9 can come from the first block
        // alone.
        for (uint32_t k = 0; k < kReshaperBins; ++k)
            ASSERT_EQ(out[k], k < written ? input(k) : 9.0f) << k;
    }
}

TEST(FrequencyInversion, MirrorsBelowTheLargestValueFromZero)
{
    ModuleBench bench(44100, 256, 512, 2);
    Trunel& inversion = bench.create("com.zentor.FrequencyInversion");
    EXPECT_EQ(inversion.getGUIType(), EditorKindNone);
    // The largest value counts from 0, so with all inputs negative the mirror is 0 - x: bin 0 goes
    // from -1 to 1.
    feed(bench, ChannelKindFrequency, [](uint32_t k) { return -1.0f - k; });
    bench.runCycles(1);
    Bins out = lastReshapedFrame(bench, ChannelKindFrequency);
    for (uint32_t k = 0; k < kReshaperBins; ++k)
        ASSERT_EQ(out[k], 1.0f + k);
    // Now the largest is 500, so that bin maps to 0 and the others to 500 - 100 = 400.
    feed(bench, ChannelKindFrequency, [](uint32_t k) { return k == 9 ? 500.0f : 100.0f; });
    bench.runCycles(1);
    out = lastReshapedFrame(bench, ChannelKindFrequency);
    EXPECT_EQ(out[9], 0.0f);
    EXPECT_EQ(out[10], 400.0f);
}

} // namespace
} // namespace zentor::test
