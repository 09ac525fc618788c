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
// canvas shows the cable between the boxes, the patch saved over OSC still
// names the module after its port and keeps its link, and the program ends
// cleanly.

#include "../../audio/DummyJackServer.h"

#include "foundation/Time.h"
#include "support/JackMIDIClient.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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

std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Pixels inside the rectangle of the screenshot (a PPM as "import" writes
// it) that are not of the colour.
size_t pixelsOtherThan(const std::string& path, const std::array<int, 3>& colour, int left, int top,
                       int right, int bottom)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0)
        return 0;
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size())))
        return 0;
    size_t found = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width); ++x)
        {
            const unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            found += p[0] != colour[0] || p[1] != colour[1] || p[2] != colour[2];
        }
    return found;
}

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
    // The rounds take longer than the run script's usual wait for the go-ahead.
    ScopedEnv hold("PROGRAM_HOLD_SECONDS", "600");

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
    // arrives, then the round's notes, which must follow it exactly. When
    // the server reported a late cycle meanwhile, what passed in it may be
    // lost or doubled by the server itself: once the dump is quiet the
    // exchange is made again. Without a late cycle a miss is the program's.
    size_t seen = 0;
    auto exchange = [&](int round, std::string& missed) -> bool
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
        {
            missed = "no probe arrived";
            return false;
        }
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
        if (whole && tail == notes)
            return true;
        std::ostringstream shown;
        for (uint8_t byte : fresh)
            shown << std::hex << int(byte) << ' ';
        missed = "after " + std::to_string(probes) + " probes the dump got " + shown.str();
        return false;
    };
    int repeated = 0;
    auto notesArrive = [&](int round) -> ::testing::AssertionResult
    {
        std::string missed;
        for (int attempt = 1; attempt <= 5; ++attempt)
        {
            const int xruns = dump.xrunCount();
            if (exchange(round, missed))
                return ::testing::AssertionSuccess();
            if (dump.xrunCount() == xruns)
                return ::testing::AssertionFailure() << missed << "(no late cycle meanwhile)";
            ++repeated;
            size_t count = dump.bytes().size();
            waitUntilTrue(
                [&]
                {
                    sleepMs(200);
                    const size_t now = dump.bytes().size();
                    return std::exchange(count, now) == now;
                },
                5000);
            seen = count;
        }
        return ::testing::AssertionFailure() << missed << "(a late cycle in each of 5 attempts)";
    };

    ASSERT_TRUE(notesArrive(0));
    const int rounds = 100;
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
    std::printf(
        "%d rounds: loss %.1f s, return %.1f s, notes %.1f s; %d exchanges again after a late cycle\n",
        rounds, phases[0], phases[1], phases[2], repeated);

    // On the canvas the cable runs between the two boxes again: the
    // canvas's middle, between the boxes' places, holds more than its
    // background.
    const std::vector<std::string> display = textLines(readFile(work + "/display"));
    ASSERT_FALSE(display.empty());
    const std::string shot = work + "/end.ppm";
    const std::string screenshot = "DISPLAY='" + display[0] + "' XAUTHORITY='" +
                                   (display.size() > 1 ? display[1] : "") +
                                   "' import -window root -depth 8 '" + shot + "'";
    int centreX = 0, centreY = 0;
    for (const std::string& line : textLines(readFile(work + "/geometry")))
    {
        const int value = std::atoi(line.c_str() + line.find('=') + 1);
        if (line.rfind("X=", 0) == 0)
            centreX += value;
        else if (line.rfind("WIDTH=", 0) == 0)
            centreX += value / 2;
        else if (line.rfind("Y=", 0) == 0)
            centreY += value;
        else if (line.rfind("HEIGHT=", 0) == 0)
            centreY += value / 2;
    }
    // The last replace's frame may still be on its way.
    EXPECT_TRUE(waitUntilTrue(
        [&]
        {
            return std::system(screenshot.c_str()) == 0 &&
                   pixelsOtherThan(shot, {60, 60, 64}, centreX - 90, centreY - 80, centreX + 90,
                                   centreY + 60) > 50;
        },
        10000))
        << "no cable between the boxes in " << shot;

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
    // ... and its link to the output.
    const size_t named = saved.find("displayName=\"hpsource:out\"");
    const size_t idAt = saved.rfind("<Trunel id=\"", named);
    ASSERT_NE(idAt, std::string::npos) << saved;
    const std::string inputId = saved.substr(idAt + 12, saved.find('"', idAt + 12) - idAt - 12);
    EXPECT_NE(saved.find("<Link producerId=\"" + inputId +
                         "\" producerChannel=\"0\" listenerId=\"UID_3\" listenerChannel=\"0\"/>"),
              std::string::npos)
        << saved;

    const std::string text = readFile(log);
    EXPECT_EQ(countLines(text, " - hpsource:out removed"), size_t(rounds));
    EXPECT_EQ(countLines(text, " - hpsource:out added"), size_t(rounds));
    // Every replace made its cable.
    EXPECT_EQ(countLines(text, "Cable ctor src or dst is 0"), 0u);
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
