// The audio and MIDI selectors: the selection value read per frame, both
// blending laws, and what selects nothing.

#include "modules/switchers/MIDISelectors.h"
#include "modules/switchers/Selectors.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

// pi / 2, as atan(1) is pi / 4. c45 and s45 are computed from it and have to stay below it, since
// such constants of one file are initialised in the order of their declarations.
const double kHalfPi = 2.0 * std::atan(1.0);
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Selectors of 8, input k (1..8) of the input selector holding the value k,
// the output selector's input 0.8.
struct SelectCase
{
    float v;
    int law; // 0 Pan, 1 Linear
    // What the input selector gives: the sum of each input's gain times its number, as input k
    // holds the value k.
    double inputSelected;
    // Outputs written by the output selector (counted from 1) and their gains.
    std::vector<std::pair<int, double>> outputsWritten;
};

std::ostream& operator<<(std::ostream& out, const SelectCase& c)
{
    return out << "v " << c.v << (c.law ? " Linear" : " Pan");
}

class SelectorValues : public ::testing::TestWithParam<SelectCase>
{
};

TEST_P(SelectorValues, PickOrBlendNeighboursOrSelectNothing)
{
    const SelectCase& c = GetParam();
    {
        ModuleBench bench(44100, 64);
        bench.create("com.zentor.InputSelector");
        bench.setParameter(0, c.law);
        for (int k = 0; k < 8; ++k)
            bench.setAudioInput(k, float(k + 1));
        bench.setAudioInput(8, c.v);
        bench.run(1);
        for (float v : bench.output(0))
            ASSERT_NEAR(v, c.inputSelected, 1e-6) << "input selector";
    }
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.OutputSelector");
    bench.setParameter(0, c.law);
    bench.setAudioInput(0, 0.8f);
    bench.setAudioInput(1, c.v);
    bench.run(1);
    for (int k = 1; k <= 8; ++k)
    {
        // Stays 0 for an output that is not listed, so a gain leaking to a neighbour fails.
        double gain = 0.0;
        for (const auto& written : c.outputsWritten)
            if (written.first == k)
                gain = written.second;
        for (float v : bench.output(k - 1))
            ASSERT_NEAR(v, 0.8 * gain, 1e-6) << "output selector, output " << k;
    }
}

const double c45 = std::cos(kHalfPi / 2), s45 = std::sin(kHalfPi / 2);

// At 1.5 inputs 1 and 2 are blended: Linear gives 0.5 * 1 + 0.5 * 2 = 1.5, Pan (1 + 2) * 0.707 =
// 2.12. At 8.5 there is no ninth neighbour, so Linear leaves 0.5 * 8 = 4. Between -1 and 1 the
// input selector still weights input 1, in Linear by the value itself, while the output selector
// writes nothing. From 9 up, from -1 down and for NaN neither selects anything.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectorValues,
    ::testing::Values(SelectCase{2.0f, 0, 2.0, {{2, 1.0}}}, SelectCase{2.0f, 1, 2.0, {{2, 1.0}}},
                      SelectCase{1.5f, 1, 1.5, {{1, 0.5}, {2, 0.5}}},
                      SelectCase{1.5f, 0, 3.0 * 0.70710678, {{1, 0.70710678}, {2, 0.70710678}}},
                      SelectCase{8.5f, 1, 4.0, {{8, 0.5}}}, SelectCase{8.5f, 0, 8.0 * c45, {{8, c45}}},
                      SelectCase{0.5f, 1, 0.5, {}}, SelectCase{0.5f, 0, s45, {}},
                      SelectCase{-0.5f, 1, -0.5, {}}, SelectCase{-0.5f, 0, std::sin(-kHalfPi / 2), {}},
                      SelectCase{-1.0f, 0, 0.0, {}}, SelectCase{-7.25f, 1, 0.0, {}},
                      SelectCase{9.0f, 1, 0.0, {}}, SelectCase{9.5f, 0, 0.0, {}},
                      SelectCase{kNaN, 0, 0.0, {}}, SelectCase{kNaN, 1, 0.0, {}},
                      SelectCase{1e10f, 1, 0.0, {}}, SelectCase{-1e10f, 0, 0.0, {}}));

TEST(Selectors, TheSelectionIsReadAtEveryFrame)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.InputSelectorS_8");
    // Input k holds k, and a pair is two neighbouring inputs: pair 1 is channels 0 and 1, pair 2
    // is 2 and 3. The change falls at frame 32, so a selection read once per block would fail.
    for (int k = 0; k < 16; ++k)
        bench.setAudioInput(k, float(k));
    // Pair 1 for the first half of the block, pair 2 for the second.
    bench.setAudioInput(16, [](uint64_t frame) { return frame % 64 < 32 ? 1.0f : 2.0f; });
    bench.run(1);
    for (int n = 0; n < 64; ++n)
    {
        EXPECT_EQ(bench.output(0)[size_t(n)], n < 32 ? 0.0f : 2.0f) << n;
        EXPECT_EQ(bench.output(1)[size_t(n)], n < 32 ? 1.0f : 3.0f) << n;
    }
}

TEST(Selectors, AnUnconnectedSelectionSelectsNothing)
{
    ModuleBench input(44100, 64);
    input.create("com.zentor.InputSelector_16");
    input.setAudioInput(0, 1.0f);
    input.run(1);
    for (float v : input.output(0))
        ASSERT_EQ(v, 0.0f);

    ModuleBench output(44100, 64);
    Trunel& selector = output.create("com.zentor.OutputSelector");
    // The 9.0 tells an untouched buffer from a cleared one: without a selection the output
    // selector leaves its port as it is, while the input selector above gives zeros.
    std::fill_n(selector.getSampleOut(0), 64, 9.0f);
    output.setAudioInput(0, 1.0f);
    output.run(1);
    for (float v : output.output(0))
        ASSERT_EQ(v, 9.0f) << "nothing written";

    ModuleBench midiOut(44100, 64);
    midiOut.create("com.zentor.MIDIOutputSelector_8");
    midiOut.addMIDIInput(0, 3, makeMIDIEvent(0x90, 60, 100, 0));
    ModuleBench midiIn(44100, 64);
    midiIn.create("com.zentor.MIDIInputSelector_8");
    midiIn.addMIDIInput(0, 3, makeMIDIEvent(0x90, 60, 100, 0));
    // The MIDI forms take the selection as an audio signal too. Without it the note-on is dropped
    // rather than sent to the first route.
    midiOut.run(1);
    midiIn.run(1);
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(midiOut.midiOutput(k).empty()) << k;
    EXPECT_TRUE(midiIn.midiOutput(0).empty());
}

TEST(Selectors, TheOutputSelectorClearsOnlyConnectedPortsItWrote)
{
    ModuleBench bench(44100, 64);
    Trunel& selector = bench.create("com.zentor.OutputSelector");
    selector.channelConnectionOperation(ChannelDirectionOutput, 0, 0);
    bench.setAudioInput(0, 0.25f);
    // resize keeps the samples already there and fills the rest, so the selection is 1, 2 and 3
    // for one block of 64 each.
    std::vector<float> selection(64, 1.0f);
    selection.resize(128, 2.0f);
    selection.resize(192, 3.0f);
    bench.setAudioSamples(1, selection);
    bench.run(3);
    const std::vector<float>& first = bench.output(0);
    const std::vector<float>& second = bench.output(1);
    // Output 0 is left at sample 64 and has a cable, so the second block clears it. Output 1 is
    // left at 128 without one, and in the third block its buffer still holds the 0.25 of the
    // second.
    for (size_t n = 0; n < 64; ++n)
    {
        EXPECT_EQ(first[64 + n], 0.0f) << "a connected port is cleared";
        EXPECT_EQ(second[128 + n], 0.25f) << "an unconnected one keeps its samples";
    }
    selector.channelConnectionOperation(ChannelDirectionOutput, 0, 1);
}

// The selection input comes last in the audio forms and first in the MIDI ones. The stereo input
// form has 2 * 16 + 1 = 33 inputs, the MIDI form 32 + 1. Names are compared to the letter, blanks
// included.
TEST(Selectors, PortNames)
{
    ModuleBench bench(44100, 64);
    const std::vector<std::string> stereoOut = channelNames(bench.create("com.zentor.OutputSelectorS_8"), 1);
    ASSERT_EQ(stereoOut.size(), 16u);
    EXPECT_EQ(stereoOut[0], "Output  1 Left");
    EXPECT_EQ(stereoOut[15], "Output  8 Right");
    EXPECT_EQ(channelNames(bench.module(), 0),
              (std::vector<std::string>{"Left Input", "Right Input", "Output to use [1,8]"}));

    ModuleBench in(44100, 64);
    const std::vector<std::string> stereoIn = channelNames(in.create("com.zentor.InputSelectorS_16"), 0);
    ASSERT_EQ(stereoIn.size(), 33u);
    EXPECT_EQ(stereoIn[1], "Input 1 Right");
    EXPECT_EQ(stereoIn[32], "Input to use [1,16]");

    ModuleBench midi(44100, 64);
    const std::vector<std::string> midiIn = channelNames(midi.create("com.zentor.MIDIInputSelector_32"), 0);
    ASSERT_EQ(midiIn.size(), 33u);
    EXPECT_EQ(midiIn[0], "Input to use [1, 32]");
    EXPECT_EQ(midiIn[1], "Input 1");
    ModuleBench midiOut(44100, 64);
    Trunel& outputSelector = midiOut.create("com.zentor.MIDIOutputSelector_8");
    EXPECT_EQ(channelNames(outputSelector, 0)[0], "Output to use [1, 8]");
    EXPECT_EQ(outputSelector.getName(), "MIDIOutput Selector");
}

TEST(MIDISelectors, AMovingSelectionReleasesTheNotesOfTheRouteItLeaves)
{
    // Output selector: the note-on goes to output 1 and is released there
    // where the selection moves to output 2; the note-off follows the
    // selection to output 2.
    ModuleBench out(44100, 64);
    out.create("com.zentor.MIDIOutputSelector_8");
    std::vector<float> selection(64, 1.0f);
    selection.resize(128, 2.0f);
    out.setAudioSamples(0, selection);
    out.addMIDIInput(0, 10, makeMIDIEvent(0x90, 60, 100, 0));
    out.addMIDIInput(0, 70, makeMIDIEvent(0x80, 60, 0, 0));
    out.run(2);
    // The release comes at frame 64, where the selection changes, as a note-on with velocity 0 on
    // the output left. The later note-off is not tied to where its note began and goes to output
    // 2.
    ASSERT_EQ(out.midiOutput(0).size(), 2u);
    EXPECT_EQ(out.midiOutput(0)[0].status, 0x90);
    EXPECT_EQ(out.midiOutput(0)[1].status, 0x90);
    EXPECT_EQ(out.midiOutput(0)[1].data1, 60);
    EXPECT_EQ(out.midiOutput(0)[1].data2, 0) << "a release";
    EXPECT_EQ(out.midiOutput(0)[1].frame, 64);
    ASSERT_EQ(out.midiOutput(1).size(), 1u);
    EXPECT_EQ(out.midiOutput(1)[0].status, 0x80);
    EXPECT_EQ(out.midiOutput(1)[0].frame, 70);

    // Input selector: moving away from input 3 releases its note there and
    // drops its note-off; input 1's events pass after the release.
    ModuleBench in(44100, 64);
    in.create("com.zentor.MIDIInputSelector_8");
    // MIDI is not blended: 1.5 counts as 1, so the event of input 2 at frame 81 is dropped. Ports
    // count from 0 and the selection from 1, so port 2 is input 3.
    std::vector<float> choice(64, 3.0f);
    choice.resize(128, 1.5f);
    in.setAudioSamples(0, choice);
    in.addMIDIInput(2, 10, makeMIDIEvent(0x92, 60, 100, 0));
    in.addMIDIInput(2, 70, makeMIDIEvent(0x82, 60, 0, 0));
    in.addMIDIInput(0, 80, makeMIDIEvent(0x90, 50, 100, 0));
    in.addMIDIInput(1, 81, makeMIDIEvent(0x91, 51, 100, 0));
    in.run(2);
    const std::vector<MIDIEvent>& passed = in.midiOutput(0);
    ASSERT_EQ(passed.size(), 3u);
    EXPECT_EQ(passed[0].status, 0x92);
    EXPECT_EQ(passed[1].status, 0x92);
    EXPECT_EQ(passed[1].data2, 0) << "input 3's note released";
    EXPECT_EQ(passed[1].frame, 64);
    EXPECT_EQ(passed[2].status, 0x90) << "1.5 selects input 1";
}

// 400 notes held on route 1 (100 on each of channels 1 to 4); the selection
// moves to route 2 at frame 20 of the next block, with no event after it.
TEST(MIDISelectors, FourHundredHeldNotesAreReleasedInTheBlockOfTheSwitch)
{
    struct Row
    {
        const char* type;
        // The MIDI input the notes come in on; the output they leave on.
        int input;
        int output;
    };
    const Row rows[] = {{"com.zentor.MIDIOutputSelector_8", 0, 0}, {"com.zentor.MIDIInputSelector_8", 0, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        ModuleBench bench(44100, 64);
        bench.create(row.type);
        // 84 samples of 1, then 2 up to the end of the third block at 192. The move falls at frame
        // 20 of the second block, after the last note-ons at frame 63.
        std::vector<float> selection(64 + 20, 1.0f);
        selection.resize(64 * 3, 2.0f);
        bench.setAudioSamples(0, selection);
        // Channel k / 100 and key 20 + k % 100 give 400 different notes, keys 20 to 119 on four
        // channels. With k % 64 up to seven of them share a frame.
        for (int k = 0; k < 400; ++k)
            bench.addMIDIInput(row.input, k % 64, makeMIDIEvent(0x90 | (k / 100), 20 + k % 100, 100, 0));
        bench.run(3);
        // Channel and key of the notes begun and not yet released. erase returns 1 only for a key
        // in the set, so a second release, or one for a note that did not begin, fails; what is
        // left at the end hangs.
        std::set<std::pair<int, int>> sounding;
        size_t releases = 0;
        for (const MIDIEvent& event : bench.midiOutput(row.output))
        {
            const std::pair<int, int> key(event.status & 0x0F, event.data1);
            if ((event.status & 0xF0) == 0x90 && event.data2 > 0)
            {
                EXPECT_LT(event.frame, 64);
                sounding.insert(key);
                continue;
            }
            EXPECT_EQ(event.frame, 64 + 20) << "released where the selection moved";
            EXPECT_EQ(sounding.erase(key), 1u) << "a release of a note not sounding";
            ++releases;
        }
        EXPECT_EQ(releases, 400u);
        EXPECT_TRUE(sounding.empty()) << sounding.size() << " notes hang";
        // Starts at 1 because the notes leave on output 0. For a module with a single MIDI output
        // the loop has nothing to check.
        for (int k = 1; k < bench.module().getChannelCount(ChannelDirectionOutput, ChannelKindMIDI); ++k)
            EXPECT_TRUE(bench.midiOutput(k).empty()) << "output " << k + 1;
        EXPECT_TRUE(bench.realtimeGuard().counts().clean()) << bench.realtimeGuard().describe();
    }
}

} // namespace
} // namespace zentor::test
