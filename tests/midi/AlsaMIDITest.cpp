// MIDI through the ALSA sequencer, where the machine has one: a second
// sequencer client made by the test comes and goes and its notes reach an
// input module; aseqdump hears an output module. Without a sequencer the
// backend lists no port and the driver says so in one line.

#include "devices/MIDIDevice.h"
#include "engine/DeviceManager.h"
#include "engine/InstanceFixture.h"
#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"
#include "platform/midi/MIDIBackend.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"
#include "support/TempSettings.h"
#include "support/WaitFor.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// A device node that exists but that this user may not both read and write counts as no sequencer:
// the test without one then runs and the others skip.
bool hasSequencer()
{
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

TEST(AlsaMIDIWithout, NoSequencerNorJackServerListsNoPortAndLogsOneLine)
{
    if (hasSequencer())
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    TempSettings settings;
    LogCapture log;
    // With the backend dropped, the driver has to choose one anew during the calls below, so the
    // choice and its log line fall inside this test's LogCapture.
    MIDIDriver::setBackend(nullptr);
    std::vector<int> ids;
    MIDIDriver::listDeviceIds(ids);
    MIDIDriver::refreshDevices();
    EXPECT_TRUE(ids.empty());
    ASSERT_NE(MIDIDriver::getBackend(), nullptr);
    EXPECT_EQ(MIDIDriver::getBackend()->interfaceName(), "ALSA");
    // Two passes over the ports, listDeviceIds and refreshDevices, must still give a single line.
    EXPECT_EQ(log.count("No ALSA sequencer and no JACK server: no MIDI ports"), 1u);
    MIDIDriver::setBackend(nullptr);
}

// A sequencer client of the test with one readable port "keys".
class TestClient
{
public:
    // If the open fails, seq is null again, the value that the test asserts on and the destructor
    // checks, and port stays -1.
    TestClient()
    {
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0)
        {
            seq = nullptr;
            return;
        }
        snd_seq_set_client_name(seq, "trunel_alsa_test");
        port = snd_seq_create_simple_port(seq, "keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    }
    ~TestClient()
    {
        if (seq)
            snd_seq_close(seq);
    }
    // The event goes to the clients subscribed to the port at that moment. Direct output passes by
    // the library's output buffer, so no drain call is needed. A note sent before the driver has
    // subscribed is lost, which is why the test sends one on each pass of its wait.
    void noteOn(uint8_t note)
    {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        snd_seq_ev_set_noteon(&event, 0, note, 100);
        snd_seq_ev_set_source(&event, port);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output_direct(seq, &event);
    }
    snd_seq_t* seq = nullptr;
    int port = -1;
};

class AlsaMIDI : public InstanceTest
{
protected:
    // Without a sequencer this returns before it sets a backend or makes an instance. The test
    // body then skips, but the destructor still runs, so its steps must also work on a fixture
    // that was never set up.
    AlsaMIDI() : dsp(48000, 256, 512, 2, 0, false), context(&dsp)
    {
        if (!hasSequencer())
            return;
        MIDIDriver::setBackend(platform::makeMIDIBackend("alsa"));
        installMIDIDriver();
        make(48000, 256);
        std::vector<int> ids;
        MIDIDriver::listDeviceIds(ids);
        for (int id : ids)
            devices().midiDeviceAdded(id);
    }
    ~AlsaMIDI() override
    {
        // Modules go first, while the instance, the device manager and the driver they worked with
        // still exist.
        modules.clear();
        std::vector<MIDIDeviceRecord*> records;
        devices().listMIDIDevices(records);
        // The ids are copied out before the first removal, so no record is read once removals have
        // begun.
        std::vector<int> ids;
        for (MIDIDeviceRecord* record : records)
            ids.push_back(record->deviceIndex);
        for (int id : ids)
            devices().midiDeviceRemoved(id);
        instance.reset();
        devices().setMIDIDriver(nullptr);
        MIDIDriver::setBackend(nullptr);
    }

    int portId(const std::string& name, int isInput)
    {
        std::vector<MIDIDeviceRecord*> records;
        devices().listMIDIDevices(records);
        for (MIDIDeviceRecord* record : records)
            if (record->uniqueName == name && record->isInput == isInput)
                return record->deviceIndex;
        return -1;
    }

    // Returns the last id looked up: 0 or more if the port is there, -1 if not. A wait that runs
    // out is not reported apart, so the caller has to check the id against what it waited for.
    int waitForPort(const std::string& name, int isInput, bool present)
    {
        int id = -1;
        waitUntil(
            [&]
            {
                MIDIDriver::idle();
                instance->OnIdle(100.0);
                id = portId(name, isInput);
                return (id >= 0) == present;
            },
            std::chrono::seconds(20));
        return id;
    }

    MIDIDevice& add(std::unique_ptr<MIDIDevice> module)
    {
        EXPECT_TRUE(module->init(&context, &dsp));
        module->start();
        modules.push_back(std::move(module));
        return *modules.back();
    }

    // Members are destroyed in reverse order, so dsp and context outlive the modules, which were
    // given pointers to both in add().
    DSPInfo dsp;
    RecordingContext context;
    std::vector<std::unique_ptr<MIDIDevice>> modules;
};

TEST_F(AlsaMIDI, ASecondClientComesPlaysAndGoes)
{
    if (!hasSequencer())
        GTEST_SKIP() << "no ALSA sequencer on this machine";
    auto client = std::make_unique<TestClient>();
    ASSERT_NE(client->seq, nullptr);
    const int id = waitForPort("trunel_alsa_test:keys", 1, true);
    ASSERT_GE(id, 0);
    EXPECT_EQ(MIDIDriver::findDevice(id)->interfaceName, "ALSA");
    MIDIDevice& input = add(std::make_unique<MIDIDevice>("MidiInput_0", uint32_t(id), 1, 0, 0));
    devices().setMIDIDeviceModule(id, &input);
    devices().acquireMIDIDevice(instance.get(), id);
    bool heard = false;
    waitUntil(
        [&]
        {
            client->noteOn(60);
            input.tick(0, true);
            for (const MIDIEvent& event : input.getMIDIOut(0))
                heard = heard || (event.status == 0x90 && event.data1 == 60 && event.data2 == 100);
            return heard;
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(heard);

    client.reset();
    EXPECT_EQ(waitForPort("trunel_alsa_test:keys", 1, false), -1);
    EXPECT_FALSE(input.isActive());
}

TEST_F(AlsaMIDI, AseqdumpHearsAnOutputModule)
{
    if (!hasSequencer())
        GTEST_SKIP() << "no ALSA sequencer on this machine";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t dump = fork();
    if (dump == 0)
    {
        // This setting survives the exec, so the child is killed if the test process ends before
        // it reaches the kill below.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        // Writing into a pipe, aseqdump would hold its lines back until a block is full; -oL makes
        // each line leave as it ends. stdbuf replaces itself with aseqdump, so the pid from fork
        // stays the right one to signal.
        execlp("stdbuf", "stdbuf", "-oL", "aseqdump", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    // An empty pipe must not block the read below, or the wait could never reach its time limit.
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    const int id = waitForPort("aseqdump:aseqdump", 0, true);
    ASSERT_GE(id, 0);
    MIDIDevice& output = add(std::make_unique<MIDIDevice>("MidiOutput_0", uint32_t(id), 0, 1, 1));
    ASSERT_NE(output.getDriver(), nullptr);
    // The id holds channel and controller: 135 = 1 * 128 + 7, controller 7 on channel 1 counted
    // from 0. The value 1.0 arrives as 127, hence the text "1, controller 7, value 127".
    Parameter* volume = output.getParameter(135);
    output.setParameterDouble(volume, 1.0);
    output.fireParameterUpdate(volume, true);
    output.tick(0, false);
    output.getDriver()->run();

    std::string heard;
    waitUntil(
        [&]
        {
            char buffer[512];
            const ssize_t n = read(pipeEnds[0], buffer, sizeof(buffer));
            // The text is gathered over all reads, since a line may be split between two of them.
            if (n > 0)
                heard.append(buffer, size_t(n));
            return heard.find("controller 7, value 127") != std::string::npos;
        },
        std::chrono::seconds(10));
    kill(dump, SIGTERM);
    waitpid(dump, nullptr, 0);
    close(pipeEnds[0]);
    EXPECT_NE(heard.find("Control change"), std::string::npos) << heard;
    EXPECT_NE(heard.find("1, controller 7, value 127"), std::string::npos) << heard;
}

} // namespace
} // namespace zentor::test
