// The block adapter between a mixer's blocks and the host's fixed block,
// with a listener standing in for the host: each host block it numbers its
// frames (1, 2, 3, ... over the whole run) into every output, so a mixer
// frame's value tells which host frame it carries and how late it is.

#include "rewire_device/SlaveAdapter.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentor::rewire
{
namespace
{

// Numbers start at 1 so that a host frame cannot be mistaken for silence, which is 0. The longest
// run here is 153600 frames, well within the whole numbers a float holds exactly.
class NumberingHost : public SlaveAdapterListener
{
public:
    void slaveCallback(float**, float** outputs, int frames, const EventList& midiIn, EventList& midiOut,
                       DeviceTime& transport) override
    {
        ++calls;
        // Writes output 0 alone, which fits the adapters in these tests: each is built with no
        // inputs and one output.
        for (int i = 0; i < frames; ++i)
            outputs[0][i] = static_cast<float>(++frameNumber);
        for (size_t i = 0; i < midiIn.size(); ++i)
            received.push_back(midiIn[i]);
        for (const LinkMIDIEvent& event : toReturn)
            midiOut.push(event);
        // Queued events go out with one host block and are then dropped, so a test hears each of
        // them once.
        toReturn.clear();
        transports.push_back(transport);
    }

    int calls = 0;
    int frameNumber = 0;
    std::vector<LinkMIDIEvent> received;
    std::vector<LinkMIDIEvent> toReturn;
    std::vector<DeviceTime> transports;
};

struct Heard
{
    std::vector<float> heard;    // every mixer frame, in order
    std::vector<int> callsAfter; // listener calls after each mixer block
    bool fillsHold = true;       // input fill + output fill == host block after every call
};

// The host is passed in and keeps counting from one run to the next, so callsAfter holds totals
// over the host's life, not over this run. hostBlock is used for the fill check and does not set
// the adapter's size.
Heard drive(SlaveAdapter& adapter, NumberingHost& host, const std::vector<int>& blocks, int hostBlock,
            bool checkFills)
{
    Heard run;
    EventList in(16), out(64);
    DeviceTime transport;
    for (int frames : blocks)
    {
        // The buffer starts at -1, which is neither silence nor a host frame, so a frame the
        // adapter failed to write shows up.
        std::vector<float> buffer(static_cast<size_t>(frames), -1.0f);
        float* outputs[] = {buffer.data()};
        out.clear();
        adapter.driveAudio(nullptr, outputs, frames, in, out, transport, nullptr);
        run.heard.insert(run.heard.end(), buffer.begin(), buffer.end());
        run.callsAfter.push_back(host.calls);
        // What goes into the input side comes out of the output side. With a host block of 512 and
        // mixer blocks of 128, the first call leaves 128 in and 384 out, and the fourth runs the
        // host and returns to 0 and 512.
        if (checkFills && adapter.inputFill() + adapter.outputFill() != hostBlock)
            run.fillsHold = false;
    }
    return run;
}

// The delay at which the mixer hears the host: frame t holds host frame t - delay + 1, silence before.
void expectDelay(const Heard& run, int delay, size_t from = 0)
{
    for (size_t t = from; t < run.heard.size(); ++t)
    {
        // With a delay of 512, frame 511 is still silent and frame 512 carries host frame 1.
        const float expected = static_cast<int>(t) < delay ? 0.0f : static_cast<float>(t - delay + 1);
        // A failed ASSERT leaves this helper at the first wrong frame, which avoids a message for
        // each later one; the calling test goes on.
        ASSERT_EQ(run.heard[t], expected) << "frame " << t;
    }
}

// delay serves twice: as the lateness heard in the audio and as the value latency() must report.
struct Case
{
    const char* name;
    int host;
    int mixer;
    bool zeroLatency;
    int blockCount;
    int delay;
};

class AdapterTable : public ::testing::TestWithParam<Case>
{
};

TEST_P(AdapterTable, HearsTheHostAtItsLatencyWithFillsHeld)
{
    const Case& c = GetParam();
    NumberingHost host;
    SlaveAdapter adapter(0, 1, c.host, c.mixer, c.zeroLatency, &host);
    // The fill check is left out at zero latency, where no host block is held back and the sum
    // does not apply.
    const Heard run = drive(adapter, host, std::vector<int>(static_cast<size_t>(c.blockCount), c.mixer),
                            c.host, !c.zeroLatency);
    expectDelay(run, c.delay);
    EXPECT_TRUE(run.fillsHold);
    // Whole host blocks contained in the frames driven: 16 * 128 / 512 = 4 calls, and 512 * 300 /
    // 512 = 300.
    EXPECT_EQ(host.calls, c.blockCount * c.mixer / c.host);
    EXPECT_EQ(adapter.latency(), c.delay);
}

// The latency is one host block whatever the mixer's size, so host 128 under mixer 512 gives 128.
// The run of 300s returns to an empty input after 128 blocks (38400 frames, 75 host blocks), so
// 512 blocks go through that cycle four times.
INSTANTIATE_TEST_SUITE_P(Blocks, AdapterTable,
                         ::testing::Values(Case{"host512mixer128", 512, 128, false, 16, 512},
                                           Case{"host512mixer300", 512, 300, false, 512, 512},
                                           Case{"host128mixer512", 128, 512, false, 8, 128},
                                           Case{"zeroLatency1024on512", 512, 1024, true, 8, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SlaveAdapter, CallsTheListenerExactlyWhenAHostBlockIsFull)
{
    NumberingHost host;
    SlaveAdapter adapter(0, 1, 512, 128, false, &host);
    const Heard quarters = drive(adapter, host, std::vector<int>(8, 128), 512, true);
    EXPECT_EQ(quarters.callsAfter, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2}));

    // A second host is needed because the first has already counted two calls.
    NumberingHost other;
    SlaveAdapter uneven(0, 1, 512, 300, false, &other);
    const Heard run = drive(uneven, other, std::vector<int>(6, 300), 512, true);
    // The fill reaches 512 in the calls that end at 600, 1200, 1500 and 1800 frames.
    EXPECT_EQ(run.callsAfter, (std::vector<int>{0, 1, 1, 2, 2, 3}));
}

TEST(SlaveAdapter, OneFourTimesBlockGivesFourCallsPerMixerBlock)
{
    NumberingHost host;
    SlaveAdapter adapter(0, 1, 128, 512, false, &host);
    const Heard run = drive(adapter, host, {512, 512}, 128, true);
    EXPECT_EQ(run.callsAfter, (std::vector<int>{4, 8}));
}

TEST(SlaveAdapter, ZeroLatencyFallsBackToOneHostBlockOnABlockThatIsNoMultiple)
{
    NumberingHost host;
    SlaveAdapter adapter(0, 1, 512, 1024, true, &host);
    // Two blocks of 1024 run the host four times, which leaves its frame number at 2048 for the
    // second part.
    const Heard first = drive(adapter, host, {1024, 1024}, 512, false);
    expectDelay(first, 0);
    // 300 frames cannot be served at once: one host block of silence, then the host 512 frames late.
    const Heard later = drive(adapter, host, {300, 1024, 300, 300}, 512, true);
    EXPECT_TRUE(later.fillsHold);
    EXPECT_EQ(adapter.latency(), 512);
    for (size_t t = 0; t < later.heard.size(); ++t)
    {
        // The first frame after the silence, t = 512, must be 2049, the number right after the
        // first run. The switch neither loses nor repeats a host frame.
        const int hostFrame = 2048 + static_cast<int>(t) - 512 + 1;
        ASSERT_EQ(later.heard[t], t < 512 ? 0.0f : static_cast<float>(hostFrame)) << t;
    }
}

TEST(SlaveAdapter, MixerEventsReachTheHostBlockAtTheirBufferedOffset)
{
    NumberingHost host;
    SlaveAdapter adapter(0, 1, 512, 128, false, &host);
    EventList in(16), out(64);
    DeviceTime transport;
    std::vector<float> buffer(128);
    float* outputs[] = {buffer.data()};
    for (int block = 0; block < 4; ++block)
    {
        // The list is reused for each block, so it is emptied to keep an event from being sent
        // twice.
        in.clear();
        if (block == 3)
            in.push(LinkMIDIEvent{0x90, 60, 100, 0, 100, 0});
        adapter.driveAudio(nullptr, outputs, 128, in, out, transport, nullptr);
    }
    ASSERT_EQ(host.received.size(), 1u);
    // Three earlier blocks had put 3 * 128 = 384 frames in the input, so offset 100 of the fourth
    // becomes 484 in the host block.
    EXPECT_EQ(host.received[0].frameOffset, 484);
}

TEST(SlaveAdapter, HostEventsReachTheMixerOneHostBlockLate)
{
    NumberingHost host;
    // Built for mixer blocks of 256 but driven with 128, so two calls make up one host block.
    SlaveAdapter adapter(0, 1, 256, 256, false, &host);
    EventList in(16), out(64);
    DeviceTime transport;
    std::vector<float> buffer(128);
    float* outputs[] = {buffer.data()};
    std::vector<std::pair<int, int>> heard; // mixer block, frame
    for (int block = 0; block < 6; ++block)
    {
        // Queued just before the drive that completes the first host block, so that block's
        // callback returns it.
        if (block == 1)
            host.toReturn.push_back(LinkMIDIEvent{0x90, 61, 100, 0, 200, 0});
        // Without this an event already heard would be counted again in the blocks after it.
        out.clear();
        adapter.driveAudio(nullptr, outputs, 128, in, out, transport, nullptr);
        for (size_t i = 0; i < out.size(); ++i)
            heard.emplace_back(block, out[i].frameOffset);
    }
    // Written by the host block of mixer frames 0..255 (run in block 1), at 200: heard at 456 = block 3, 72.
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{3, 72}}));
}

DeviceTime playingAt(double ppq, double tempo, int frames, double rate)
{
    DeviceTime time;
    time.playing = 1;
    time.tempo = tempo;
    time.ppqPos = ppq;
    time.barStartPos = 0;
    // Comes last, once tempo and position are set. The caller reads blockLength from the result to
    // place the block that follows.
    time.update(frames, rate);
    return time;
}

TEST(SlaveAdapter, TransportOfAHostBlockOverTwoMixerBlocksKeepsTheTempo)
{
    NumberingHost host;
    SlaveAdapter adapter(0, 1, 512, 256, false, &host);
    EventList in(16), out(64);
    std::vector<float> buffer(256);
    float* outputs[] = {buffer.data()};
    DeviceTime first = playingAt(0.0, 120.0, 256, 44100.0);
    adapter.driveAudio(nullptr, outputs, 256, in, out, first, nullptr);
    // Starts where the first block ended, so the two halves of the host block form one unbroken
    // stretch at 120.
    DeviceTime second = playingAt(first.blockLength, 120.0, 256, 44100.0);
    adapter.driveAudio(nullptr, outputs, 256, in, out, second, nullptr);
    ASSERT_EQ(host.transports.size(), 1u);
    EXPECT_EQ(host.transports[0].tempo, 120.0);
    EXPECT_TRUE(host.transports[0].playing);

    // The mixer stops: the next host block is not playing and carries its tempo.
    DeviceTime stopped;
    stopped.tempo = 99.0;
    // Two stopped blocks of 256 are needed to fill the next host block, which then hands over its
    // transport.
    adapter.driveAudio(nullptr, outputs, 256, in, out, stopped, nullptr);
    adapter.driveAudio(nullptr, outputs, 256, in, out, stopped, nullptr);
    ASSERT_EQ(host.transports.size(), 2u);
    EXPECT_FALSE(host.transports[1].playing);
    EXPECT_EQ(host.transports[1].tempo, 99.0);
}

TEST(SlaveAdapter, ResetToTheSameSizeKeepsTheLatency)
{
    NumberingHost host;
    SlaveAdapter adapter(0, 1, 512, 128, false, &host);
    const Heard before = drive(adapter, host, {128, 128}, 512, true);
    adapter.resetServerSize(512);
    const Heard after = drive(adapter, host, {128, 128, 128, 128}, 512, true);
    EXPECT_TRUE(after.fillsHold);
    // The 256 frames buffered before the reset still count: with them the second block reaches
    // 512. Had the reset emptied the input, the first call would come at the fourth block.
    EXPECT_EQ(after.callsAfter, (std::vector<int>{0, 1, 1, 1}));
    adapter.resetServerSize(256);
    // A different size, unlike the same one, does empty the input.
    EXPECT_EQ(adapter.inputFill(), 0);
    EXPECT_EQ(adapter.ringCapacity(), 3 * 512) << "rings are never reallocated";
}

} // namespace
} // namespace zentor::rewire
