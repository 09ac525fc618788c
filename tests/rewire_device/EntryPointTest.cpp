// The entry points of the built module as a mixer calls them: what the
// device offers with and without settings, the conversion of MIDI and
// transport to and from the link against an in-process host, silence while
// the host is absent or late, and the counts held to what the link and the
// mixer's arrays hold.

#include "LoadedDevice.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace zentor::rewire::test
{
namespace
{

using hostlink::LinkDataBlock;
using hostlink::LinkMIDIEvent;

// Callers pass a width of 256 or 128 rather than the count they expect, so a stray bit past the
// expected range also makes the comparison fail.
int bitCount(const uint32_t* field, int bits)
{
    int count = 0;
    for (int i = 0; i < bits; ++i)
        count += isBitInFieldSet(field, i) ? 1 : 0;
    return count;
}

// Within this unnamed namespace the name hides the struct EntryPoints of LoadedDevice.h, which is
// still the type of the inherited member rw.
class EntryPoints : public LoadedDevice
{
protected:
    // Drives blocks (idling after each) until the host has served `blocks` of them.
    bool driveUntilServed(MixerBlock& block, int blocks)
    {
        // hostBlocks runs on for the whole life of the fixture, also over a host restart, so the
        // target is set relative to its present value.
        const int wanted = hostBlocks.load() + blocks;
        return waitUntil(
            [&]
            {
                // The predicate itself does the work: each poll is one more block, and its idle
                // call is what lets the device be made in the first place.
                driveAndIdle(block);
                return hostBlocks.load() >= wanted;
            },
            std::chrono::seconds(20));
    }

    static ReWireEvent midiEvent(uint16_t bus, uint16_t channel, uint16_t kind, uint16_t data1, int frame)
    {
        // Value initialisation zeroes the fields that are not set below. Nothing is range-checked
        // here, so tests can pass a bus of 300 or a negative frame on purpose.
        ReWireEvent event{};
        event.type = kEventTypeMIDI;
        event.target = {bus, channel};
        event.kind = kind;
        event.data1 = data1;
        event.data2 = 100;
        event.frameOffset = frame;
        return event;
    }
};

TEST_F(EntryPoints, WithoutSettingsOffersSixteenChannelsInPairsAndOneBus)
{
    openDevice(48000, 256);
    int32_t version = 0;
    char name[32] = {};
    rw.nameAndVersion(&version, name);
    EXPECT_EQ(version, 1000000);
    EXPECT_STREQ(name, "Zentor Trunel Device");
    EXPECT_STREQ(info->name, "Zentor Trunel Device");
    EXPECT_EQ(info->version, 1000000);
    EXPECT_EQ(info->channelCount, 16);
    // The reported maximum is 512 although the device was opened with 256, so it does not follow
    // the open record.
    EXPECT_EQ(info->maxBlockSize, 512);
    // The number is padded to two places, hence two spaces before 1 and one before 16.
    EXPECT_STREQ(info->channelNames[0], "Trunel  1");
    EXPECT_STREQ(info->channelNames[15], "Trunel 16");
    EXPECT_EQ(bitCount(info->channelAvailable, 256), 16);
    EXPECT_EQ(bitCount(info->stereoPairs, 128), 8);
    // Bit 7 shows that the field is indexed by pair and not by channel: eight bits set at the even
    // channels 0 to 14 would leave it clear.
    EXPECT_TRUE(isBitInFieldSet(info->stereoPairs, 7));

    EventInfoRecord events{};
    rw.eventInfo(&events);
    EXPECT_EQ(bitCount(events.usedBuses, 256), 1);
    BusInfoRecord bus{};
    rw.busInfo(0, &bus);
    EXPECT_STREQ(bus.name, "Bus 1");
    EXPECT_EQ(bus.usedChannels, 0xFFFFu);
    // The record starts zeroed, so the empty name below holds whether the call clears the name or
    // leaves the record alone.
    BusInfoRecord noBus{};
    rw.busInfo(1, &noBus);
    EXPECT_STREQ(noBus.name, "");
    ChannelInfoRecord channel{};
    // Targets count from zero while the names shown to the user count from one: bus 0, channel 0
    // reads "Bus:1 Chn:1".
    const EventTarget target{0, 0};
    rw.channelInfo(&target, &channel);
    EXPECT_STREQ(channel.name, "Bus:1 Chn:1");
    EXPECT_EQ(bitCount(channel.controllers, 128), 128);
    NoteInfoRecord note{};
    rw.noteInfo(&target, 60, &note);
    EXPECT_EQ(note.flag, 1);
    EXPECT_EQ(rw.isCloseOK(), 1);
    EXPECT_EQ(rw.isLaunched(), 0);
    EXPECT_NE(deviceLogText().find("OpenDevice(sr:48000, bs:256)"), std::string::npos);
}

// One settings line and what the device must then offer. The name becomes part of the test's name,
// so it has to be unique and made of letters, digits or underscores.
struct SettingCase
{
    const char* name;
    const char* key;
    const char* value;
    int channels;
    int pairs;
    int buses;
};

// The parameter comes through WithParamInterface because LoadedDevice already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class SettingsTable : public EntryPoints, public ::testing::WithParamInterface<SettingCase>
{
};

TEST_P(SettingsTable, ChannelsPairsAndBuses)
{
    const SettingCase& c = GetParam();
    // The line has to be in the settings file before openDevice loads and opens the module, or the
    // device would come up with its defaults.
    setting(c.key, c.value);
    openDevice(44100, 512);
    EXPECT_EQ(info->channelCount, c.channels);
    EXPECT_EQ(bitCount(info->channelAvailable, 256), c.channels);
    EXPECT_EQ(bitCount(info->stereoPairs, 128), c.pairs);
    EventInfoRecord events{};
    rw.eventInfo(&events);
    EXPECT_EQ(bitCount(events.usedBuses, 256), c.buses);
}

INSTANTIATE_TEST_SUITE_P(
    Device, SettingsTable,
    ::testing::Values(SettingCase{"stereoOff", "ReWireDevice.ReWireStereoChannels", "0", 16, 0, 1},
                      SettingCase{"stereoOn", "ReWireDevice.ReWireStereoChannels", "1", 16, 8, 1},
                      SettingCase{"olderStereoKey", "ReWireStereoChannels", "0", 16, 0, 1},
                      SettingCase{"oddChannels", "ReWireDevice.ReWireChannels", "7", 7, 3, 1},
                      SettingCase{"tooManyChannels", "ReWireDevice.ReWireChannels", "200", 96, 48, 1},
                      SettingCase{"noChannels", "ReWireDevice.ReWireChannels", "0", 1, 0, 1},
                      SettingCase{"noPorts", "ReWireDevice.ReWireMIDIPorts", "0", 16, 8, 0},
                      SettingCase{"hundredPorts", "ReWireDevice.ReWireMIDIPorts", "100", 16, 8, 64},
                      SettingCase{"olderPortsKey", "ReWireMIDIPorts", "3", 16, 8, 3},
                      SettingCase{"negativePorts", "ReWireDevice.ReWireMIDIPorts", "-5", 16, 8, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryPoints, ANegativePortCountIsReadAgainAtTheNextOpen)
{
    setting("ReWireDevice.ReWireMIDIPorts", "-5");
    openDevice(44100, 256);
    // Closes without unloading, so whatever the library keeps between opens is still there at the
    // second open.
    rw.close();
    // Cleared at once so that unload() does not close a second time if the test ends before the
    // next open.
    opened = false;
    // Opening without append replaces the old line, where setting() would leave both in the file.
    // The temporary stream is flushed and closed at the end of this statement, before the device
    // opens again.
    std::ofstream(config.path() + "/ZentorTrunel/ZentorTrunel.conf") << "ReWireDevice.ReWireMIDIPorts=2\n";
    // openDevice is not used here because it calls dlopen again; the single dlclose in unload()
    // would then leave the module loaded for the next test.
    OpenRecord record{sizeof(OpenRecord), 0, 44100, 256};
    rw.open(&record);
    opened = true;
    EventInfoRecord events{};
    rw.eventInfo(&events);
    EXPECT_EQ(bitCount(events.usedBuses, 256), 2);
}

TEST_F(EntryPoints, MIDIAndTransportCrossTheLinkConverted)
{
    // onBlock runs on the server's thread while the test body reads and clears these vectors, so
    // both sides take the lock.
    std::mutex lock;
    std::vector<LinkMIDIEvent> received;
    std::vector<DeviceTime> transports;
    onBlock = [&](LinkDataBlock& block)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (int i = 0; i < block.midiStreamInNumEvents; ++i)
            received.push_back(block.midiStreamIn[i]);
        DeviceTime time;
        // The transport travels as plain bytes in the block and is copied into a DeviceTime before
        // its fields are read.
        std::memcpy(&time, block.transport, sizeof time);
        transports.push_back(time);
        float* channel = hostlink::linkAudioChannel(block, 0, block.buffSizeClient);
        std::fill_n(channel, block.buffSizeClient, 0.5f);
        // The three events cover a channel message, a system message whose low four bits arrive as
        // the channel (0xF8 gives channel 8, kind 0), and a port and frame that are out of range:
        // port 200 arrives as bus 254 and frame -3 as 0.
        block.midiStreamOutNumEvents = 3;
        block.midiStreamOut[0] = LinkMIDIEvent{0x93, 64, 90, 0, 10, 0};
        block.midiStreamOut[1] = LinkMIDIEvent{0xF8, 0, 0, 1, 20, 0};
        block.midiStreamOut[2] = LinkMIDIEvent{0x80, 64, 0, 200, -3, 0};
    };
    startHost();
    openDevice(48000, 256);
    MixerBlock block(256);
    ASSERT_TRUE(driveUntilServed(block, 2));

    {
        // The warm-up blocks have filled both vectors already. Clearing them makes the exact
        // counts below belong to the one drive that follows.
        std::lock_guard<std::mutex> hold(lock);
        received.clear();
        transports.clear();
    }
    // The second and third events lie outside the 256-frame block: frame 256 is held to 255 and -4
    // to 0. Bus 300 arrives as port 254. Kind and channel join into one status byte, so 0x90 on
    // channel 2 gives 0x92.
    block.inputEvents = {midiEvent(0, 2, 0x90, 60, 100), midiEvent(1, 0, 0xB0, 7, 256),
                         midiEvent(300, 15, 0x80, 60, -4)};
    ReWireEvent other = midiEvent(0, 0, 0x90, 61, 5);
    other.type = 5;
    block.inputEvents.push_back(other);
    block.input.playMode = 2;
    block.input.songPosition = -15360 * 3; // three quarter notes before the start
    // Must come after the last change to inputEvents: prepare() stores the vector's data pointer
    // and size, and a later push_back could move the storage.
    block.prepare();
    rw.drive(&block.input, &block.output);

    EXPECT_EQ(block.audio[0][0], 0.5f);
    // The host wrote channel 0 alone. The mixer's buffer began at -7, so zero here means the
    // device wrote the channel.
    EXPECT_EQ(block.audio[1][0], 0.0f);
    EXPECT_TRUE(isBitInFieldSet(block.output.servedChannels, 0));
    std::vector<std::tuple<int, int, int, int>> out;
    for (int i = 0; i < block.output.eventCount; ++i)
    {
        const ReWireEvent& e = block.outputEvents[static_cast<size_t>(i)];
        if (e.type == kEventTypeMIDI)
            out.emplace_back(e.target.bus, e.target.channel, e.kind, e.frameOffset);
    }
    EXPECT_EQ(out, (std::vector<std::tuple<int, int, int, int>>{
                       {0, 3, 0x90, 10}, {1, 8, 0, 20}, {254, 0, 0x80, 0}}));

    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(received.size(), 3u) << "the event of another type stays with the mixer";
    EXPECT_EQ(received[0].status, 0x92);
    EXPECT_EQ(received[0].data1, 60);
    EXPECT_EQ(received[0].frameOffset, 100);
    EXPECT_EQ(received[1].port, 1);
    EXPECT_EQ(received[1].status, 0xB0);
    EXPECT_EQ(received[1].frameOffset, 255);
    EXPECT_EQ(received[2].port, 254);
    EXPECT_EQ(received[2].status, 0x8F);
    EXPECT_EQ(received[2].frameOffset, 0);
    ASSERT_EQ(transports.size(), 1u);
    EXPECT_TRUE(transports[0].playing);
    EXPECT_TRUE(transports[0].changed);
    EXPECT_EQ(transports[0].ppqPos, -3.0);
    // With four quarters to the bar, -3 lies in the bar that starts at -4. Rounding toward zero
    // would give 0, which is after the position.
    EXPECT_EQ(transports[0].barStartPos, -4.0) << "a bar start at or before a negative position";
    // The mixer's tempo is in thousandths: 120000 becomes 120.0.
    EXPECT_EQ(transports[0].tempo, 120.0);
}

TEST_F(EntryPoints, PlayModeOneTwiceLeavesTheSecondBlockUnchanged)
{
    std::mutex lock;
    std::vector<int> changed;
    onBlock = [&](LinkDataBlock& block)
    {
        DeviceTime time;
        std::memcpy(&time, block.transport, sizeof time);
        std::lock_guard<std::mutex> hold(lock);
        changed.push_back(time.changed);
    };
    startHost();
    openDevice(48000, 256);
    MixerBlock block(256);
    ASSERT_TRUE(driveUntilServed(block, 1));
    // The warm-up ran in mode 1, so 2 is a change, the first 1 is a change back, and the second 1
    // repeats the block before it.
    for (int mode : {2, 1, 1})
    {
        block.input.playMode = mode;
        block.prepare();
        rw.drive(&block.input, &block.output);
    }
    std::lock_guard<std::mutex> hold(lock);
    // The number of warm-up blocks is not fixed, so the last three entries are compared; this
    // check keeps end() - 3 within the vector.
    ASSERT_GE(changed.size(), 3u);
    EXPECT_EQ(std::vector<int>(changed.end() - 3, changed.end()), (std::vector<int>{1, 1, 0}));
}

TEST_F(EntryPoints, WithTheHostAbsentRequestedOutputsAreSilentAndNothingIsLoggedPerBlock)
{
    openDevice(48000, 256);
    MixerBlock block(256);
    driveAndIdle(block);
    // These blocks let messages that belong to start-up reach the log before its lines are
    // counted.
    for (int i = 0; i < 10; ++i)
        driveAndIdle(block);
    const std::string before = deviceLogText();
    const size_t lines = static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    for (int i = 0; i < 200; ++i)
        driveAndIdle(block);
    const std::string text = deviceLogText();
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), lines);
    EXPECT_EQ(block.audio[0][0], 0.0f);
    EXPECT_EQ(block.audio[1][255], 0.0f);
    EXPECT_EQ(rw.isLaunched(), 0);
    EXPECT_EQ(rw.launch(), 200) << "no program folder in the settings";
}

TEST_F(EntryPoints, ARestartedHostIsFoundAgain)
{
    onBlock = [](LinkDataBlock& block)
    { std::fill_n(hostlink::linkAudioChannel(block, 0, block.buffSizeClient), block.buffSizeClient, 0.25f); };
    startHost();
    openDevice(48000, 256);
    MixerBlock block(256);
    ASSERT_TRUE(driveUntilServed(block, 3));
    EXPECT_EQ(block.audio[0][0], 0.25f);
    EXPECT_EQ(rw.isLaunched(), 1) << "a round trip marks the host launched";

    // Does not wait, because the server ends on its next request and requests come from drives on
    // this very thread. The loop below supplies them.
    stopHost(false);
    // The server ends after the request it is waiting for.
    ASSERT_TRUE(waitUntil(
        [&]
        {
            driveAndIdle(block);
            return hostEnded.load();
        },
        std::chrono::seconds(10)));
    // prepare() leaves the audio buffers alone, so the 0.25 from before would still be there if
    // the device did not write silence.
    for (int i = 0; i < 5; ++i)
        driveAndIdle(block);
    EXPECT_EQ(block.audio[0][0], 0.0f);

    // Reset before the new server starts; left true, it would make the wait in the fixture's final
    // stopHost() return at once.
    hostEnded = false;
    startHost();
    ASSERT_TRUE(driveUntilServed(block, 3));
    // hostBlocks is raised before onBlock fills the channel, so one more block is driven before
    // the audio is read.
    driveAndIdle(block);
    EXPECT_EQ(block.audio[0][0], 0.25f);
}

TEST_F(EntryPoints, ALateReplyIsNoRoundTripAndTheLinkRecovers)
{
    std::atomic<bool> stall{false};
    onBlock = [&](LinkDataBlock& block)
    {
        // exchange makes the stall happen for one request: the first to see true also clears it.
        if (stall.exchange(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::fill_n(hostlink::linkAudioChannel(block, 0, block.buffSizeClient), block.buffSizeClient, 0.25f);
    };
    startHost();
    openDevice(48000, 256);
    MixerBlock block(256);
    ASSERT_TRUE(driveUntilServed(block, 2));
    stall = true;
    const auto start = std::chrono::steady_clock::now();
    driveAndIdle(block);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The host sleeps for 1500 ms, so a drive that waited for the reply could not finish below
    // 1400.
    EXPECT_LT(waited, std::chrono::milliseconds(1400)) << "the reply wait is bounded";
    EXPECT_EQ(block.audio[0][0], 0.0f);
    // While the late reply is outstanding, blocks are silent at once.
    driveAndIdle(block);
    EXPECT_EQ(block.audio[0][0], 0.0f);
    EXPECT_TRUE(waitUntil(
        [&]
        {
            driveAndIdle(block);
            return block.audio[0][0] == 0.25f;
        },
        std::chrono::seconds(10)));
}

TEST_F(EntryPoints, EventsToTheMixerStopAtItsArrayAndTheSurplusIsCounted)
{
    onBlock = [](LinkDataBlock& block)
    {
        block.midiStreamOutNumEvents = 100000; // more than the area holds
        // Fills the whole event area with valid events, so each entry the device may read is well
        // formed; i % 256 keeps the frames inside the block.
        for (int i = 0; i < hostlink::kLinkMaxEvents; ++i)
            block.midiStreamOut[i] = LinkMIDIEvent{0x90, 60, 1, 0, i % 256, 0};
    };
    startHost();
    openDevice(48000, 256);
    // Room for 10 output events, far fewer than the host offers. Going past eventCapacity would
    // write beyond the end of outputEvents.
    MixerBlock block(256, 2, 10);
    ASSERT_TRUE(driveUntilServed(block, 2));
    block.prepare();
    rw.drive(&block.input, &block.output);
    EXPECT_EQ(block.output.eventCount, 10);
    rw.idle();
    EXPECT_NE(deviceLogText().find("events to the mixer dropped"), std::string::npos);
}

TEST_F(EntryPoints, ReplacingTheDeviceNeverOverlapsADrive)
{
    onBlock = [](LinkDataBlock& block)
    { std::fill_n(hostlink::linkAudioChannel(block, 0, block.buffSizeClient), block.buffSizeClient, 0.25f); };
    startHost();
    openDevice(48000, 256);
    MixerBlock first(256);
    ASSERT_TRUE(driveUntilServed(first, 1));
    std::atomic<bool> done{false};
    // Nothing between here and join() may leave the test early, as an ASSERT would: destroying a
    // thread that can still be joined ends the process.
    std::thread audio(
        [&]
        {
            MixerBlock block(256);
            while (!done)
            {
                block.prepare();
                rw.drive(&block.input, &block.output);
            }
        });
    for (int i = 0; i < 20; ++i)
    {
        // Starts at 44100 after an open at 48000 and then alternates, so each call brings a rate
        // that differs from the one before.
        AudioInfoRecord change{sizeof(AudioInfoRecord), i % 2 ? 48000 : 44100, 256};
        rw.setAudioInfo(&change);
        rw.idle();
    }
    // Set before join(), which would otherwise wait forever. The thread must be gone before the
    // fixture closes and unloads the module it calls into.
    done = true;
    audio.join();
    EXPECT_NE(deviceLogText().find("Set Audio Info and device was started!!"), std::string::npos);
}

} // namespace
} // namespace zentor::rewire::test
