// The independent client script drives a link server whose block does what
// the slave device's does with the data block: a 1 kHz tone into channel 0,
// silence into channel 1, the received MIDI of port 0 sent back on port 0,
// the transport image taken as a TimePosition.

#include "LinkTestClient.h"
#include "devices/SlaveBlockTransfer.h"
#include "devices/SlaveLinkServer.h"
#include "foundation/TimePosition.h"
#include "platform/hostlink/SharedBlock.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zentor;
using namespace zentor::hostlink;
using zentor::test::LinkScriptReport;
using zentor::test::readLinkScriptReport;

namespace
{

// Answers every request with success and does nothing, so the run needs no real-time rights and
// leaves the test process's niceness alone.
class NoScheduling : public LinkSchedulingSystem
{
public:
    int realtimePriorityLimit() override { return 1; }
    int lowestNice() override { return 0; }
    int applyThread(const LinkScheduling&) override { return 0; }
    int applyNice(int) override { return 0; }
};

// Holds the block callback and what it records. The server thread writes here while the test runs;
// transport is a plain field, so the test looks at it only after its wait for dead.
struct ToneBlock
{
    static constexpr int32_t kFrames = 256;
    static constexpr int32_t kRate = 48000;
    static constexpr float kPeak = 0.5f;

    std::vector<MIDIEventBuffer> ports{1};
    double phase = 0.0;
    TimePosition transport;
    std::atomic<int> blocks{0};
    std::atomic<int> mismatches{0};
    std::atomic<bool> dead{false};

    ToneBlock() { ports[0].reserve(kLinkMaxEvents); }

    static void process(LinkDataBlock* data, void* user) { static_cast<ToneBlock*>(user)->run(*data); }
    static void died(void* user) { static_cast<ToneBlock*>(user)->dead = true; }

    void run(LinkDataBlock& data)
    {
        // A block of another size or rate is counted and left unfilled, since the loop below
        // writes exactly kFrames samples per channel.
        if (data.buffSizeClient != kFrames || data.sampleRateClient != kRate)
        {
            ++mismatches;
            return;
        }
        // The block carries the transport as raw bytes, so this holds only while TimePosition has
        // the same layout. Each block overwrites the one before, which leaves the last for the
        // test.
        std::memcpy(&transport, data.transport, sizeof transport);
        readLinkEvents(data, ports.data(), 1, kFrames);
        float* tone = linkAudioChannel(data, 0, kFrames);
        float* silent = linkAudioChannel(data, 1, kFrames);
        for (int32_t i = 0; i < kFrames; ++i)
        {
            tone[i] = kPeak * static_cast<float>(std::sin(phase));
            // The phase carries over between blocks. A cycle is 48000 / 1000 = 48 samples, so 256
            // frames end a third of the way into one; restarting at 0 would break the tone at each
            // block and upset the measured frequency. The fmod keeps the phase below 2 pi, so
            // precision does not fade.
            phase = std::fmod(phase + 2.0 * M_PI * 1000.0 / kRate, 2.0 * M_PI);
            silent[i] = 0.0f;
        }
        // The shared block keeps its contents between blocks, so the last count has to go before
        // events are appended.
        data.midiStreamOutNumEvents = 0;
        appendLinkEvents(data, ports[0].data(), ports[0].size(), 0);
        ++blocks;
    }
};

} // namespace

TEST(LinkClientScript, ThousandBlocksOfToneMIDIAndTransport)
{
    // mkdtemp writes the chosen name into this array and makes the folder with mode 0700, as the
    // listener requires.
    char pattern[] = "/tmp/trunel-link-script-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string tag = std::to_string(getpid());
    NoScheduling scheduling;
    const LinkServerOptions options{"/trunel-script-data-" + tag,
                                    "/trunel-script-keys-" + tag,
                                    folder + "/truneltestpipe",
                                    geteuid(),
                                    &scheduling,
                                    10};
    ToneBlock block;
    ztr_ah_server* server = ztr_ah_server_create(options);
    ASSERT_EQ(ztr_ah_server_attach(server, &ToneBlock::process, &ToneBlock::died, &block), 0);

    // The frames and rate must equal kFrames and kRate, or run() counts each block as a mismatch.
    const std::string command = std::string("python3 ") + TRUNEL_SOURCE_DIR +
                                "/tests/devices/link_client.py" + " --data " + options.dataBlockName +
                                " --control " + options.controlBlockName + " --socket " + options.socketPath +
                                " --blocks 1000 --frames 256 --rate 48000";
    FILE* client = popen(command.c_str(), "r");
    ASSERT_NE(client, nullptr);
    std::string output;
    char line[256];
    while (std::fgets(line, sizeof line, client) != nullptr)
        output += line;
    EXPECT_EQ(pclose(client), 0) << output;

    // Destroying does not wait for the thread. The loop below gives it up to 500 x 10 ms = 5 s to
    // report its end, because it still holds a pointer to block.
    ztr_ah_server_destroy(server);
    // The client closed its end, so the thread has ended or ends now.
    for (int i = 0; i < 500 && !block.dead; ++i)
        usleep(10000);
    EXPECT_TRUE(block.dead);
    SharedBlock::unlink(options.dataBlockName);
    SharedBlock::unlink(options.controlBlockName);
    rmdir(folder.c_str());

    const LinkScriptReport report = readLinkScriptReport(output);
    EXPECT_EQ(report.exchanges, 1000) << output;
    EXPECT_EQ(block.blocks.load(), 1000);
    EXPECT_EQ(block.mismatches.load(), 0);
    EXPECT_NEAR(report.frequency, 1000.0, 1.0);
    EXPECT_NEAR(report.peak, ToneBlock::kPeak, 0.001);
    // The report starts at -1, so 0.0 also proves that the script printed this value.
    EXPECT_EQ(report.silentPeak, 0.0);
    // Sorted by frame, equal frames in arrival order; port 200 dropped.
    const std::vector<std::pair<int, int>> expected = {{3, 61}, {3, 62}, {5, 60}};
    EXPECT_EQ(report.events, expected);
    EXPECT_EQ(report.foreignPorts, 0);
    // The last block's transport as the program sees it.
    EXPECT_EQ(block.transport.tempo, 120.0);
    EXPECT_EQ(block.transport.timeSigNumerator, 4);
    EXPECT_EQ(block.transport.timeSigDenominator, 4);
    EXPECT_EQ(block.transport.playing, 1);
    // Positions count from 0, so the last of 1000 blocks starts at 999 x 256 = 255744, which a
    // double holds exactly.
    EXPECT_EQ(block.transport.samplePos, 999.0 * 256.0);
    EXPECT_EQ(block.transport.blockFrames, 256);
}
