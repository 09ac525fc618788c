// The audio switchers: fades over the fade table, program changes, the
// publication of every switch, and the bounds of a selection.

#include "SwitcherTestSupport.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "modules/switchers/AudioSwitchers.h"
#include "support/ModuleBench.h"
#include "support/RecordingContext.h"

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

// Quarter sine from 0 at j = 0 to 1 at j = length; at 132 of 264 it gives about 0.707. The
// reciprocal is multiplied in rather than dividing j by length because the tests compare with
// ASSERT_EQ, where another rounding of the last bit could fail.
double fadeTable(uint32_t j, uint32_t length)
{
    return std::sin(double(j) * (1.0 / double(length)) * (2.0 * std::atan(1.0)));
}

// Depends on the absolute frame, so output that is shifted or restarted at a block edge differs
// from the expected samples.
float signal(uint64_t frame)
{
    return float(std::sin(0.013 * double(frame))) * 0.7f;
}

// True if list begins with start. Further entries are allowed, since a value set from the editor
// reaches the links after the publication. The size test comes first because std::equal reads as
// many elements of list as start has, past its end if list is shorter.
bool startsWith(const std::vector<std::pair<int32_t, double>>& list,
                const std::vector<std::pair<int32_t, double>>& start)
{
    return list.size() >= start.size() && std::equal(start.begin(), start.end(), list.begin());
}

struct FadeCase
{
    // Block size in frames. It has to divide 1024, as the test runs 1024 / block blocks and then
    // reads 1024 samples.
    uint32_t block;
};

std::ostream& operator<<(std::ostream& out, const FadeCase& c)
{
    return out << "blocks of " << c.block;
}

class AudioSwitcherFades : public ::testing::TestWithParam<FadeCase>
{
};

// With length 264 the table is read at 0 to 262, and sample 263 is at full gain, a last step from
// about 0.9999 to 1. In blocks of 64 the fade spans four whole blocks and ends 7 samples into the
// fifth; in blocks of 512 it ends within the first.
TEST_P(AudioSwitcherFades, ASwitchFadesInLMinusOneTableSamplesThenUnity)
{
    const uint32_t block = GetParam().block;
    ModuleBench bench(44100, int(block));
    auto& switcher = dynamic_cast<AudioSwitcherBase&>(bench.create("com.zentor.AudioSwitcher"));
    ASSERT_EQ(bench.dsp().fadeLength, 264u);
    bench.setAudioInput(0, signal);
    bench.setParameter(switcher.fadesParameterId(), 1.0);
    bench.run(1);
    bench.clearOutputs();
    // Taken after the first block and before the switch, so that start + n is the input frame
    // behind sample n of the cleared record.
    const uint64_t start = bench.samplePosition();
    bench.setParameter(0, 3.0);
    bench.run(int(1024 / block));
    const std::vector<float>& in = bench.output(3);
    const std::vector<float>& out = bench.output(0);
    for (uint32_t n = 0; n < 1024; ++n)
    {
        const double x = signal(start + n);
        const bool fading = n < 263;
        ASSERT_EQ(in[n], fading ? float(fadeTable(n, 264) * x) : float(x)) << n;
        // The output left gets 1 minus the table, not a cosine, so the two gains add up to 1: at n
        // = 132 they are about 0.707 and 0.293.
        ASSERT_EQ(out[n], fading ? float((1.0 - fadeTable(n, 264)) * x) : 0.0f) << n;
        ASSERT_EQ(bench.output(7)[n], 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, AudioSwitcherFades,
                         ::testing::Values(FadeCase{64}, FadeCase{256}, FadeCase{512}));

TEST(AudioSwitcher, SwitchingBackWithinAFadeRestartsBothFromPositionZero)
{
    ModuleBench bench(44100, 64);
    auto& switcher = dynamic_cast<AudioSwitcherBase&>(bench.create("com.zentor.AudioSwitcher2_32"));
    bench.setAudioInput(0, 0.5f);
    bench.setParameter(switcher.fadesParameterId(), 1.0);
    bench.run(1);
    bench.setParameter(0, 1.0);
    bench.run(1);
    bench.clearOutputs();
    // Output 1 has had 64 samples of its fade and is near 0.37, output 0 near 0.63. Switching back
    // does not go on from those gains: output 0 starts at 0 and output 1 at 1, so both jump.
    bench.setParameter(0, 0.0);
    bench.run(1);
    for (uint32_t n = 0; n < 64; ++n)
    {
        ASSERT_EQ(bench.output(0)[n], float(0.5 * fadeTable(n, 264))) << "A fades in from silence again";
        ASSERT_EQ(bench.output(1)[n], float(0.5 * (1.0 - fadeTable(n, 264)))) << "B fades out from full gain";
    }
}

// A program number and the output it selects, counted from 0. The expected output is the program
// modulo the number of outputs: 40 of 32 gives 8, 127 of 16 gives 15.
struct ProgramCase
{
    const char* type;
    uint8_t program;
    int32_t output;
};

std::ostream& operator<<(std::ostream& out, const ProgramCase& c)
{
    return out << c.type << " program " << int(c.program);
}

class AudioSwitcherPrograms : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P(AudioSwitcherPrograms, AProgramChangeMidBlockTakesTheWholeBlock)
{
    const ProgramCase& c = GetParam();
    ModuleBench bench(44100, 64);
    auto& switcher = dynamic_cast<AudioSwitcherBase&>(bench.create(c.type));
    const int channels =
        int(switcher.getChannelList(ChannelDirectionOutput).size()) / switcher.getOutputCount();
    for (int channel = 0; channel < channels; ++channel)
        bench.setAudioInput(channel, 0.25f);
    bench.run(1);
    bench.clearOutputs();
    // Frame 40 of the block, on a channel other than the first. The samples before it are expected
    // on the new output as well, as the switch is not split at the event's frame.
    bench.addMIDIInput(0, bench.samplePosition() + 40, makeMIDIEvent(0xC5, c.program, 0, 0));
    bench.run(1);
    EXPECT_EQ(switcher.getSelectedOutput(), c.output);
    // Ports of one output lie side by side, so port / channels is the output: in stereo, ports 30
    // and 31 belong to output 15.
    for (int32_t port = 0; port < switcher.getOutputCount() * channels; ++port)
        for (float v : bench.output(port))
            ASSERT_EQ(v, port / channels == c.output ? 0.25f : 0.0f) << "port " << port;
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioSwitcherPrograms,
                         ::testing::Values(ProgramCase{"com.zentor.AudioSwitcher", 21, 5},
                                           ProgramCase{"com.zentor.AudioSwitcher2_32", 21, 21},
                                           ProgramCase{"com.zentor.AudioSwitcher2_32", 40, 8},
                                           ProgramCase{"com.zentor.AudioSwitcher2S_16", 127, 15}));

TEST(AudioSwitcher, SeveralProgramChangesInOneBlockFadeOutEveryOutputLeft)
{
    ModuleBench bench(44100, 64);
    auto& switcher = dynamic_cast<AudioSwitcherBase&>(bench.create("com.zentor.AudioSwitcher"));
    bench.setAudioInput(0, 1.0f);
    bench.setParameter(switcher.fadesParameterId(), 1.0);
    bench.run(1);
    bench.clearOutputs();
    const uint64_t at = bench.samplePosition();
    for (uint8_t program : {1, 2, 3})
        bench.addMIDIInput(0, at + program * 10, makeMIDIEvent(0xC0, program, 0, 0));
    bench.run(1);
    EXPECT_EQ(switcher.getSelectedOutput(), 3);
    for (uint32_t n = 0; n < 64; ++n)
    {
        // Outputs 1 and 2 were selected for 10 frames each and still fade from full gain, like
        // output 0, which was sounding before. The fades count from the start of the block, not
        // from frames 10, 20 and 30.
        for (int k : {0, 1, 2})
            ASSERT_EQ(bench.output(k)[n], float(1.0 - fadeTable(n, 264))) << k;
        ASSERT_EQ(bench.output(3)[n], float(fadeTable(n, 264)));
    }

    // Without fades: every output left is cleared.
    bench.setParameter(switcher.fadesParameterId(), 0.0);
    bench.run(1);
    bench.clearOutputs();
    for (uint8_t program : {4, 5})
        bench.addMIDIInput(0, bench.samplePosition() + program, makeMIDIEvent(0xC0, program, 0, 0));
    bench.run(1);
    for (int k = 0; k < 16; ++k)
        for (float v : bench.output(k))
            ASSERT_EQ(v, k == 5 ? 1.0f : 0.0f) << k;
}

TEST(AudioSwitcher, EverySwitchIsPublishedInOrderOnLinkedParameters)
{
    ModuleBench bench(44100, 64);
    auto& switcher = dynamic_cast<AudioSwitcherBase&>(bench.create("com.zentor.AudioSwitcher"));
    PublicationRecorder recorder(16);
    recorder.follow(switcher);

    // From the editor: published at once, before the links hear the value set.
    bench.setParameter(0, 4.0);
    EXPECT_TRUE(startsWith(recorder.updates, recorder.publicationOf(4)));
    recorder.updates.clear();

    // Writing 0 into another output's mode selects it, 0.7 too; 1 or 2 into
    // the selected one changes nothing.
    bench.setParameter(7, 0.0);
    EXPECT_TRUE(startsWith(recorder.updates, recorder.publicationOf(6)));
    bench.setParameter(10, 0.7);
    recorder.updates.clear();
    bench.setParameter(10, 1.0);
    bench.setParameter(10, 2.0);
    bench.run(1);
    EXPECT_EQ(switcher.getSelectedOutput(), 9);
    EXPECT_EQ(recorder.updates, (std::vector<std::pair<int32_t, double>>{{10, 1.0}, {10, 2.0}}))
        << "the values set, no publication";
    recorder.updates.clear();

    // By a program change: published from the GUI thread after the block.
    bench.context().takeEventKinds();
    bench.addMIDIInput(0, bench.samplePosition() + 3, makeMIDIEvent(0xC0, 2, 0, 0));
    bench.run(1);
    EXPECT_TRUE(recorder.updates.empty()) << "nothing fired on the processing thread";
    const std::vector<int32_t> kinds = bench.context().takeEventKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), int32_t(InstanceEventTrunelCommand)), 1);
    // The test takes the part of the GUI thread: handling the command sends the publication.
    // Equality can be asked for here, as no value was set that the links would hear after it.
    EXPECT_TRUE(switcher.handleCommand(AudioSwitcherBase::kPublishCommand, ""));
    EXPECT_EQ(recorder.updates, recorder.publicationOf(2));
    // The recorder is declared after the bench and so destroyed before it; it is unhooked while
    // both exist.
    recorder.unfollow(switcher);
}

TEST(AudioSwitcher, ASwitcherSkippedForSomeCyclesPublishesInItsFirstBlockBack)
{
    DSPInfo dsp(44100, 64, 512, 2, 0, false);
    RecordingContext context(&dsp);
    AudioSwitcher switcher;
    ASSERT_TRUE(switcher.init(&context, &dsp));
    context.takeEvents();
    pullAudio(switcher, 0, 0);
    pullAudio(switcher, 0, 64);
    pullAudio(switcher, 0, 128);
    EXPECT_TRUE(context.takeEvents().empty()) << "the first block ever and the next ones publish nothing";
    // The block after 128 would start at 192. Starting at 640 leaves out 448 frames, seven blocks
    // of 64, and this gap brings the publication; 704 follows on from 640 and posts nothing.
    pullAudio(switcher, 0, 640);
    const std::vector<InstanceEvent> events = context.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InstanceEventTrunelCommand);
    EXPECT_EQ(events[0].getFirstText(), AudioSwitcherBase::kPublishCommand);
    EXPECT_EQ(events[0].getTrunelId(), switcher.getUID());
    pullAudio(switcher, 0, 704);
    EXPECT_TRUE(context.takeEvents().empty());
}

TEST(AudioSwitcher, ASelectionOutsideTheOutputsIsHeldAtTheirEnds)
{
    ModuleBench bench(44100, 64);
    auto& switcher = dynamic_cast<AudioSwitcherBase&>(bench.create("com.zentor.AudioSwitcher2_64"));
    bench.setAudioInput(0, 1.0f);
    // The value is held at the ends, not wrapped like a program number: 200 gives 63, not 200 % 64
    // = 8. The -3 in between moves the selection to 0, so the last 63 cannot be left over from the
    // first.
    for (const auto& [value, output] : std::vector<std::pair<int, int32_t>>{{200, 63}, {-3, 0}, {64, 63}})
    {
        Parameter* active = switcher.getParameter(0);
        switcher.setParameterInt(active, value);
        switcher.fireParameterUpdate(active, true);
        bench.clearOutputs();
        bench.run(1);
        EXPECT_EQ(switcher.getSelectedOutput(), output) << value;
        EXPECT_EQ(bench.output(output)[10], 1.0f) << value;
    }
}

TEST(AudioSwitcher, TheStereoFormClearsAnUnselectedChannelOnlyWhenACableLeavesIt)
{
    ModuleBench bench(44100, 64);
    auto& switcher = dynamic_cast<AudioSwitcherBase&>(bench.create("com.zentor.AudioSwitcher2S_16"));
    EXPECT_EQ(switcher.getChannelList(ChannelDirectionOutput)[0].name, "Output  1 Left");
    EXPECT_EQ(switcher.getChannelList(ChannelDirectionInput)[1].name, "Right Input");
    bench.setAudioInput(0, 0.5f);
    bench.setAudioInput(1, -0.5f);
    bench.setParameter(switcher.fadesParameterId(), 1.0);
    bench.run(1);
    switcher.channelConnectionOperation(ChannelDirectionOutput, 4, 0);
    // Ports 4 and 5 are the left and right of output 2, which is not selected. The 3.0 in the
    // module's own buffers shows whether the block writes them; clearOutputs drops the bench's
    // record and leaves these buffers alone.
    std::fill_n(switcher.getSampleOut(4), 64, 3.0f);
    std::fill_n(switcher.getSampleOut(5), 64, 3.0f);
    bench.clearOutputs();
    bench.run(1);
    EXPECT_EQ(bench.output(0)[0], 0.5f);
    EXPECT_EQ(bench.output(1)[0], -0.5f);
    EXPECT_EQ(bench.output(4)[0], 0.0f) << "connected";
    EXPECT_EQ(bench.output(5)[0], 3.0f) << "no cable";
    switcher.channelConnectionOperation(ChannelDirectionOutput, 4, 1);
}

} // namespace
} // namespace zentor::test
