// The ADSR and AHDSR envelopes against a small model written from their
// steps: attack to 1 in A samples, optional hold, decay to the sustain level
// in D samples, release at the sustain level's slope, retriggers and the
// smooth zero over the fade table.

#include "engine_records/DSPInfo.h"
#include "modules/envelopes/AdsrEnvelopes.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// One millisecond is 48 samples at this rate, so the default times come out whole: 5 ms is 240
// samples and 10 ms is 480. The sample indices written into the tests depend on it.
constexpr int kRate = 48000;

// The envelope as a user reads its description, one sample at a time.
class ReferenceAdsr
{
public:
    struct Settings
    {
        int attack = 240, hold = 0, decay = 240, release = 480;
        double sustain = 0.75;
        bool withHold = false;
        bool zero = false, smooth = false, fromCurrent = false;
        int fadeLength = 288;
    };

    explicit ReferenceAdsr(const Settings& s) : s(s)
    {
        // Changes per sample, with the sign built in so that attack, decay and release just add
        // them. With the defaults up is 1/240, about 0.00417, and down is -0.25/240, about
        // -0.00104.
        up = 1.0 / s.attack;
        down = -((1.0 - s.sustain) / s.decay);
        // The slope is that of a fall from the sustain level, so a release from another level
        // takes a different time. The floor of 0.01 matters at a sustain of 0, where a gate that
        // fell during the attack would otherwise leave the level standing.
        fall = -(std::max(s.sustain, 0.01) / s.release);
    }

    // blockStart: the value kept at the last block boundary.
    void step(bool gate, bool retrigger, double blockStart, float& out, float& active)
    {
        // Gate and retrigger move the phase first, and the new phase then acts on this same
        // sample, so a gate that rises on sample 0 already gives 1/240 there. A change made at the
        // end of a phase takes effect one sample later. A running fade looks at neither input.
        bool again = false;
        if (phase == "idle" && gate)
            phase = "attack";
        else if (phase == "attack" || phase == "hold" || phase == "decay" || phase == "sustain")
        {
            if (!gate)
            {
                phase = "release";
                // The fall is scaled to last s.release samples from the value at the block start.
                // If that is 0, as for a gate on [10, 60) in blocks of 64, the value reached so
                // far, 50/240, is used instead, because a slope of 0 would never end the release.
                if (s.fromCurrent)
                    fall = -((blockStart > 0.0 ? blockStart : level) / s.release);
            }
            else
                again = retrigger;
        }
        else if (phase == "release")
            again = gate || retrigger;
        // Both inputs are read as levels, not edges, so a retrigger held at 1 restarts on sample
        // after sample. With zero on and smooth off, the output then stays at 1/240 while it is
        // held. Without the fade, a retrigger with the gate low gives one attack sample, and the
        // release resumes on the next.
        if (again)
        {
            phase = "attack";
            if (s.zero && s.smooth)
            {
                phase = "fade";
                fadeAt = 0;
            }
            else if (s.zero)
                level = 0.0;
        }

        active = 1.0f;
        if (phase == "idle")
        {
            level = 0.0;
            active = 0.0f;
        }
        else if (phase == "attack")
        {
            level += up;
            if (level >= 1.0)
            {
                // The sum of 240 rounded steps can miss 1 slightly, so the peak is pinned to
                // exactly 1, which the tests look for by equality.
                level = 1.0;
                phase = s.withHold ? "hold" : "decay";
                held = 0;
            }
        }
        else if (phase == "hold")
        {
            // The sample that reaches the peak belongs to the attack, so a hold of 9 gives nine
            // further samples at 1.
            if (++held >= s.hold)
                phase = "decay";
        }
        else if (phase == "decay")
        {
            level += down;
            if (level <= s.sustain)
            {
                level = s.sustain;
                phase = "sustain";
            }
        }
        else if (phase == "release")
        {
            level += fall;
            if (level <= 0.0)
            {
                level = 0.0;
                // The first sample at 0 still counts as active. The activity falls on the next
                // one, when the idle phase is acted on.
                phase = "idle";
            }
        }
        else if (phase == "fade")
        {
            // The factor multiplies the level already faded, so the reductions compound: from 1
            // the level drops under 1/240 after roughly 45 samples, long before the table ends. At
            // fadeAt 0 the sine is 0 and the level is unchanged. 2 atan(1) is pi / 2.
            level *= 1.0 - std::sin(fadeAt / double(s.fadeLength) * 2.0 * std::atan(1.0));
            ++fadeAt;
            active = 0.0f;
            // The fade ends once a single attack step would cover what is left, or at the end of
            // the table. This last sample gives 0 and is still inactive; the attack begins on the
            // next.
            if (level <= up || fadeAt >= s.fadeLength)
            {
                phase = "attack";
                level = 0.0;
            }
        }
        out = float(level);
    }

    double level = 0.0;
    std::string phase = "idle";

private:
    Settings s;
    double up, down, fall;
    int held = 0, fadeAt = 0;
};

struct Rendered
{
    std::vector<float> out, active;
};

Rendered renderReference(const ReferenceAdsr::Settings& s, const std::vector<float>& gate,
                         const std::vector<float>& retrigger, int blockSize)
{
    ReferenceAdsr model(s);
    Rendered r;
    double blockStart = 0.0;
    for (size_t i = 0; i < gate.size(); ++i)
    {
        // Taken before the step, so with blocks of 64 sample 64 sees the level left by sample 63.
        // The release from the current value depends on it, which is why blockSize has to equal
        // the block size of the bench.
        if (i % size_t(blockSize) == 0)
            blockStart = model.level;
        float out, active;
        model.step(gate[i] == 1.0f, retrigger[i] == 1.0f, blockStart, out, active);
        r.out.push_back(out);
        r.active.push_back(active);
    }
    return r;
}

// A signal that is 1.0 on [from, to) of each listed span.
std::vector<float> spans(size_t length, std::vector<std::pair<size_t, size_t>> on)
{
    std::vector<float> signal(length, 0.0f);
    for (auto [from, to] : on)
        for (size_t i = from; i < to && i < length; ++i)
            signal[i] = 1.0f;
    return signal;
}

struct SequenceCase
{
    const char* name;
    std::vector<std::pair<size_t, size_t>> gate;
    std::vector<std::pair<size_t, size_t>> retrigger;
};

std::ostream& operator<<(std::ostream& out, const SequenceCase& c)
{
    return out << c.name;
}

// The indices are placed for the default times. Without hold the peak comes at 239 and the sustain
// at 479, so gates ending at 100 and 300 fall in the attack and the decay, and 700 is in the
// sustain. With 240 samples of hold, 300 is in the hold and 700 still in the decay. A release from
// 600 lasts beyond 800, so the second gate meets it running.
const std::vector<SequenceCase> kSequences = {
    {"gate held through sustain", {{0, 1000}}, {}},
    {"gate falling in attack", {{0, 100}}, {}},
    {"gate falling in decay", {{0, 300}}, {}},
    {"retrigger pulse in sustain", {{0, 1500}}, {{700, 701}}},
    {"retrigger held at 1.0", {{0, 1500}}, {{600, 700}}},
    {"gate during release", {{0, 600}, {800, 1600}}, {}},
    {"retrigger during release", {{0, 600}}, {{700, 701}}},
    {"short gate inside one block", {{10, 60}}, {}},
};

struct SwitchCase
{
    bool zero, smooth, fromCurrent;
};

class AdsrAgainstReference : public ::testing::TestWithParam<std::tuple<SequenceCase, SwitchCase, bool>>
{
};

TEST_P(AdsrAgainstReference, MatchesSampleForSample)
{
    const auto& [sequence, switches, withHold] = GetParam();
    const size_t length = 3000;
    const int block = 64;
    ModuleBench bench(kRate, block);
    bench.create(withHold ? "com.zentor.AHDSREnvelope" : "com.zentor.ADSREnvelope");
    // The switches come after the times and the sustain, which take ids 0 to 3 without hold and 0
    // to 4 with it.
    const int first = withHold ? 5 : 4;
    bench.setParameter(first, switches.zero);
    bench.setParameter(first + 1, switches.smooth);
    bench.setParameter(first + 2, switches.fromCurrent);
    const std::vector<float> gate = spans(length, sequence.gate);
    const std::vector<float> retrigger = spans(length, sequence.retrigger);
    bench.setAudioSamples(0, gate);
    bench.setAudioSamples(1, retrigger);
    bench.runFrames(length);

    ReferenceAdsr::Settings s;
    s.withHold = withHold;
    s.hold = withHold ? 240 : 0;
    s.zero = switches.zero;
    s.smooth = switches.smooth;
    s.fromCurrent = switches.fromCurrent;
    const Rendered expected = renderReference(s, gate, retrigger, block);
    for (size_t i = 0; i < length; ++i)
    {
        // Equality, not nearness: the model has to add the same steps in the same order in double,
        // so a mathematically neutral change to its arithmetic can still fail here.
        ASSERT_EQ(bench.output(0)[i], expected.out[i]) << "sample " << i;
        ASSERT_EQ(bench.output(1)[i], expected.active[i]) << "activity at " << i;
    }
}

// 8 sequences, 6 switch settings and 2 types make 96 cases. Smooth without zero is among them
// because it has to behave like both switches off.
INSTANTIATE_TEST_SUITE_P(
    Sequences, AdsrAgainstReference,
    ::testing::Combine(::testing::ValuesIn(kSequences),
                       ::testing::Values(SwitchCase{false, false, false}, SwitchCase{true, false, false},
                                         SwitchCase{true, true, false}, SwitchCase{false, true, false},
                                         SwitchCase{false, false, true}, SwitchCase{true, true, true}),
                       ::testing::Bool()));

// Where a signal first equals the value, or -1.
long firstIndexOf(const std::vector<float>& signal, float value, size_t from = 0)
{
    for (size_t i = from; i < signal.size(); ++i)
        if (signal[i] == value)
            return long(i);
    return -1;
}

TEST(AdsrEnvelope, DefaultsAt48kHzGiveTheSegmentLengths)
{
    ModuleBench bench(kRate, 256);
    bench.create("com.zentor.ADSREnvelope");
    bench.setAudioSamples(0, spans(3000, {{0, 1000}}));
    bench.runFrames(3000);
    const std::vector<float>& out = bench.output(0);

    // Attack: 1/240 a sample, 1 after 240 samples.
    for (size_t i = 0; i < 200; ++i)
        ASSERT_NEAR(out[i], (i + 1) / 240.0, 1e-6) << i;
    EXPECT_NEAR(double(firstIndexOf(out, 1.0f)), 239.0, 1.0);
    // Decay to 0.75 over 240 more.
    const long sustainStart = firstIndexOf(out, 0.75f, 240);
    // The search starts at 240 because the attack itself passes 0.75, near index 179.
    EXPECT_NEAR(double(sustainStart), 479.0, 1.0);
    EXPECT_NEAR(out[360], 1.0 - 0.25 * (360 - 239) / 240.0, 2e-3);
    for (size_t i = size_t(sustainStart); i < 1000; ++i)
        ASSERT_EQ(out[i], 0.75f) << i;
    // Release from 0.75 to 0 over 480 samples; activity through its last sample.
    const long idle = firstIndexOf(out, 0.0f, 1000);
    // The gate is low from 1000 on, and that sample is already one step down, so the 480th step is
    // at 1479.
    EXPECT_NEAR(double(idle), 1479.0, 1.0);
    EXPECT_EQ(bench.output(1)[size_t(idle)], 1.0f);
    EXPECT_EQ(bench.output(1)[size_t(idle) + 1], 0.0f);
    EXPECT_EQ(bench.output(1)[999], 1.0f);
}

TEST(AdsrEnvelope, HoldAtItsMinimumHoldsNineSamplesAt48kHz)
{
    // The same envelope without hold, nine samples earlier from the peak on.
    ModuleBench withHold(kRate, 64), without(kRate, 64);
    withHold.create("com.zentor.AHDSREnvelope");
    without.create("com.zentor.ADSREnvelope");
    // 0.2 ms is 9.6 samples at 48 kHz, which counts as nine.
    withHold.setParameter(1, 0.2);
    for (ModuleBench* bench : {&withHold, &without})
    {
        bench->setAudioInput(0, 1.0f);
        bench->runFrames(1024);
    }
    const std::vector<float>& held = withHold.output(0);
    const std::vector<float>& plain = without.output(0);
    for (size_t i = 0; i < 240; ++i)
        ASSERT_EQ(held[i], plain[i]) << i;
    for (size_t i = 240; i < 249; ++i)
        ASSERT_EQ(held[i], 1.0f) << i;
    for (size_t i = 249; i < 1024; ++i)
        ASSERT_EQ(held[i], plain[i - 9]) << i;
}

TEST(AdsrEnvelope, OnlyAGateOfExactlyOneStartsIt)
{
    for (float gate : {0.999f, 1.001f, 0.5f, 2.0f})
    {
        ModuleBench bench(kRate, 64);
        bench.create("com.zentor.ADSREnvelope");
        bench.setAudioInput(0, gate);
        bench.run(4);
        for (size_t i = 0; i < bench.output(0).size(); ++i)
        {
            ASSERT_EQ(bench.output(0)[i], 0.0f) << gate;
            ASSERT_EQ(bench.output(1)[i], 0.0f) << gate;
        }
    }
}

TEST(AdsrEnvelope, SmoothZeroLastsAtMostTheFadeLength)
{
    ModuleBench bench(kRate, 64);
    bench.create("com.zentor.ADSREnvelope");
    ASSERT_EQ(bench.dsp().fadeLength, 288u);
    bench.setParameter(4, 1.0);
    bench.setParameter(5, 1.0);
    // A long sustain at 100 % fades from 1.
    bench.setParameter(2, 100.0);
    bench.setAudioSamples(0, spans(2000, {{0, 2000}}));
    bench.setAudioSamples(1, spans(2000, {{1000, 1001}}));
    bench.runFrames(2000);
    const std::vector<float>& out = bench.output(0);
    const std::vector<float>& active = bench.output(1);
    ASSERT_EQ(out[999], 1.0f);
    size_t silent = 0;
    while (active[1000 + silent] == 0.0f)
        ++silent;
    EXPECT_GT(silent, 10u);
    EXPECT_LE(silent, 288u);
    // The first fading sample keeps the level, each later one takes the fade
    // curve sin(j / 288 x pi / 2) off, and the attack starts again from 0.
    double level = 1.0;
    for (size_t j = 0; j < 20; ++j)
    {
        // The product carries over: j = 1 takes 0.55 % off and j = 2 a further 1.09 %, which
        // leaves 0.9837.
        level *= 1.0 - std::sin(j / 288.0 * M_PI / 2.0);
        ASSERT_NEAR(out[1000 + j], level, 1e-6) << j;
    }
    EXPECT_NEAR(out[1000 + silent], 1.0 / 240.0, 1e-7);
}

TEST(AdsrEnvelope, ValuePathEqualsAudioPath)
{
    const std::vector<float> gate = spans(2500, {{0, 600}, {800, 1600}});
    const std::vector<float> retrigger = spans(2500, {{300, 301}, {1200, 1210}});
    for (const char* type : {"com.zentor.ADSREnvelope", "com.zentor.AHDSREnvelope"})
    {
        ModuleBench audio(kRate, 64), values(kRate, 64);
        for (ModuleBench* bench : {&audio, &values})
        {
            bench->create(type);
            // Index 12 is the letter after the A, which tells the two types apart: with D the zero
            // switch has id 4, with H it has id 5.
            bench->setParameter(type[12] == 'H' ? 5 : 4, 1.0);
            bench->setAudioSamples(0, gate);
            bench->setAudioSamples(1, retrigger);
        }
        audio.runFrames(2500);
        values.runValues(2500);
        for (size_t i = 0; i < 2500; ++i)
        {
            ASSERT_EQ(values.output(0)[i], audio.output(0)[i]) << type << " " << i;
            ASSERT_EQ(values.output(1)[i], audio.output(1)[i]) << type << " " << i;
        }
    }
}

// Basic types: times in ms and sustain in % from inputs 0.. in order.
TEST(BasicAdsrEnvelope, TimeInputsAreTakenByMagnitude)
{
    struct Case
    {
        const char* type;
        std::vector<float> times;
        std::vector<float> sameAs;
    };
    const Case cases[] = {
        {"com.zentor.BasicADSREnvelope", {-5.0f, -5.0f, -75.0f, -10.0f}, {5.0f, 5.0f, 75.0f, 10.0f}},
        {"com.zentor.BasicAHDSREnvelope",
         {-5.0f, -1.0f, -5.0f, 50.0f, -10.0f},
         {5.0f, 1.0f, 5.0f, 50.0f, 10.0f}},
    };
    for (const Case& c : cases)
    {
        std::vector<float> rendered[2];
        for (int variant = 0; variant < 2; ++variant)
        {
            ModuleBench bench(kRate, 64);
            bench.create(c.type);
            const std::vector<float>& times = variant == 0 ? c.times : c.sameAs;
            for (size_t k = 0; k < times.size(); ++k)
                bench.setAudioInput(int(k), times[k]);
            bench.setAudioSamples(int(times.size()), spans(2000, {{0, 1000}}));
            bench.runFrames(2000);
            rendered[variant] = bench.output(0);
        }
        EXPECT_EQ(rendered[0], rendered[1]) << c.type;
        // Two silent outputs would be equal as well, so the envelope must also have come close to
        // its peak.
        EXPECT_GT(*std::max_element(rendered[0].begin(), rendered[0].end()), 0.99f) << c.type;
    }
}

TEST(BasicAdsrEnvelope, ZeroTimesJumpInOneSample)
{
    ModuleBench bench(kRate, 64);
    bench.create("com.zentor.BasicADSREnvelope");
    bench.setAudioInput(0, 0.0f);  // attack
    bench.setAudioInput(1, 0.0f);  // decay
    bench.setAudioInput(2, 40.0f); // sustain %
    bench.setAudioInput(3, 0.0f);  // release
    bench.setAudioSamples(4, spans(64, {{0, 10}}));
    bench.run(1);
    const std::vector<float>& out = bench.output(0);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.4f);
    EXPECT_EQ(out[9], 0.4f);
    EXPECT_EQ(out[10], 0.0f);
    // The release reaches 0 on the sample where the gate falls, and the activity follows one
    // sample later.
    EXPECT_EQ(bench.output(1)[10], 1.0f);
    EXPECT_EQ(bench.output(1)[11], 0.0f);
}

TEST(AdsrEnvelope, ASampleRateChangeReturnsToIdleAtZero)
{
    DSPInfo other(44100, 64, 512, 2, 0, false);
    for (const char* type : {"com.zentor.ADSREnvelope", "com.zentor.BasicAHDSREnvelope"})
    {
        ModuleBench bench(kRate, 64);
        auto& envelope = dynamic_cast<AdsrEnvelopeBase&>(bench.create(type));
        // Index 11 is the first letter after the common prefix. B marks the basic type, whose five
        // time and sustain inputs come before the gate.
        const int gate = type[11] == 'B' ? 5 : 0;
        for (int k = 0; k < gate; ++k)
            bench.setAudioInput(k, 5.0f);
        bench.setAudioInput(gate, 1.0f);
        bench.run(4);
        ASSERT_GT(envelope.getValue(), 0.0) << type;
        ASSERT_FALSE(envelope.isIdle()) << type;
        ASSERT_TRUE(envelope.resetDSPInfo(&other));
        EXPECT_TRUE(envelope.isIdle()) << type;
        EXPECT_EQ(envelope.getValue(), 0.0) << type;
        ASSERT_TRUE(envelope.resetDSPInfo(&bench.dsp()));
    }
}

TEST(AdsrEnvelope, ReleaseFromTheCurrentValueEndsAfterAGateInsideOneBlock)
{
    // The value kept at the block start is 0: the release falls from the
    // value reached instead, over the release time.
    ModuleBench bench(kRate, 256);
    bench.create("com.zentor.ADSREnvelope");
    bench.setParameter(6, 1.0);
    bench.setAudioSamples(0, spans(2048, {{10, 130}}));
    bench.runFrames(2048);
    const std::vector<float>& out = bench.output(0);
    EXPECT_NEAR(out[129], 120 / 240.0, 1e-6);
    // From 0.5 over 480 samples, about 0.01 is still left after 470. At the default slope of 0.75
    // / 480 the level would have been gone after 320.
    EXPECT_GT(out[129 + 470], 0.0f);
    EXPECT_EQ(out[129 + 482], 0.0f);
    EXPECT_EQ(bench.output(1)[2047], 0.0f);
}

} // namespace
} // namespace zentor::test
