// MIDI clock through a JACK server of the test's own (dummy driver, 48000
// Hz, 256 frames) and the JACK MIDI backend: jack_midi_clock at 137 bpm on a
// rolling transport into MIDI clock to sync, and a 137 bpm transport through
// MIDI clock out into jack_midi_dump. Without jackd, jack_midi_clock or
// jack_midi_dump the tests skip.

#include "audio/DummyJackServer.h"
#include "model/parameters/Parameter.h"
#include "modules/sync/MIDIToSync.h"
#include "modules/sync/SyncTransport.h"
#include "platform/midi/MIDIBackend.h"
#include "support/ChildProgram.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>
#include <jack/transport.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// The index of the first port whose name holds the text, after waiting up
// to 5 s for it to appear; -1 when it does not.
int findPort(platform::MIDIBackend& backend, bool input, const std::string& text)
{
    for (int tries = 0; tries < 100; ++tries)
    {
        backend.rescan();
        const int count = input ? backend.inputCount() : backend.outputCount();
        for (int i = 0; i < count; ++i)
        {
            std::string name;
            if ((input ? backend.inputName(i, name) : backend.outputName(i, name)) &&
                name.find(text) != std::string::npos)
                return i;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// Opens a port found by findPort. The port can be listed a moment before its
// client is active and takes connections, so the open is tried again for up
// to 2 s.
template <typename Open> std::unique_ptr<platform::MIDIBackendPort> openWhenActive(Open open)
{
    std::unique_ptr<platform::MIDIBackendPort> port;
    for (int tries = 0; tries < 100 && !port; ++tries)
    {
        port = open();
        if (!port)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return port;
}

struct Received
{
    static constexpr size_t kRoom = 8192;
    uint32_t messages[kRoom] = {};
    uint32_t milliseconds[kRoom] = {};
    std::atomic<size_t> count{0};

    static void take(void* user, uint32_t message, uint32_t ms)
    {
        auto* self = static_cast<Received*>(user);
        const size_t at = self->count.load();
        if (at >= kRoom)
            return;
        self->messages[at] = message;
        self->milliseconds[at] = ms;
        self->count.store(at + 1);
    }
};

#define SKIP_WITHOUT(program)                                                                                \
    if (!hasProgram(program))                                                                                \
    GTEST_SKIP() << program << " is not installed"

TEST(SyncJack, ClockFromJackMidiClockGivesItsTempo)
{
    SKIP_WITHOUT("jackd");
    SKIP_WITHOUT("jack_midi_clock");
    DummyJackServer jack(48000, 256);
    if (!jack.running)
        GTEST_SKIP() << "jackd -d dummy did not start: " << jack.startLog;

    jack_status_t status{};
    jack_client_t* roller = jack_client_open(
        "trunel_transport", jack_options_t(JackNoStartServer | JackServerName), &status, jack.name.c_str());
    ASSERT_NE(roller, nullptr);
    static std::atomic<int> xruns{0};
    xruns = 0;
    jack_set_xrun_callback(
        roller,
        [](void*)
        {
            xruns.fetch_add(1);
            return 0;
        },
        nullptr);
    ASSERT_EQ(jack_activate(roller), 0);

    const std::string log = "/tmp/trunel_midi_clock_" + std::to_string(getpid()) + ".log";
    const pid_t clock = startProgram({"jack_midi_clock", "-b", "137", "-B"}, log);
    std::unique_ptr<platform::MIDIBackend> backend = platform::makeMIDIBackend("jack");
    ASSERT_TRUE(backend->isAvailable());
    const int index = findPort(*backend, true, "jack_midi_clock");
    ASSERT_GE(index, 0) << "no port of jack_midi_clock";
    auto received = std::make_unique<Received>();
    std::unique_ptr<platform::MIDIBackendPort> port =
        openWhenActive([&] { return backend->openInput(index, &Received::take, received.get()); });
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->start());
    // Rolling once the port listens, so that the start message comes in.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    jack_transport_start(roller);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    port->stop();
    port.reset();
    stopProgram(clock);
    unlink(log.c_str());
    jack_transport_stop(roller);
    const int late = xruns.load();
    jack_client_close(roller);

    // The messages into a MIDI input, stamped as input ports stamp them.
    const size_t count = received->count.load();
    ASSERT_GT(count, 24u * 137u / 60u * 6u);
    ModuleBench bench(48000, 512);
    auto& in = dynamic_cast<MIDIToSync&>(bench.create("com.zentor.MIDIToSync"));
    bench.setParameter(MIDIToSync::ParameterWindow, 20.0);
    const uint32_t first = received->milliseconds[0];
    for (size_t i = 0; i < count; ++i)
    {
        MIDIEvent event =
            makeMIDIEvent(uint8_t(received->messages[i] & 0xFF), uint8_t((received->messages[i] >> 8) & 0x7F),
                          uint8_t((received->messages[i] >> 16) & 0x7F), 0);
        const uint32_t since = received->milliseconds[i] - first;
        event.timeStamp = (uint64_t(since) + 1000) * 1000000;
        bench.addMIDIInput(0, uint64_t(since) * 48, event);
    }
    std::vector<double> estimates;
    while (bench.samplePosition() < uint64_t(received->milliseconds[count - 1] - first) * 48 + 512)
    {
        const double before = in.getTempoEstimate();
        bench.runCycles(1);
        if (in.getTempoEstimate() != before)
            estimates.push_back(in.getTempoEstimate());
    }
    ASSERT_GE(estimates.size(), 24u);
    // Arrival times carry the server's period and the millisecond: the mean
    // of the settled estimates cancels that jitter.
    const double mean = std::accumulate(estimates.end() - 16, estimates.end(), 0.0) / 16.0;
    // A cycle the server ran late (a loaded machine) may lose clocks, which
    // lowers the tempo measured.
    if (late == 0)
    {
        EXPECT_NEAR(mean, 137.0, 0.1) << estimates.back();
        EXPECT_EQ(std::floor(mean + 0.5), 137.0);
    }
    else
        EXPECT_NEAR(mean, 137.0, 137.0 * 0.05) << late << " late cycles";
    EXPECT_EQ(in.getTimePosition().playing, 1);
}

TEST(SyncJack, TransportThroughClockOutReachesJackMidiDump)
{
    SKIP_WITHOUT("jackd");
    SKIP_WITHOUT("jack_midi_dump");
    DummyJackServer jack(48000, 256);
    if (!jack.running)
        GTEST_SKIP() << "jackd -d dummy did not start: " << jack.startLog;

    const std::string dumpFile = "/tmp/trunel_midi_dump_" + std::to_string(getpid()) + ".txt";
    // Line-buffered, so the file shows what the dump has heard so far.
    const pid_t dump = startProgram({"stdbuf", "-oL", "jack_midi_dump"}, dumpFile);
    std::unique_ptr<platform::MIDIBackend> backend = platform::makeMIDIBackend("jack");
    ASSERT_TRUE(backend->isAvailable());
    const int index = findPort(*backend, false, "midi-monitor");
    ASSERT_GE(index, 0) << "no port of jack_midi_dump";
    std::unique_ptr<platform::MIDIBackendPort> port =
        openWhenActive([&] { return backend->openOutput(index); });
    ASSERT_NE(port, nullptr);
    // The dump's port may be listed before its client runs: active sensing
    // is sent until the dump has printed one, so the start is not lost.
    bool heard = false;
    for (int tries = 0; tries < 250 && !heard; ++tries)
    {
        port->send(0xFE);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream printed(dumpFile);
        for (std::string line; !heard && std::getline(printed, line);)
            heard = line.find(": fe") != std::string::npos;
    }
    ASSERT_TRUE(heard) << "jack_midi_dump printed nothing in 5 s";

    ModuleBench bench(48000, 512);
    bench.create("com.zentor.SyncToMIDI");
    Trunel& transport = bench.createCompanion("com.zentor.SyncTransport");
    for (auto [id, value] :
         {std::pair{SyncTransport::ParameterBPM, 137.0}, std::pair{SyncTransport::ParameterPlay, 1.0}})
    {
        Parameter* parameter = transport.getParameter(id);
        transport.setParameterDouble(parameter, value);
        transport.fireParameterUpdate(parameter, true);
    }
    bench.follow(dynamic_cast<SyncSource&>(transport));

    // Ten seconds of blocks at the server's pace, each block's messages sent
    // once the server's frame clock has passed the block.
    jack_status_t status{};
    jack_client_t* pacer = jack_client_open(
        "trunel_pacer", jack_options_t(JackNoStartServer | JackServerName), &status, jack.name.c_str());
    ASSERT_NE(pacer, nullptr);
    static std::atomic<int> xruns{0};
    xruns = 0;
    jack_set_xrun_callback(
        pacer,
        [](void*)
        {
            xruns.fetch_add(1);
            return 0;
        },
        nullptr);
    ASSERT_EQ(jack_activate(pacer), 0);
    const jack_nframes_t begin = jack_frame_time(pacer);
    const int blocks = 48000 * 10 / 512;
    size_t sent = 0;
    for (int b = 0; b < blocks; ++b)
    {
        bench.runCycles(1);
        const std::vector<MIDIEvent>& out = bench.midiOutput(0);
        for (; sent < out.size(); ++sent)
            port->send(uint32_t(out[sent].status) | uint32_t(out[sent].data1) << 8 |
                       uint32_t(out[sent].data2) << 16);
        while (jack_nframes_t(jack_frame_time(pacer) - begin) < jack_nframes_t(b + 1) * 512)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int late = xruns.load();
    jack_client_close(pacer);
    // The server and the dump's printing may run behind the wall clock.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    port.reset();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stopProgram(dump);

    std::ifstream lines(dumpFile);
    size_t clocks = 0;
    size_t starts = 0;
    for (std::string line; std::getline(lines, line);)
    {
        clocks += line.find(": f8") != std::string::npos ? 1 : 0;
        starts += line.find(": fa") != std::string::npos ? 1 : 0;
    }
    // A cycle the server ran late (a loaded machine) may lose the messages
    // of the clients it skipped.
    if (late == 0)
        EXPECT_EQ(starts, 1u);
    else
        EXPECT_LE(starts, 1u) << late << " late cycles";
    size_t clocksSent = 0;
    for (const MIDIEvent& event : bench.midiOutput(0))
        clocksSent += event.status == 0xF8 ? 1 : 0;
    EXPECT_NEAR(double(clocksSent), 548.0, 1.0);
    unlink(dumpFile.c_str());
    if (late == 0)
        EXPECT_NEAR(double(clocks), 548.0, 1.0);
    else
        EXPECT_GE(double(clocks), 548.0 * 0.95) << late << " late cycles";
    EXPECT_LE(clocks, clocksSent);
}

} // namespace
} // namespace zentor::test
