// The independent client script against a slave-mode instance: 1000 blocks
// of 256 frames at 48000 Hz through the slave device and the patch
//
//   Constant(1000) -> Oscillator frequency, Constant(0.5) -> amplitude
//   Oscillator -> slave audio input 0 (towards the mixer's channel 0)
//   Follower (of the slave's sync) -> slave audio input 1 (silence)
//   slave MIDI output 0 -> MIDI dummy -> slave MIDI input 0
//
// and the script measures what came back.

#include "SlaveDeviceFixture.h"
#include "devices/DummyDevices.h"
#include "modules/oscillators/ToneGenerator.h"
#include "support/BuildPaths.h"

#include <cstdio>
#include <sstream>

namespace zentor::test
{
namespace
{

// Follows a sync source and keeps the last transport it saw.
class SyncFollower : public TestModule
{
public:
    SyncFollower() : TestModule("Follower") { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1); }

    std::atomic<double> tempo{0.0};
    std::atomic<int32_t> numerator{0};
    std::atomic<int32_t> denominator{0};
    std::atomic<int> playing{-1};
    std::atomic<int> blocks{0};

protected:
    void render() override
    {
        const TimePosition* position = getSource() ? getPosition() : nullptr;
        if (!position)
            return;
        tempo = position->tempo;
        numerator = position->timeSigNumerator;
        denominator = position->timeSigDenominator;
        playing = position->playing;
        ++blocks;
    }
};

class SlaveLinkScriptTest : public SlaveDeviceFixture
{
};

TEST_F(SlaveLinkScriptTest, ThousandBlocksThroughTheSlaveDeviceAndThePatch)
{
    SlaveDevice* device = addSlave();
    ASSERT_NE(device, nullptr);
    auto* frequency = add<ConstantModule>(1000.0f);
    auto* amplitude = add<ConstantModule>(0.5f);
    auto* tone = add<ToneGenerator>();
    auto* follower = add<SyncFollower>();
    auto* through = add<MIDIDummy>();
    link(*frequency, 0, *tone, ToneGenerator::InputFrequency);
    link(*amplitude, 0, *tone, ToneGenerator::InputAmplitude);
    link(*tone, 0, *device, 0);
    link(*follower, 0, *device, 1);
    link(*device, 0, *through, 0);
    link(*through, 0, *device, uint32_t(device->getChannelsToMixer()));
    follower->setSource(device);
    device->SyncSource::addListener(follower);

    const std::string command = std::string("python3 ") + TRUNEL_SOURCE_DIR +
                                "/tests/devices/link_client.py" + " --data " + options.dataBlockName +
                                " --control " + options.controlBlockName + " --socket " + options.socketPath +
                                " --blocks 1000 --frames 256 --rate 48000 --pace";
    FILE* script = popen(command.c_str(), "r");
    ASSERT_NE(script, nullptr);
    const bool started = play();
    std::string output;
    char line[256];
    while (std::fgets(line, sizeof line, script) != nullptr)
        output += line;
    EXPECT_EQ(pclose(script), 0) << output;
    ASSERT_TRUE(started);
    // The script closed its end: the device is orphaned and stops at once.
    EXPECT_TRUE(waitUntil([&] { return !device->isServerRunning(); }));
    EXPECT_TRUE(stop());

    const LinkScriptReport report = readLinkScriptReport(output);
    EXPECT_EQ(report.exchanges, 1000) << output;
    EXPECT_GT(device->getProcessedBlocks(), 900u) << "the blocks before the start ran nothing";
    EXPECT_FALSE(device->hasCrashed());
    EXPECT_NEAR(report.frequency, 1000.0, 1.0);
    EXPECT_NEAR(report.peak, 0.5, 0.001);
    EXPECT_EQ(report.silentPeak, 0.0);
    const std::vector<std::pair<int, int>> expected = {{3, 61}, {3, 62}, {5, 60}};
    EXPECT_EQ(report.events, expected) << output;
    EXPECT_EQ(report.foreignPorts, 0);
    EXPECT_EQ(follower->tempo.load(), 120.0);
    EXPECT_EQ(follower->numerator.load(), 4);
    EXPECT_EQ(follower->denominator.load(), 4);
    EXPECT_EQ(follower->playing.load(), 1);
    EXPECT_GT(follower->blocks.load(), 900);
}

} // namespace
} // namespace zentor::test
