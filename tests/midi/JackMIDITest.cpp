// MIDI through a JACK server of the test's own (dummy driver, 48000 Hz,
// 256 frames): a sequencer client started after enumeration appears as an
// input port, its notes reach an input module, stopping it removes the port
// and deactivates the module, restarting it asks for the module's
// replacement; an output module's messages reach a client of the test.

#include "audio/DummyJackServer.h"
#include "devices/MIDIDevice.h"
#include "engine/DeviceManager.h"
#include "engine_records/DSPInfo.h"
#include "factory/MIDIDeviceFactory.h"
#include "model/parameters/Parameter.h"
#include "platform/midi/MIDIBackend.h"
#include "support/ChildProgram.h"
#include "support/JackMIDIClient.h"
#include "support/JackMIDIInstance.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <jack/midiport.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// "jack_midiseq seqtest": one note every 2400 frames on its port "out".
pid_t startSequencer()
{
    // The note, key 60, starts at frame 0 of each loop and lasts 1200 frames. At 48000 Hz that is
    // 25 ms of sound in every 50 ms, so a listener that misses one note soon gets the next.
    return startProgram({"jack_midiseq", "seqtest", "2400", "0", "60", "1200"}, "");
}

// A client with one MIDI input port "in" that keeps the bytes it receives.
class JackMIDIRecorder
{
public:
    // JackServerName makes the name in the last argument count, and JackNoStartServer makes the
    // open fail instead of starting a server. active turns true only when the open, the port and
    // the activation all worked, so a test checks it before it relies on the client.
    explicit JackMIDIRecorder(const std::string& server)
    {
        jack_status_t status{};
        client = jack_client_open("midirec", jack_options_t(JackNoStartServer | JackServerName), &status,
                                  server.c_str());
        if (!client)
            return;
        port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        // Room is reserved before activation because the process callback runs in JACK's real-time
        // thread, where an allocation could make it late. The callback stops storing at capacity,
        // so the vectors never grow there.
        bytes.reserve(4096);
        frames.reserve(4096);
        jack_set_process_callback(client, &JackMIDIRecorder::process, this);
        active = port && jack_activate(client) == 0;
    }
    ~JackMIDIRecorder()
    {
        if (client)
        {
            // Once jack_deactivate has returned, the callback no longer runs, and the members it
            // uses can be destroyed.
            jack_deactivate(client);
            jack_client_close(client);
        }
    }
    // The callback keeps the same lock over its whole loop, so the copy holds complete periods and
    // never part of an event that is still being written.
    std::vector<uint8_t> received()
    {
        std::lock_guard<std::mutex> hold(lock);
        return bytes;
    }
    // Each event's frame in its period.
    std::vector<uint32_t> receivedFrames()
    {
        std::lock_guard<std::mutex> hold(lock);
        return frames;
    }
    bool active = false;

private:
    // Bytes are stored end to end without marks between events, while frames get one entry per
    // event. A test that sends three-byte messages finds the key of message i at byte 3 * i + 1.
    static int process(jack_nframes_t frames, void* data)
    {
        auto* self = static_cast<JackMIDIRecorder*>(data);
        void* buffer = jack_port_get_buffer(self->port, frames);
        std::lock_guard<std::mutex> hold(self->lock);
        for (uint32_t i = 0; i < jack_midi_get_event_count(buffer); ++i)
        {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0)
                continue;
            if (self->frames.size() < self->frames.capacity())
                self->frames.push_back(event.time);
            for (size_t b = 0; b < event.size && self->bytes.size() < self->bytes.capacity(); ++b)
                self->bytes.push_back(event.buffer[b]);
        }
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::mutex lock;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> frames;
};

// A client with one MIDI output port "out" that, once armed, writes two
// notes into one period: at frame 0 and at the given frame.
class JackMIDIPair
{
public:
    // With periods of 256 frames, second has to lie between 1 and 255. JACK wants events in rising
    // frame order, and a reserve outside the period gives null, in which case that note is left
    // out without notice.
    JackMIDIPair(const std::string& server, jack_nframes_t second) : second(second)
    {
        jack_status_t status{};
        client = jack_client_open("midipair", jack_options_t(JackNoStartServer | JackServerName), &status,
                                  server.c_str());
        if (!client)
            return;
        port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client, &JackMIDIPair::process, this);
        active = port && jack_activate(client) == 0;
    }
    ~JackMIDIPair()
    {
        if (client)
        {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }
    std::atomic<bool> armed{false};
    bool active = false;

private:
    static int process(jack_nframes_t frames, void* data)
    {
        auto* self = static_cast<JackMIDIPair*>(data);
        void* buffer = jack_port_get_buffer(self->port, frames);
        // JACK does not empty an output port's buffer between periods, so without this call stale
        // events could be sent again.
        jack_midi_clear_buffer(buffer);
        // exchange reads and clears the flag in one step, so each arming gives one pair although
        // the callback runs in every period.
        if (self->armed.exchange(false))
            for (const jack_nframes_t at : {jack_nframes_t(0), self->second})
                if (jack_midi_data_t* out = jack_midi_event_reserve(buffer, at, 3))
                {
                    out[0] = 0x90;
                    // The key tells the receiver which note it got: 60 for frame 0, 64 for the
                    // later one.
                    out[1] = at == 0 ? 60 : 64;
                    out[2] = 100;
                }
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    const jack_nframes_t second;
};

// A client with one MIDI output port "out" that, once armed, runs the
// action in its process callback and keeps the server's first frame of that
// period. A port of another client connected from "out" is served after it
// in each period.
class JackMIDIMaker
{
public:
    explicit JackMIDIMaker(const std::string& server)
    {
        jack_status_t status{};
        client = jack_client_open("midimaker", jack_options_t(JackNoStartServer | JackServerName), &status,
                                  server.c_str());
        if (!client)
            return;
        port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client, &JackMIDIMaker::process, this);
        active = port && jack_activate(client) == 0;
    }
    ~JackMIDIMaker()
    {
        if (client)
        {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }
    // Set before arming.
    std::function<void()> action;
    // armed also hands action over to the callback thread: the store that follows the assignment
    // makes it visible to the exchange that reads the flag. done works the other way for
    // periodStart.
    std::atomic<bool> armed{false};
    std::atomic<bool> done{false};
    std::atomic<jack_nframes_t> periodStart{0};
    bool active = false;

private:
    static int process(jack_nframes_t frames, void* data)
    {
        auto* self = static_cast<JackMIDIMaker*>(data);
        jack_midi_clear_buffer(jack_port_get_buffer(self->port, frames));
        if (self->armed.exchange(false))
        {
            // Inside the callback this is the frame time at which the current period began. It is
            // the base from which the test works out when each message is due.
            self->periodStart.store(jack_last_frame_time(self->client));
            self->action();
            // Stored last, so whoever sees done as true also sees periodStart and everything the
            // action wrote.
            self->done.store(true);
        }
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
};

class JackMIDI : public JackMIDIInstanceTest
{
protected:
    // If the server did not start, no port is announced and factory stays null; each test asserts
    // jack.running before it goes on.
    JackMIDI()
    {
        if (!jack.running)
            return;
        std::vector<int> ids;
        MIDIDriver::listDeviceIds(ids);
        for (int id : ids)
            devices().midiDeviceAdded(id);
        factory = std::make_unique<MIDIDeviceFactory>();
    }
    ~JackMIDI() override
    {
        modules.clear();
        // The ports go before the factory, as the program removes them.
        removeListedMIDIDevices();
        factory.reset();
    }

    // One pass of what the program's loop would do. No such loop runs here, so the waits for ports
    // call this again and again.
    void idle()
    {
        MIDIDriver::idle();
        instance->OnIdle(100.0);
    }

    // The id of the port of that name in the device manager, or -1.
    int portId(const std::string& name, int isInput)
    {
        std::vector<MIDIDeviceRecord*> records;
        devices().listMIDIDevices(records);
        for (MIDIDeviceRecord* record : records)
            if (record->uniqueName == name && record->isInput == isInput)
                return record->deviceIndex;
        return -1;
    }

    // The result is the last id looked up. A caller waiting for a port checks for 0 or more, one
    // waiting for its removal checks for -1, and a wait that ran out shows as the opposite value.
    int waitForPort(const std::string& name, int isInput, bool present)
    {
        int id = -1;
        waitUntil(
            [&]
            {
                idle();
                id = portId(name, isInput);
                return (id >= 0) == present;
            },
            std::chrono::seconds(20));
        return id;
    }

    // A failed init is reported, yet the module is still started and kept, so the caller gets a
    // valid reference in any case. The vector holds pointers, so a reference such as input stays
    // good when a later call adds another module.
    MIDIDevice& add(std::unique_ptr<MIDIDevice> module)
    {
        EXPECT_TRUE(module->init(&context, &dsp));
        module->start();
        modules.push_back(std::move(module));
        return *modules.back();
    }

    std::unique_ptr<MIDIDeviceFactory> factory;
    std::vector<std::unique_ptr<MIDIDevice>> modules;
};

TEST_F(JackMIDI, ASequencerThatComesAndGoesIsListedPlaysAndIsReplacedByName)
{
    ASSERT_TRUE(jack.running) << jack.startLog;
    // The port has to be absent at first, or its later appearance would prove nothing about ports
    // that come after enumeration.
    ASSERT_EQ(portId("seqtest:out", 1), -1);
    pid_t sequencer = startSequencer();
    const int id = waitForPort("seqtest:out", 1, true);
    ASSERT_GE(id, 0);
    EXPECT_EQ(MIDIDriver::findDevice(id)->interfaceName, "JACK");
    std::vector<TrunelDescription> listed;
    factory->getDescriptions(listed);
    std::string identifier;
    // The entry is found by its menu path, whose levels are separated by tabs, and its identifier
    // is then used to make the module, as a choice from the menu would give it.
    for (const TrunelDescription& entry : listed)
        if (entry.menuPath == "MIDI Devices\tInput\tseqtest:out")
            identifier = entry.identifier;
    ASSERT_FALSE(identifier.empty());

    MIDIDevice& input = add(std::make_unique<MIDIDevice>(identifier, uint32_t(id), 1, 0, 0));
    devices().setMIDIDeviceModule(id, &input);
    devices().acquireMIDIDevice(instance.get(), id);
    bool noteOn = false;
    waitUntil(
        [&]
        {
            input.tick(0, true);
            for (const MIDIEvent& event : input.getMIDIOut(0))
                noteOn = noteOn || (event.status == 0x90 && event.data1 == 60);
            return noteOn;
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(noteOn);

    stopProgram(sequencer);
    EXPECT_EQ(waitForPort("seqtest:out", 1, false), -1);
    EXPECT_FALSE(input.isActive());
    // Events so far are thrown away, so a replacement found below can only have been asked for
    // after the port had gone.
    context.takeEvents();

    sequencer = startSequencer();
    const int again = waitForPort("seqtest:out", 1, true);
    // The returning port gets a new, higher id, so the id held by the first module no longer names
    // it. The name is what links the two.
    EXPECT_GT(again, id);
    bool replaced = false;
    waitUntil(
        [&]
        {
            // Each takeEvents gives just the events since the last one, so replaced has to keep
            // its value from pass to pass.
            for (const InstanceEvent& event : context.takeEvents())
                replaced = replaced || (event.kind == InstanceEventReplaceTrunel &&
                                        event.getTrunelId() == input.getUID());
            return replaced;
        },
        std::chrono::seconds(5));
    EXPECT_TRUE(replaced);

    // A module the user renamed is left in place when its port returns.
    MIDIDevice& renamed = add(std::make_unique<MIDIDevice>(identifier, uint32_t(again), 1, 0, 0));
    devices().setMIDIDeviceModule(again, &renamed);
    devices().acquireMIDIDevice(instance.get(), again);
    // The new name is the difference under test: the first module kept the name it was made with
    // and was to be replaced.
    renamed.applyName("My keys");
    stopProgram(sequencer);
    EXPECT_EQ(waitForPort("seqtest:out", 1, false), -1);
    EXPECT_FALSE(renamed.isActive());
    sequencer = startSequencer();
    EXPECT_GE(waitForPort("seqtest:out", 1, true), 0);
    // The UID is compared as well, because input is still among the modules and an event for it
    // would say nothing about renamed.
    for (const InstanceEvent& event : context.takeEvents())
        EXPECT_FALSE(event.kind == InstanceEventReplaceTrunel && event.getTrunelId() == renamed.getUID());
    stopProgram(sequencer);
}

TEST_F(JackMIDI, AnOutputModuleReachesAClientByteForByte)
{
    ASSERT_TRUE(jack.running) << jack.startLog;
    JackMIDIRecorder recorder(jack.name);
    ASSERT_TRUE(recorder.active);
    const int id = waitForPort("midirec:in", 0, true);
    ASSERT_GE(id, 0);
    MIDIDevice& output = add(std::make_unique<MIDIDevice>("MidiOutput_0", uint32_t(id), 0, 1, 1));
    ASSERT_NE(output.getDriver(), nullptr);
    // An id is channel * 128 + controller, so 135 is controller 7 on channel 1 and 0 is controller
    // 0 on channel 0.
    const std::vector<std::pair<int32_t, double>> changes = {{135, 1.0}, {0, 0.5}};
    for (const auto& [controller, value] : changes)
    {
        Parameter* parameter = output.getParameter(controller);
        output.setParameterDouble(parameter, value);
        output.fireParameterUpdate(parameter, true);
    }
    output.tick(0, false);
    output.getDriver()->run();
    // The change to id 0 leaves first although it was made second. Its 0.5 arrives as 0x40 (64),
    // and the 1.0 for id 135 as 0x7F (127).
    const std::vector<uint8_t> expected = {0xB0, 0x00, 0x40, 0xB1, 0x07, 0x7F};
    waitUntil([&] { return recorder.received().size() >= expected.size(); }, std::chrono::seconds(10));
    EXPECT_EQ(recorder.received(), expected);
}

TEST_F(JackMIDI, ABlocksMessagesLeaveAtTheirFramesInOnePeriod)
{
    ASSERT_TRUE(jack.running) << jack.startLog;
    JackMIDIRecorder recorder(jack.name);
    ASSERT_TRUE(recorder.active);
    const int id = waitForPort("midirec:in", 0, true);
    ASSERT_GE(id, 0);
    MIDIDriver driver(id);
    driver.start();
    // A chord at the block's start, notes inside it and one at its last frame.
    const std::vector<uint32_t> frames = {0, 0, 17, 100, 255};
    // The whole block is queued between lockOutput and flushOutput before run hands it on. Keys
    // count up from 60, so the byte check below also shows the order of the two messages that
    // share frame 0.
    driver.lockOutput();
    for (size_t i = 0; i < frames.size(); ++i)
        driver.queueShortMessage(0x90, uint8_t(60 + i), 100, frames[i]);
    driver.flushOutput();
    driver.run();
    waitUntil([&] { return recorder.receivedFrames().size() >= frames.size(); }, std::chrono::seconds(10));
    // These are positions within a period, so a block that began one frame late would show up as
    // 1, 1, 18, 101, 0 instead.
    EXPECT_EQ(recorder.receivedFrames(), frames);
    const std::vector<uint8_t> bytes = recorder.received();
    // An assertion, since the loop below reads up to bytes[13] and needs all 15 bytes to be there.
    ASSERT_EQ(bytes.size(), 3 * frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(bytes[3 * i + 1], 60 + i);
    driver.stop();
}

// A block made in a period before the MIDI client's turn in it (here by a
// client the MIDI client is served after) leaves as one made after its turn
// does: in the next period, at its frames.
TEST_F(JackMIDI, ABlockLeavesInThePeriodAfterTheOneItWasMadeInWhicheverClientRunsFirst)
{
    ASSERT_TRUE(jack.running) << jack.startLog;
    JackMIDIClient recorder(jack.name, "midirec", false);
    ASSERT_TRUE(recorder.start());
    JackMIDIMaker maker(jack.name);
    ASSERT_TRUE(maker.active);
    const int outputId = waitForPort("midirec:in", 0, true);
    const int inputId = waitForPort("midimaker:out", 1, true);
    ASSERT_GE(outputId, 0);
    ASSERT_GE(inputId, 0);
    // The maker's port into the MIDI client: the maker runs first.
    MIDIDriver input(inputId);
    input.start();
    MIDIDriver driver(outputId);
    driver.start();
    const std::vector<uint32_t> frames = {0, 17, 255};
    // Runs in the maker's process callback, within a period. It captures driver and frames by
    // reference, so both have to exist until done is set.
    maker.action = [&]
    {
        driver.lockOutput();
        for (size_t i = 0; i < frames.size(); ++i)
            driver.queueShortMessage(0x90, uint8_t(60 + i), 100, frames[i]);
        driver.flushOutput();
        driver.run();
    };
    // 100 ms is about 19 periods of 256 frames at 48000 Hz, which gives the new connections time
    // to take effect before the period that counts.
    usleep(100000);
    maker.armed.store(true);
    waitUntil([&] { return recorder.arrivals().size() >= frames.size(); }, std::chrono::seconds(10));
    ASSERT_TRUE(maker.done.load());
    const std::vector<JackMIDIClient::Arrival> arrivals = recorder.arrivals();
    ASSERT_EQ(arrivals.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_EQ(arrivals[i].bytes[1], 60 + i);
        // If the maker's period began at frame P, the messages are due at P + 256, P + 273 and P +
        // 511. A block sent in the period it was made in would arrive 256 frames earlier.
        EXPECT_EQ(arrivals[i].frame, uint64_t(maker.periodStart.load()) + 256 + frames[i]) << "message " << i;
    }
    driver.stop();
    input.stop();
}

TEST_F(JackMIDI, TwoNotesOfOnePeriodArriveAsFarApartAsTheirFrames)
{
    ASSERT_TRUE(jack.running) << jack.startLog;
    // 240 frames at 48000 Hz: 5 ms.
    JackMIDIPair pair(jack.name, 240);
    ASSERT_TRUE(pair.active);
    // The test works on a backend directly, without MIDIDriver, because it needs the millisecond
    // stamp that the input callback is given.
    std::unique_ptr<platform::MIDIBackend> backend = platform::makeMIDIBackend("jack");
    ASSERT_TRUE(backend->isAvailable());
    int index = -1;
    waitUntil(
        [&]
        {
            // The client may be missing from the first scan, so each pass scans again. The wait
            // ends with the pass that finds the port, so no other scan comes between finding the
            // index and opening it.
            backend->rescan();
            for (int i = 0; i < backend->inputCount(); ++i)
            {
                std::string name;
                if (backend->inputName(i, name) && name == "midipair:out")
                    index = i;
            }
            return index >= 0;
        },
        std::chrono::seconds(10));
    ASSERT_GE(index, 0);
    struct Heard
    {
        std::mutex lock;
        std::vector<std::pair<uint32_t, uint32_t>> messages;
    } heard;
    // The lambda captures nothing and so can serve as a plain function; the list and its lock
    // reach it through the user pointer.
    auto record = [](void* user, uint32_t message, uint32_t milliseconds)
    {
        auto* into = static_cast<Heard*>(user);
        std::lock_guard<std::mutex> hold(into->lock);
        into->messages.emplace_back(message, milliseconds);
    };
    std::unique_ptr<platform::MIDIBackendPort> input = backend->openInput(index, record, &heard);
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(input->start());
    usleep(100000);
    pair.armed.store(true);
    waitUntil(
        [&]
        {
            std::lock_guard<std::mutex> hold(heard.lock);
            return heard.messages.size() >= 2;
        },
        std::chrono::seconds(10));
    // The input is stopped before the lock is taken, so a callback cannot be left waiting for the
    // lock while stop waits for the callback.
    input->stop();
    std::lock_guard<std::mutex> hold(heard.lock);
    ASSERT_EQ(heard.messages.size(), 2u);
    // The shift binds tighter than the mask: 0x3C90 >> 8 & 0x7F is 0x3C, which is key 60.
    EXPECT_EQ(heard.messages[0].first >> 8 & 0x7F, 60u);
    EXPECT_EQ(heard.messages[1].first >> 8 & 0x7F, 64u);
    const uint32_t apart = heard.messages[1].second - heard.messages[0].second;
    // The stamps are whole milliseconds, so one either way is allowed for rounding. Notes stamped
    // with the start of their period would be 0 apart and fail.
    EXPECT_GE(apart, 4u);
    EXPECT_LE(apart, 6u);
}

TEST_F(JackMIDI, WithoutAnAlsaSequencerTheDefaultBackendIsJackMIDIAndTheSettingStillChooses)
{
    ASSERT_TRUE(jack.running) << jack.startLog;
    // setting is the text given to makeMIDIBackend and sequencer the answer the probe is made to
    // give. An available of false does not demand a missing backend: that row is compared with
    // what this machine really has.
    struct Case
    {
        const char* setting;
        bool sequencer;
        const char* interface;
        bool available;
    };
    // This machine's ALSA sequencer, where it has one, is only shown when asked.
    const Case cases[] = {
        {"auto", false, "JACK", true},
        {"", false, "JACK", true},
        {"jack", true, "JACK", true},
        {"alsa", false, "ALSA", false},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.setting);
        // The plus turns each lambda into a plain function pointer, a type both branches share.
        // The forced answer keeps the choice independent of the machine the test runs on.
        platform::setSequencerProbe(row.sequencer ? +[] { return true; } : +[] { return false; });
        const std::unique_ptr<platform::MIDIBackend> backend = platform::makeMIDIBackend(row.setting);
        EXPECT_EQ(backend->interfaceName(), row.interface);
        if (!row.available)
            EXPECT_EQ(backend->isAvailable(), access("/dev/snd/seq", R_OK | W_OK) == 0);
        else
            EXPECT_TRUE(backend->isAvailable());
    }
    // The probe is shared state and would go on deciding for later tests, so it is cleared here
    // and again at the end.
    platform::setSequencerProbe(nullptr);

    // The driver makes the default one and says which.
    LogCapture log;
    // An empty setting has to choose as "auto" does. Setting and probe are in place before the
    // backend is dropped, because the enumeration that follows makes the new one from them.
    Prefs::writeString("MIDI.backend", "");
    platform::setSequencerProbe(+[] { return false; });
    MIDIDriver::setBackend(nullptr);
    MIDIDriver::enumerateDevices();
    ASSERT_NE(MIDIDriver::getBackend(), nullptr);
    EXPECT_EQ(MIDIDriver::getBackend()->interfaceName(), "JACK");
    EXPECT_TRUE(log.contains("MIDI: JACK MIDI"));
    platform::setSequencerProbe(nullptr);
}

} // namespace
} // namespace zentor::test
