/*
 * Runs a module made for the fake device "Synth A" on a test bench and checks its channels, audio,
 * MIDI, transport and channel settings. What the device was told comes back through the fake
 * library's journal, where a driven block of device 0 leaves one "Drive 0" line. benchDevice()
 * clears the journal last, so a test counts from there. The module has to go before the manager
 * does, and TearDown() sees to that.
 */
#include "FakeLink.h"

#include "devices/DeviceModules.h"
#include "devices/ReWireDevice.h"
#include "devices/ReWireManagerDirectory.h"
#include "factory/ReWireDeviceFactory.h"
#include "foundation/Prefs.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <memory>

namespace zentor::test
{
namespace
{

class ReWireDeviceTest : public FakeLinkTest
{
protected:
    // The manager comes first because the directory refers to it, and the factory in turn finds
    // "Synth A" through the directory. The returned reference stays good until TearDown() destroys
    // the bench.
    ReWireDevice& benchDevice(const std::string& variant = "good")
    {
        manager = &startManager(variant);
        installDeviceModules();
        directory = std::make_unique<ReWireManagerDirectory>(*manager);
        factory = std::make_unique<ReWireDeviceFactory>(directory.get());
        Trunel* made = factory->createTrunel(&bench.context(), "Synth A");
        if (!made)
            throw std::runtime_error("no module for Synth A");
        bench.adopt(std::unique_ptr<Trunel>(made));
        clearFakeJournal();
        return static_cast<ReWireDevice&>(bench.module());
    }

    // Marks audio output i as cabled, as the patch does.
    void connectAudio(ReWireDevice& device, int32_t i)
    {
        device.channelConnectionOperation(ChannelDirectionOutput,
                                          device.findChannelOfKind(ChannelKindAudio, i, false, 0), 0);
    }

    void TearDown() override
    {
        // The base class destroys the manager next, so the bench goes here with the module in it.
        // Left to the destructors, the module would outlive the manager. After this line bench
        // refers to nothing.
        benchHolder.reset();
        FakeLinkTest::TearDown();
    }

    // A pointer, so that TearDown() can end the bench early. It must stand above bench, which is
    // bound to it.
    std::unique_ptr<ModuleBench> benchHolder = std::make_unique<ModuleBench>(44100, 256);
    ModuleBench& bench = *benchHolder;
    ReWireManager* manager = nullptr;
    std::unique_ptr<ReWireManagerDirectory> directory;
    std::unique_ptr<ReWireDeviceFactory> factory;
};

TEST_F(ReWireDeviceTest, TheModuleShowsTheDevicesBusesAndNamesItsOutputs)
{
    ReWireDevice& device = benchDevice();
    EXPECT_EQ(device.getTypeId(), "Synth A");
    EXPECT_EQ(channelNames(device, ChannelDirectionOutput)[0], "A Out 1");
    EXPECT_EQ(device.getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 4);
    EXPECT_EQ(device.getChannelCount(ChannelDirectionInput, ChannelKindMIDI), 2);
    EXPECT_EQ(device.getParameter(ReWireDevice::kMIDIInfoParameter)->getTextValue(),
              "----MIDI In:1 (ReWire Bus 0 Keys)----\n"
              "chn: 1 Part 1\n"
              "chn: 2 Part 2\n"
              "----MIDI In:2 (ReWire Bus 3 Drums)----\n"
              "chn: 1 Part 1\n"
              "chn: 2 Part 2\n");
    // The two MIDI inputs are ports 0 and 1 and stand for buses 0 and 3. The text above counts
    // ports from 1, so port 1 is its "MIDI In:2".
    EXPECT_EQ(device.getBusOfPort(1), 3u);
    EXPECT_EQ(device.getPortOfBus(3), 1u);
}

// Output 1 alone is cabled: only it is asked for, and the device's tone
// arrives there sample for sample while the other outputs stay silent.
TEST_F(ReWireDeviceTest, OnlyConnectedOutputsAreRequestedAndTheirToneArrives)
{
    ReWireDevice& device = benchDevice();
    connectAudio(device, 1);
    device.start();
    bench.run(3);
    const std::vector<std::string> drives = journalLines("Drive 0");
    ASSERT_EQ(drives.size(), 3u);
    // The mask has one bit per output, so output 1 alone gives 1 << 1 = 0x2. The blank after it in
    // the search keeps 0x20 from matching.
    for (const std::string& line : drives)
        EXPECT_NE(line.find("requested=0x2 "), std::string::npos) << line;
    const std::vector<float>& tone = bench.output(1);
    ASSERT_EQ(tone.size(), 3u * 256u);
    for (size_t k = 0; k < tone.size(); ++k)
        ASSERT_EQ(tone[k], fakeTone(1, k)) << "sample " << k;
    for (float sample : bench.output(0))
        ASSERT_EQ(sample, 0.0f);
    // fakeTone() gives 0 when it cannot find its symbol, and silence would then equal silence
    // above; this rules that out.
    EXPECT_GT(std::abs(tone[100]), 0.0f);
}

TEST_F(ReWireDeviceTest, MIDIReachesTheDevicesBusesAsChannelMessages)
{
    ReWireDevice& device = benchDevice();
    connectAudio(device, 0);
    device.start();
    // A note-on with velocity 0 means note-off in MIDI, so 0x91 60 0 arrives as status 80 for bus
    // 0, channel 1, at frame 5.
    bench.addMIDIInput(0, 5, MIDIEvent{0x91, 60, 0});
    // 0xF8 belongs to no channel and is left out, hence events=2 for three inputs.
    bench.addMIDIInput(0, 6, MIDIEvent{0xF8, 0, 0});
    bench.addMIDIInput(1, 7, MIDIEvent{0x90, 64, 100});
    bench.run(1);
    const std::vector<std::string> drives = journalLines("Drive 0");
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_NE(drives[0].find("events=2 [10 0/1 80 60 0 @5] [10 3/0 90 64 100 @7]"), std::string::npos)
        << drives[0];
}

TEST_F(ReWireDeviceTest, TheTransportAdvancesWrapsAndFollowsTheDevicesRequests)
{
    ReWireDevice& device = benchDevice();
    ReWireDevice::Transport transport;
    transport.playing = true;
    transport.loopEnd = 983040;
    device.setTransport(transport);
    // 4410 frames at 44100 Hz are 0.1 s, which at 120 beats per minute is 0.2 beats; with 15360
    // units to the beat that makes 3072. The loop is still off, so loopEnd has no say.
    device.driveAudio(4410);
    EXPECT_EQ(device.getTransport().position, 3072.0);
    EXPECT_FALSE(device.getTransport().jumped);

    transport.loopOn = true;
    // The block ends at 983100, 60 units past the loop's end at 983040, so the position wraps to
    // 60 and counts as a jump.
    transport.position = 983100.0 - 3072.0;
    device.setTransport(transport);
    device.driveAudio(4410);
    EXPECT_EQ(device.getTransport().position, 60.0);
    EXPECT_TRUE(device.getTransport().jumped);

    // Stopped; the device asks to play: the next drive says "playing after a jump".
    device.setTransport(ReWireDevice::Transport());
    ReWireEvent play{};
    play.kind = kReWireEventPlay;
    queueFakeEvent(play);
    clearFakeJournal();
    // The request arrives with this drive, which itself still goes out stopped; the next one
    // carries play=2.
    device.driveAudio(256);
    device.driveAudio(256);
    const std::vector<std::string> drives = journalLines("Drive 0");
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_NE(drives[0].find(" play=0 "), std::string::npos) << drives[0];
    EXPECT_NE(drives[1].find(" play=2 "), std::string::npos) << drives[1];
    EXPECT_TRUE(device.getTransport().playing);
}

TEST_F(ReWireDeviceTest, ADeviceSendingMoreEventsThanItsArrayHoldsIsCutAndLogged)
{
    ReWireDevice& device = benchDevice("hostile-events");
    connectAudio(device, 0);
    device.start();
    bench.run(2);
    EXPECT_EQ(journalLines("Drive 0").size(), 2u);
    LogCapture log;
    device.managerIdle();
    EXPECT_TRUE(
        log.contains("Synth A: 2 block(s) with more events than the device announced, the rest dropped"))
        << log.text();
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

// Following another source, the module passes its transport on, with 120
// beats per minute for a tempo of 0 and 4/4 for a signature of 0/4; the
// first block after the change counts as a jump.
TEST_F(ReWireDeviceTest, AFollowedSourcesTransportReachesTheDeviceWithItsGapsFilled)
{
    ReWireDevice& device = benchDevice();
    connectAudio(device, 0);
    device.start();
    bench.follow(bench.scriptedSource());
    bench.scriptedSource().setScript(
        [](uint64_t, TimePosition& record)
        {
            record.ppqPos = 2.0;
            record.tempo = 0.0;
            record.timeSigNumerator = 0;
            record.timeSigDenominator = 4;
            record.playing = 1;
            // The source reports no change, so the play=2 of the first block comes from the switch
            // to the new source. The second block has the same position and is no jump.
            record.changed = 0;
        });
    bench.runCycles(2);
    const std::vector<std::string> drives = journalLines("Drive 0");
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_NE(drives[0].find(" play=2 pos=30720 tempo=120000 sig=4/4 "), std::string::npos) << drives[0];
    EXPECT_NE(drives[1].find(" play=1 pos=30720 tempo=120000 sig=4/4 "), std::string::npos) << drives[1];
    LogCapture log;
    device.managerIdle();
    EXPECT_TRUE(log.contains("ReWire slaving changed on: Synth A Now slaved")) << log.text();
}

// The settings "ReWireDevices.<name>.AudioChannels" and ".MIDIChannels".
TEST_F(ReWireDeviceTest, ChannelSettingsOutOfRangeFallBack)
{
    struct Case
    {
        int32_t audio;
        int32_t midi;
        int32_t audioOutputs;
        int32_t midiPorts;
    };
    // The settings, then the counts expected. Audio counts of 0, 9 and -1 give the device's own 4;
    // MIDI counts of 300 and -1 give no ports, while 5 is taken though the device shows two buses.
    const Case cases[] = {{0, 2, 4, 2}, {9, 300, 4, 0}, {2, 5, 2, 5}, {-1, -1, 4, 0}};
    manager = &startManager("good");
    installDeviceModules();
    ReWireManagerDirectory directory(*manager);
    ReWireDeviceFactory factory(&directory);
    DSPInfo dsp(44100, 256, 512, 2, 0, false);
    NullContext context(&dsp);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.audio) + " " + std::to_string(c.midi));
        Prefs::writeInt("ReWireDevices.Synth A.AudioChannels", c.audio);
        Prefs::writeInt("ReWireDevices.Synth A.MIDIChannels", c.midi);
        // A device has one module at a time, so this one must be gone before the next round makes
        // another.
        std::unique_ptr<Trunel> module(factory.createTrunel(&context, "Synth A"));
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), c.audioOutputs);
        EXPECT_EQ(module->getChannelCount(ChannelDirectionInput, ChannelKindMIDI), c.midiPorts);
        EXPECT_EQ(module->getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), c.midiPorts);
    }
    // The last case left -1 in both; these are the counts the first test expects.
    Prefs::writeInt("ReWireDevices.Synth A.AudioChannels", 4);
    Prefs::writeInt("ReWireDevices.Synth A.MIDIChannels", 2);
}

} // namespace
} // namespace zentor::test
