// A Channel Filter between real MIDI ports, through a JACK server of the
// test's own (dummy driver, 48000 Hz, 256 frames): jack_midiseq into a MIDI
// input module, the filter with "Channel 2" off, a MIDI output module, and
// jack_midi_dump, which must print every event the input module delivered
// except channel 2's, byte for byte and in order. A late cycle of the server
// loses what passed between clients in it, so a stretch with one is played
// again (up to three stretches). Without jackd, jack_midiseq or
// jack_midi_dump the test skips.

#include "audio/DummyJackServer.h"
#include "devices/MIDIDevice.h"
#include "engine/DeviceManager.h"
#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/filter/MIDIFilterSwitchTables.h"
#include "platform/midi/MIDIBackend.h"
#include "support/ChildProgram.h"
#include "support/JackMIDIClient.h"
#include "support/JackMIDIInstance.h"
#include "support/TestModules.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// The messages of a jack_midi_dump listing ("<time>: 90 3c 40"), in order.
std::vector<std::vector<int>> dumpedMessages(const std::string& path)
{
    std::vector<std::vector<int>> messages;
    std::ifstream lines(path);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        std::istringstream bytes(line.substr(colon + 2));
        std::vector<int> message;
        for (int byte = 0; bytes >> std::hex >> byte;)
            message.push_back(byte);
        if (!message.empty())
            messages.push_back(message);
    }
    return messages;
}

class MIDIFilterJack : public JackMIDIInstanceTest
{
protected:
    ~MIDIFilterJack() override
    {
        if (inputPort >= 0)
            devices().setMIDIDeviceModule(inputPort, nullptr);
        modules.clear();
    }

    // The id of the first port whose name holds the text, waiting up to 20 s.
    int waitForPort(const std::string& text, int isInput)
    {
        int id = -1;
        waitUntil(
            [&]
            {
                MIDIDriver::idle();
                instance->OnIdle(100.0);
                std::vector<int> ids;
                MIDIDriver::listDeviceIds(ids);
                for (int known : ids)
                {
                    bool listed = false;
                    std::vector<MIDIDeviceRecord*> records;
                    devices().listMIDIDevices(records);
                    for (MIDIDeviceRecord* record : records)
                        listed = listed || record->deviceIndex == known;
                    if (!listed)
                        devices().midiDeviceAdded(known);
                }
                std::vector<MIDIDeviceRecord*> records;
                devices().listMIDIDevices(records);
                for (MIDIDeviceRecord* record : records)
                    if (record->uniqueName.find(text) != std::string::npos && record->isInput == isInput)
                        id = record->deviceIndex;
                return id >= 0;
            },
            std::chrono::seconds(20));
        return id;
    }

    Trunel& add(std::unique_ptr<Trunel> module)
    {
        EXPECT_TRUE(module->init(&context, &dsp));
        module->start();
        modules.push_back(std::move(module));
        return *modules.back();
    }

    std::vector<std::unique_ptr<Trunel>> modules;
    int inputPort = -1;
};

TEST_F(MIDIFilterJack, EveryEventButChannelTwosReachesTheDumpByteForByte)
{
    for (const char* program : {"jackd", "jack_midiseq", "jack_midi_dump"})
        if (!hasProgram(program))
            GTEST_SKIP() << program << " is not installed";
    ASSERT_TRUE(jack.running) << jack.startLog;
    // Late cycles of any client, counted by a client of the test's own.
    JackMIDIClient watcher(jack.name, "xrun-watch", false);
    ASSERT_TRUE(watcher.start());
    const std::string stem = "/tmp/trunel_mfilt_" + std::to_string(getpid());
    // One note every 2400 frames (C4 for 1200), and the dump line by line.
    const pid_t sequencer = startProgram(
        {"jack_midiseq", "seqtest", "2400", "0", "60", "1200", "1200", "64", "600"}, stem + ".seq");
    const pid_t dump = startProgram({"stdbuf", "-oL", "jack_midi_dump"}, stem + ".dump");
    inputPort = waitForPort("seqtest", 1);
    const int outputPort = waitForPort("midi-monitor", 0);
    ASSERT_GE(inputPort, 0);
    ASSERT_GE(outputPort, 0);

    auto& input = dynamic_cast<MIDIDevice&>(
        add(std::make_unique<MIDIDevice>("MidiInput_0", uint32_t(inputPort), 1, 0, 0)));
    devices().setMIDIDeviceModule(inputPort, &input);
    devices().acquireMIDIDevice(instance.get(), inputPort);
    auto filterModule = std::make_unique<MIDIChannelFilter>();
    filterModule->setTypeId("com.zentor.MidiChannelFilter");
    Trunel& filter = add(std::move(filterModule));
    Parameter* secondChannel = filter.getParameter(1);
    filter.setParameterBool(secondChannel, false);
    filter.fireParameterUpdate(secondChannel, true);
    auto& output = dynamic_cast<MIDIDevice&>(
        add(std::make_unique<MIDIDevice>("MidiOutput_0", uint32_t(outputPort), 0, 1, 1)));
    ASSERT_NE(output.getDriver(), nullptr);
    linkModules(input, 0, filter, 0);
    linkModules(filter, 0, output, 0);

    // Four seconds of blocks at about the server's pace; what the dump
    // printed before the stretch is left out of the comparison.
    std::vector<std::vector<int>> delivered, expected, dumped;
    CycleStamp stamp = 0;
    int lateStretches = 0;
    for (int stretch = 0; stretch < 3; ++stretch)
    {
        const size_t dumpedBefore = dumpedMessages(stem + ".dump").size();
        const int xrunsBefore = watcher.xrunCount();
        delivered.clear();
        const auto begin = std::chrono::steady_clock::now();
        for (int block = 0; block < 48000 * 4 / 256; ++block, stamp += 256)
        {
            input.tick(stamp, true);
            for (const MIDIEvent& event : input.getMIDIOut(0))
                delivered.push_back({event.status, event.data1 & 0x7F, event.data2 & 0x7F});
            output.tick(stamp, false);
            output.getDriver()->run();
            std::this_thread::sleep_until(
                begin + std::chrono::microseconds(int64_t(block + 1) * 256 * 1000000 / 48000));
        }
        expected.clear();
        for (const std::vector<int>& message : delivered)
            if ((message[0] & 0x0F) != 1)
                expected.push_back(message);
        // The dump may lag behind on a loaded machine.
        waitUntil([&] { return dumpedMessages(stem + ".dump").size() >= dumpedBefore + expected.size(); },
                  std::chrono::seconds(10));
        const std::vector<std::vector<int>> all = dumpedMessages(stem + ".dump");
        dumped.assign(all.begin() + long(std::min(dumpedBefore, all.size())), all.end());
        if (dumped == expected || watcher.xrunCount() == xrunsBefore)
            break;
        ++lateStretches;
    }
    stopProgram(sequencer);
    stopProgram(dump);
    unlink((stem + ".seq").c_str());
    unlink((stem + ".dump").c_str());
    ASSERT_GE(delivered.size(), 8u) << "the sequencer's notes reached the input module";
    EXPECT_EQ(dumped, expected) << delivered.size() << " delivered, " << expected.size() << " expected, "
                                << dumped.size() << " dumped, " << lateStretches
                                << " earlier stretches with a late cycle";
}

} // namespace
} // namespace zentor::test
