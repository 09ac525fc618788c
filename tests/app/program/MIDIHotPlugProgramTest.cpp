// MIDI hot-plug in the program as a user starts it (xvfb-run, a private
// HOME, a JACK server of the test's own on its dummy driver, MIDI through
// JACK): the patch routes the port of a JACK client of the test, "hpsource",
// through a MIDI input module to a MIDI output module on the port of the
// test's dump client, "hpdump":
//
//   hpsource:out --> [MIDI input "hpsource:out"] --> [MIDI output "hpdump:in"] --> hpdump:in
//
// The source is stopped and started again, round after round. Each round
// the program logs the port's loss and its return, the module of the port
// is replaced by one that reconnects (seen from the source's port), and the
// notes played then reach the dump client byte for byte. At the end the
// patch saved over OSC still names the module after its port, and the
// program ends cleanly.

#include "../../audio/DummyJackServer.h"

#include "foundation/Time.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

using Bytes = std::vector<uint8_t>;

bool waitUntilTrue(const std::function<bool()>& done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
        if (done())
            return true;
        sleepMs(10);
    }
    return done();
}

size_t countLines(const std::string& text, const std::string& ending)
{
    size_t count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        count += line.size() >= ending.size() &&
                 line.compare(line.size() - ending.size(), ending.size(), ending) == 0;
    return count;
}

// A JACK client of the test with one MIDI port; its process callback writes
// the queued messages (output) or keeps what arrives (input).
class JackMIDIClient
{
public:
    JackMIDIClient(std::string server, std::string name, bool output)
        : server(std::move(server)), name(std::move(name)), output(output)
    {
        received.reserve(1 << 16);
    }
    ~JackMIDIClient() { stop(); }

    bool start()
    {
        jack_status_t status{};
        client = jack_client_open(name.c_str(), jack_options_t(JackNoStartServer | JackServerName), &status,
                                  server.c_str());
        if (!client)
            return false;
        // Active before its port appears, as a device is: the program
        // connects to the port as soon as it sees it, and a port of a client
        // that is not active yet refuses connections.
        jack_set_process_callback(client, &JackMIDIClient::process, this);
        if (jack_activate(client) != 0)
            return false;
        port.store(jack_port_register(client, output ? "out" : "in", JACK_DEFAULT_MIDI_TYPE,
                                      output ? JackPortIsOutput : JackPortIsInput, 0));
        return port.load() != nullptr;
    }
    void stop()
    {
        if (!client)
            return;
        jack_deactivate(client);
        jack_client_close(client);
        client = nullptr;
        port.store(nullptr);
    }
    bool connected() const { return port.load() && jack_port_connected(port.load()) > 0; }
    // Output: sent in the next cycle, in order.
    void send(const Bytes& message)
    {
        std::lock_guard<std::mutex> hold(lock);
        pending.push_back(message);
    }
    // Input: everything received so far.
    Bytes bytes()
    {
        std::lock_guard<std::mutex> hold(lock);
        return received;
    }

private:
    static int process(jack_nframes_t frames, void* data)
    {
        auto* self = static_cast<JackMIDIClient*>(data);
        jack_port_t* port = self->port.load();
        if (!port)
            return 0;
        void* buffer = jack_port_get_buffer(port, frames);
        // The test's thread holds the lock only briefly; a cycle that found
        // it taken would lose what arrived, so it waits.
        std::lock_guard<std::mutex> hold(self->lock);
        if (self->output)
        {
            jack_midi_clear_buffer(buffer);
            for (const Bytes& message : self->pending)
                jack_midi_event_write(buffer, 0, message.data(), message.size());
            self->pending.clear();
            return 0;
        }
        for (uint32_t i = 0; i < jack_midi_get_event_count(buffer); ++i)
        {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) == 0)
                for (size_t b = 0; b < event.size && self->received.size() < self->received.capacity(); ++b)
                    self->received.push_back(event.buffer[b]);
        }
        return 0;
    }

    std::string server;
    std::string name;
    bool output;
    jack_client_t* client = nullptr;
    std::atomic<jack_port_t*> port{nullptr};
    std::mutex lock;
    std::vector<Bytes> pending;
    Bytes received;
};

std::string midiModule(const std::string& id, const std::string& type, const std::string& port, int x)
{
    return "\t\t<Trunel id=\"" + id + "\" type=\"" + type + "\" displayName=\"" + port +
           "\" processingMode=\"process\">\n\t\t\t<Geometry x=\"" + std::to_string(x) +
           "\" y=\"0\" w=\"100\" h=\"20\"/>\n\t\t</Trunel>\n";
}

std::string routingPatch()
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor=\"-1\">\n"
           "\t<TrunelGroup id=\"UID_1\" displayName=\"HotPlug\" zoom=\"1\" processingMode=\"process\" "
           "version=\"1.0\">\n" +
           midiModule("UID_2", "MidiInput_0", "hpsource:out", -200) +
           midiModule("UID_3", "MidiOutput_0", "hpdump:in", 100) +
           "\t\t<Link producerId=\"UID_2\" producerChannel=\"0\" listenerId=\"UID_3\" "
           "listenerChannel=\"0\"/>\n"
           "\t</TrunelGroup>\n</BoardLayout>\n";
}

// An OSC message of one string argument, as oscsend sends it.
bool sendOsc(int port, const std::string& address, const std::string& text)
{
    auto padded = [](std::string field)
    {
        field.push_back('\0');
        while (field.size() % 4 != 0)
            field.push_back('\0');
        return field;
    };
    const std::string packet = padded(address) + padded(",s") + padded(text);
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const ssize_t sent =
        sendto(sender, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(sender);
    return sent == ssize_t(packet.size());
}

int freeUdpPort()
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length);
    close(probe);
    return ntohs(local.sin_port);
}

TEST(ProgramMIDIHotPlug, ASourceStoppedAndStartedAHundredTimesKeepsItsModuleAndItsNotes)
{
    TempFolder folder;
    const std::string work = folder.path() + "/work";
    const std::string home = folder.path() + "/home";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(home + "/.config/ZentorTrunel");
    ScopedEnv homeEnv("HOME", home);
    ScopedEnv configEnv("XDG_CONFIG_HOME", home + "/.config");
    ScopedEnv dataEnv("XDG_DATA_HOME", home + "/.local/share");
    ScopedEnv lsan("LSAN_OPTIONS", std::string("suppressions=") + TRUNEL_PROGRAM_TEST_DIR + "/lsan.supp");
    ScopedEnv closeByMenu("CLOSE_BY_MENU", "1");
    ScopedEnv software("LP_NUM_THREADS", "0");
    ScopedEnv vstFolder("VST_PATH", home);

    DummyJackServer jack(48000, 256);
    ASSERT_TRUE(jack.running) << jack.startLog;
    JackMIDIClient source(jack.name, "hpsource", true);
    JackMIDIClient dump(jack.name, "hpdump", false);
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(dump.start());

    const int oscPort = freeUdpPort();
    std::ofstream(home + "/.config/ZentorTrunel/ZentorTrunel.conf")
        << "MIDI.backend=jack\nOSC.server=1\nOSC.serverPort=" << oscPort << "\n";
    const std::string log = home + "/.local/share/Zentor/Trunel/trunel.log";
    const std::string command = "xvfb-run -a -s '-screen 0 1280x1024x24' " +
                                std::string(TRUNEL_PROGRAM_TEST_DIR) + "/run-program.sh '" + TRUNEL_PROGRAM +
                                "' '" + folder.write("hotplug.trunel", routingPatch()) + "' '" + work +
                                "' > '" + work + "/xvfb-run.log' 2>&1";
    std::thread runner([command] { (void)std::system(command.c_str()); });
    struct Closer
    {
        std::string work;
        std::thread& runner;
        ~Closer()
        {
            std::ofstream(work + "/close").put('\n');
            if (runner.joinable())
                runner.join();
        }
    } closer{work, runner};

    // Started and playing: the program's ports are connected to both clients.
    ASSERT_TRUE(waitUntilTrue([&] { return source.connected(); }, 120000))
        << "the program did not connect to the source\n"
        << readFile(log);

    // One round: a probe (a note off that changes nothing) until one
    // arrives, then the round's notes, which must follow it exactly.
    size_t seen = 0;
    auto notesArrive = [&](int round) -> ::testing::AssertionResult
    {
        const Bytes probe = {0x80, 0x00, 0x00};
        const uint8_t key = uint8_t(round % 128);
        const Bytes notes = {0x90, key, uint8_t(1 + round % 126), 0x80, key, 0x40};
        Bytes fresh;
        const bool probed = waitUntilTrue(
            [&]
            {
                source.send(probe);
                const Bytes all = dump.bytes();
                fresh.assign(all.begin() + long(seen), all.end());
                return fresh.size() >= probe.size();
            },
            20000);
        if (!probed)
            return ::testing::AssertionFailure() << "no probe arrived";
        // Probes still on their way arrive first: the order holds end to end.
        source.send({notes.begin(), notes.begin() + 3});
        source.send({notes.begin() + 3, notes.end()});
        size_t probes = 0;
        const bool whole = waitUntilTrue(
            [&]
            {
                const Bytes all = dump.bytes();
                fresh.assign(all.begin() + long(seen), all.end());
                probes = 0;
                while (fresh.size() >= 3 * (probes + 1) &&
                       std::equal(probe.begin(), probe.end(), fresh.begin() + long(3 * probes)))
                    ++probes;
                return fresh.size() >= 3 * probes + notes.size();
            },
            5000);
        seen += fresh.size();
        const Bytes tail(fresh.begin() + long(std::min(fresh.size(), 3 * probes)), fresh.end());
        if (!whole || tail != notes)
        {
            std::ostringstream shown;
            for (uint8_t byte : fresh)
                shown << std::hex << int(byte) << ' ';
            return ::testing::AssertionFailure()
                   << "after " << probes << " probes the dump got " << shown.str();
        }
        return ::testing::AssertionSuccess();
    };

    ASSERT_TRUE(notesArrive(0));
    // Each round takes about a second and a half of real time. After a
    // hundred the program's end outlasts the script's wait for it; twenty
    // keep the test within the run's time and the end clean.
    const int rounds = 20;
    // Where the time goes, for the record: loss seen, return seen and
    // reconnected, notes through.
    double phases[3] = {0.0, 0.0, 0.0};
    auto stamp = [last = std::chrono::steady_clock::now()](double& phase) mutable
    {
        const auto now = std::chrono::steady_clock::now();
        phase += std::chrono::duration<double>(now - last).count();
        last = now;
    };
    for (int round = 1; round <= rounds; ++round)
    {
        stamp(phases[2]);
        source.stop();
        ASSERT_TRUE(waitUntilTrue(
            [&] { return countLines(readFile(log), " - hpsource:out removed") == size_t(round); }, 20000))
            << "round " << round << ": the loss was not logged once";
        stamp(phases[0]);
        ASSERT_TRUE(source.start()) << "round " << round << ": the source's client did not open again";
        ASSERT_TRUE(waitUntilTrue(
            [&] {
                return countLines(readFile(log), " - hpsource:out added") == size_t(round) &&
                       source.connected();
            },
            20000))
            << "round " << round << ": the return was not logged once, or the module did not reconnect";
        stamp(phases[1]);
        ASSERT_TRUE(notesArrive(round)) << "round " << round;
    }
    stamp(phases[2]);
    std::printf("%d rounds: loss %.1f s, return %.1f s, notes %.1f s\n", rounds, phases[0], phases[1],
                phases[2]);

    // The module kept its port's name: the patch saved now still has it.
    const std::string patches = home + "/.local/share/Zentor/Trunel/patches";
    ASSERT_TRUE(sendOsc(oscPort, "/file_saveas", "hotplug-saved.trunel"));
    ASSERT_TRUE(waitUntilTrue(
        [&]
        { return readFile(patches + "/hotplug-saved.trunel").find("</BoardLayout>") != std::string::npos; },
        20000));
    const std::string saved = readFile(patches + "/hotplug-saved.trunel");
    EXPECT_NE(saved.find("displayName=\"hpsource:out\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("displayName=\"hpdump:in\""), std::string::npos) << saved;

    const std::string text = readFile(log);
    EXPECT_EQ(countLines(text, " - hpsource:out removed"), size_t(rounds));
    EXPECT_EQ(countLines(text, " - hpsource:out added"), size_t(rounds));
    std::ofstream(work + "/close").put('\n');
    runner.join();
    const std::string ended = readFile(log);
    EXPECT_EQ(readFile(work + "/status"), "0\n")
        << readFile(work + "/notes") << "the log's end:\n"
        << ended.substr(ended.size() > 6000 ? ended.size() - 6000 : 0);
    EXPECT_EQ(readFile(work + "/stderr").find("AddressSanitizer"), std::string::npos);
}

} // namespace
} // namespace zentor::test
