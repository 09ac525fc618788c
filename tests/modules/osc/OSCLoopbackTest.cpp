// The OSC modules against the real server and client on loopback, through
// the program's bridge: oscsend drives the extractor and MIDI over OSC,
// oscdump prints what the creator and MIDI over OSC send, network text sets
// refused formats, and a flood from another thread meets processing.

#include "RecordingOSCServices.h"
#include "foundation/StartupOptions.h"
#include "model/parameters/Parameter.h"
#include "modules/osc/OSCCreator.h"
#include "modules/osc/OSCExtractor.h"
#include "modules/osc/OSCMIDI.h"
#include "osc/OSCClient.h"
#include "osc/OSCModuleBridge.h"
#include "osc/OSCServer.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the modules against live sockets. The fixture starts the server on a port the system picks,
// starts the client, and installs the bridge before a test creates its modules on benches.
// Messages come in from a spawned oscsend or a sender thread and wait in a module's queue until
// the test runs a block; messages going out are read back from the file that oscdump writes. Since
// datagrams arrive on other threads or in other processes, tests poll with a deadline before they
// look. TearDown takes the modules off the server before it destroys them.
extern char** environ;

namespace zentor::test
{
namespace
{

// Frames per block on each bench here; expected output lengths are multiples of it.
constexpr int kLoopbackBlock = 256;

// The shell returns 0 only when both lookups succeed, so one missing tool is enough for false.
bool haveTools()
{
    return std::system("command -v oscsend > /dev/null 2>&1 && command -v oscdump > /dev/null 2>&1") == 0;
}

// Runs a program found through PATH and waits for its end. Gives the exit status, or -1 when the
// program could not be started or was ended by a signal.
int runProgram(std::vector<std::string> arguments)
{
    // Points into the strings of the by-value parameter, which must stay unchanged until the
    // spawn. The null pointer at the end is what tells the new program where its arguments stop.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes the port in host byte order and converts it; port 0 leaves the choice to the system when
// binding.
sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port of 127.0.0.1 that was free a moment ago.
int freePort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    // After a bind to port 0 the chosen port is known only to the system, so it is read back from
    // the socket.
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    close(fd);
    return ntohs(local.sin_port);
}

// Tries to bind the port and lets it go at once. A refused bind counts as taken, which is how
// OscDump sees that its program is listening.
bool portTaken(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = loopback(port);
    const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0;
    close(fd);
    return taken;
}

// A file that does not exist yet gives an empty string, so callers can poll before the first
// output.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// oscdump on a free port, its output in a file; stopped when destroyed.
class OscDump
{
public:
    explicit OscDump(const std::string& output) : output(output), port(freePort())
    {
        // "-L" makes oscdump flush after every line. Without it, output to a file could sit in a
        // buffer while the test waits for it.
        std::vector<std::string> arguments{"oscdump", "-L", std::to_string(port)};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 1 is the standard output, so all that oscdump prints lands in the file,
        // emptied first.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        started = posix_spawnp(&pid, "oscdump", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // A successful spawn only means that the process exists. UDP does not repeat lost
        // messages, so a test may send only after the port is bound.
        started = started && waitUntil([&] { return portTaken(port); }, std::chrono::seconds(10));
    }
    ~OscDump()
    {
        // The pid stays 0 when nothing was spawned, and kill with pid 0 would signal the test's
        // own process group.
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            // Collects the ended child, so it does not stay behind as a zombie and has released
            // its port and file.
            waitpid(pid, nullptr, 0);
        }
    }
    // Polls the file for up to ten seconds and looks for a part of the text, so a caller may give
    // only the start of a line.
    bool printed(const std::string& text) const
    {
        return waitUntil([&] { return readFile(output).find(text) != std::string::npos; },
                         std::chrono::seconds(10));
    }
    std::string text() const { return readFile(output); }

    std::string output;
    int port;
    bool started = false;
    pid_t pid = 0;
};

// "/address" and ",f" with a float, as OSC bytes.
std::string floatMessage(const std::string& address, float value)
{
    // OSC strings end with at least one zero byte and fill up to a multiple of four: "/foo" takes
    // 8 bytes, ",f" takes 4.
    auto padded = [](std::string text)
    {
        text.push_back('\0');
        while (text.size() % 4)
            text.push_back('\0');
        return text;
    };
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    // OSC numbers are big-endian, so the float's bits are turned into network order before they
    // are appended.
    bits = htonl(bits);
    std::string word(reinterpret_cast<const char*>(&bits), 4);
    return padded(address) + padded(",f") + word;
}

// Owns the benches and remembers what the tests registered on the server, so that one TearDown can
// undo it in the right order.
class OSCLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp here, but TearDown still runs. The server pointer is null then,
        // which is harmless because both lists of registrations are empty and the loops never use
        // it.
        if (!haveTools())
            GTEST_SKIP() << "oscsend and oscdump (liblo-tools) are not installed";
        clearStartupOptions();
        // Port 0 asks for any free port, so parallel runs do not collide. The options have to be
        // loaded before the server starts and reads them.
        ASSERT_TRUE(loadStartupOptionsFile(folder.write("options.ini", "OSCServerPort = 0\n")));
        server = &Singleton<OSCServer>::instance();
        server->start();
        // A bound port of 0 means that the server is not listening yet; port() is useful only
        // after this wait.
        ASSERT_TRUE(waitUntil([&] { return server->getBoundPort() != 0; }, std::chrono::seconds(10)));
        client = &Singleton<OSCClient>::instance();
        client->startThread();
        bridge.setClient(client);
        setOSCModuleServices(&bridge);
    }

    // The order matters: registrations hold pointers to modules and parameters, so they go first,
    // then the benches, then the bridge and its client, and last the two singletons.
    void TearDown() override
    {
        // No late datagram may reach a module that is gone.
        for (const auto& [id, name] : methods)
            server->removeModuleMethod(id, name);
        for (Parameter* parameter : parameterAddresses)
            server->removeParameterAddress(parameter);
        // Destroys the modules while the bridge is still installed and the client still exists.
        benches.clear();
        setOSCModuleServices(nullptr);
        bridge.setClient(nullptr);
        Singleton<OSCClient>::destroy();
        Singleton<OSCServer>::destroy();
        clearStartupOptions();
    }

    // Each bench sits behind a unique_ptr, so a returned reference stays valid when a later call
    // makes the vector grow.
    ModuleBench& bench()
    {
        benches.push_back(std::make_unique<ModuleBench>(44100, kLoopbackBlock));
        return *benches.back();
    }
    std::string port() const { return std::to_string(server->getBoundPort()); }
    // The module's method registered as the parameter pool does it; its
    // address: a bench module is in no group, so its container is the root.
    std::string method(Trunel& module, const std::string& name)
    {
        EXPECT_TRUE(server->addModuleMethod(module.getUID(), name, &module));
        // Remembered so that TearDown can take the method off the server before the module is
        // destroyed.
        methods.emplace_back(module.getUID(), name);
        return "/" + name;
    }
    // Adds the port of oscdump as a target of the client and ties the module to it by its UID.
    // Gives back the id of the new target.
    int32_t dumpTarget(OscDump& dump, Trunel& module)
    {
        int32_t id = 0;
        EXPECT_TRUE(client->addTarget("dump", "127.0.0.1", int64_t(dump.port), id, nullptr));
        EXPECT_TRUE(client->addModuleTarget(module.getUID(), id));
        return id;
    }

    // Made before the server's thread starts, which then writes into it.
    LogCapture log;
    TempFolder folder;
    TempSettings settings;
    OSCServer* server = nullptr;
    OSCClient* client = nullptr;
    OSCModuleBridge bridge;
    std::vector<std::unique_ptr<ModuleBench>> benches;
    // Module UID and method name of each registration made by method().
    std::vector<std::pair<std::string, std::string>> methods;
    // Plain pointers to parameters that belong to modules, so they may be used only while the
    // benches exist.
    std::vector<Parameter*> parameterAddresses;
};

// The address is typed once without and once with the leading slash, while the message goes to
// "/foo" in both rounds.
TEST_F(OSCLoopbackTest, OscsendReachesAnExtractorOnItsAddress)
{
    for (const char* typed : {"foo", "/foo"})
    {
        SCOPED_TRACE(typed);
        ModuleBench& bench = this->bench();
        auto& module = static_cast<OSCExtractor&>(bench.create("com.zentor.OSCExtractor"));
        bench.setParameterText(OSCExtractor::ParameterAddress, typed);
        // The new address reaches the module as a command. It is delivered before the message is
        // sent, since a module not yet listening would miss it.
        bench.deliverCommands();
        ASSERT_EQ(runProgram({"oscsend", "127.0.0.1", port(), "/foo", "isf", "3", "x", "2.5"}), 0);
        // oscsend ends once the datagram is sent, not when it is received, so the test waits for
        // the frame to be queued before it runs a block.
        ASSERT_TRUE(waitUntil([&] { return module.queuedFrames() == 1; }, std::chrono::seconds(10)));
        bench.run(2);
        // The string between the numbers leaves no gap: 3 and 2.5 come out on the first two
        // outputs, and the other six stay at 0.
        const std::vector<float> values = {3.0f, 2.5f, 0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(bench.output(k), std::vector<float>(2 * kLoopbackBlock, values[size_t(k)])) << k;
        // Output 8 follows the eight values and is the trigger: one sample of 1 at the first
        // frame, and no other in the 512 frames.
        EXPECT_EQ(bench.output(8)[0], 1.0f);
        EXPECT_EQ(std::count(bench.output(8).begin(), bench.output(8).end(), 1.0f), 1);
        // Takes the first module away before the next round sets up another on the same address.
        benches.clear();
    }
}

TEST_F(OSCLoopbackTest, AddressSetFromTheNetworkMovesTheExtractor)
{
    ModuleBench& bench = this->bench();
    auto& module = static_cast<OSCExtractor&>(bench.create("com.zentor.OSCExtractor_1"));
    bench.setParameterText(OSCExtractor::ParameterAddress, "foo");
    bench.deliverCommands();
    const std::string addressSet = method(module, "address_set");
    ASSERT_EQ(runProgram({"oscsend", "127.0.0.1", port(), addressSet, "s", "bar"}), 0);
    // The condition does work as well as wait: deliverCommands applies the change as soon as the
    // network thread has queued it, and its count ends the wait.
    ASSERT_TRUE(waitUntil([&] { return bench.deliverCommands() > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(module.getListeningAddress(), "bar");
    // Sent to the old address first, with another value. A module still listening there would
    // queue a second frame or put out 1 instead of 0.5.
    ASSERT_EQ(runProgram({"oscsend", "127.0.0.1", port(), "/foo", "f", "1"}), 0);
    ASSERT_EQ(runProgram({"oscsend", "127.0.0.1", port(), "/bar", "f", "0.5"}), 0);
    ASSERT_TRUE(waitUntil([&] { return module.queuedFrames() == 1; }, std::chrono::seconds(10)));
    bench.run(1);
    EXPECT_EQ(bench.output(0)[0], 0.5f);
}

TEST_F(OSCLoopbackTest, OscdumpPrintsWhatACreatorSends)
{
    // Declared before the dump, so oscdump is stopped before its folder is removed.
    TempFolder out;
    OscDump dump(out.path() + "/dump.txt");
    ASSERT_TRUE(dump.started);
    const struct
    {
        bool forceInt;
        // Forcing integers cuts the fraction off and does not round: 0.5 becomes 0 and 2.7 becomes
        // 2.
        const char* printed;
    } cases[] = {{false, "/out/level ff 0.500000 2.700000"}, {true, "/out/level ii 0 2"}};
    for (const auto& c : cases)
    {
        ModuleBench& bench = this->bench();
        Trunel& module = bench.create("com.zentor.OSCCreator");
        dumpTarget(dump, module);
        bench.setParameterText(OSCCreator::ParameterAddress, "out/level");
        bench.setParameter(OSCCreator::ParameterForceInt, c.forceInt ? 1.0 : 0.0);
        bench.setAudioInput(0, 0.5f);
        // Input 1 is left without a signal, and the message holds just two values: an input that
        // is not fed is passed over, not sent as 0.
        bench.setAudioInput(2, 2.7f);
        std::vector<float> trigger(kLoopbackBlock, 0.0f);
        // Input 8 is the trigger after the eight values; a single raised sample at frame 10 asks
        // for the message.
        trigger[10] = 1.0f;
        bench.setAudioSamples(8, trigger);
        bench.runCycles(1);
        EXPECT_TRUE(dump.printed(c.printed)) << dump.text();
    }
}

TEST_F(OSCLoopbackTest, MIDITravelsOverOSCBothWays)
{
    TempFolder out;
    OscDump dump(out.path() + "/dump.txt");
    ASSERT_TRUE(dump.started);
    ModuleBench& bench = this->bench();
    auto& module = static_cast<OSCMIDI&>(bench.create("com.zentor.OSCMIDI"));
    bench.start();
    dumpTarget(dump, module);
    const std::string address = OSCClient::buildAddress(module, "MIDI");
    // A module of the top-level group: its name made safe, then the method.
    EXPECT_EQ(address, "/" + OSCClient::sanitizeName(module.getName()) + "/MIDI");
    // Only the start is compared, because the module's name may go on after "OSC_MIDI". The blank
    // in the name has become an underscore.
    EXPECT_EQ(address.rfind("/OSC_MIDI", 0), 0u) << address;
    MIDIEvent note = makeMIDIEvent(0x90, 60, 100, 0);
    note.detune = 12.5f;
    bench.addMIDIInput(0, 0, note);
    bench.runCycles(1);
    // 0x90 is 144. The search is for a part of the line, so "12.5" also matches when more decimals
    // are printed.
    EXPECT_TRUE(dump.printed(address + " iiif 144 60 100 12.5")) << dump.text();
    bench.setParameter(OSCMIDI::ParameterSendDetune, 0.0);
    // Placed at the current position, since the first cycle has already moved the bench past frame
    // 0. With detune off, the message has three integers and no float.
    bench.addMIDIInput(0, bench.samplePosition(), makeMIDIEvent(0x80, 61, 0, 0));
    bench.runCycles(1);
    EXPECT_TRUE(dump.printed(address + " iii 128 61 0")) << dump.text();

    // Not the address used for sending: method() registers the module at the root, so this one is
    // "/MIDI" without the module's name.
    const std::string incoming = method(module, "MIDI");
    ASSERT_EQ(runProgram({"oscsend", "127.0.0.1", port(), incoming, "iiif", "144", "60", "100", "-25.0"}), 0);
    ASSERT_TRUE(waitUntil([&] { return module.queuedEvents() == 1; }, std::chrono::seconds(10)));
    bench.clearOutputs();
    // Read before the cycle runs, because the received event has to carry the first frame of the
    // block that puts it out.
    const uint64_t start = bench.samplePosition();
    bench.runCycles(1);
    ASSERT_EQ(bench.midiOutput(0).size(), 1u);
    const MIDIEvent& received = bench.midiOutput(0)[0];
    EXPECT_EQ((std::vector<int>{received.status, received.data1, received.data2}),
              (std::vector<int>{144, 60, 100}));
    EXPECT_EQ(received.frame, int32_t(start));
    EXPECT_EQ(received.detune, -25.0f);
}

TEST_F(OSCLoopbackTest, FormatsSetFromTheNetworkAreRefusedAlike)
{
    const char* refused[] = {"%n", "%s", "%f%f", "%*d", "%100000f", "%lf", "x"};
    ModuleBench& creatorBench = this->bench();
    auto& creator = static_cast<OSCCreator2&>(creatorBench.create("com.zentor.OSCCreator2_1"));
    // Both modules are set to a float format before the texts arrive, so each text is judged as
    // one.
    creatorBench.setParameter(1, OSCCreator2::FloatFormat);
    ModuleBench& extractorBench = this->bench();
    auto& extractor = static_cast<OSCExtractor2&>(extractorBench.create("com.zentor.OSCExtractor2_1"));
    extractorBench.setParameter(2, OSCExtractor2::FloatFormat);
    Parameter* extractorValue = extractor.getParameter(3);
    server->addParameterAddress(extractorValue);
    parameterAddresses.push_back(extractorValue);
    // The name of the parameter with underscores for its blanks, at the root like the methods.
    const std::string parameterAddress = "/OSC_Parameter_1_Value";
    const std::string parameterSet = method(creator, "osc_parameter_set");
    // Drops what the setup logged, so the counting below starts at 0.
    log.clear();
    auto refusals = [&]
    {
        size_t lines = 0;
        for (const std::string& message : log.messages())
            lines += message.find("format of value 1 refused") != std::string::npos;
        return lines;
    };
    size_t expected = 0;
    for (const char* format : refused)
    {
        SCOPED_TRACE(format);
        // The integer picks the value by its number from 1, and the string is its new text.
        ASSERT_EQ(runProgram({"oscsend", "127.0.0.1", port(), parameterSet, "is", "1", format}), 0);
        ASSERT_EQ(runProgram({"oscsend", "127.0.0.1", port(), parameterAddress, "s", format}), 0);
        // The line comes after the text is set, on the receiving thread.
        expected += 2;
        ASSERT_TRUE(waitUntil([&] { return refusals() >= expected; }, std::chrono::seconds(10)));
        // The wait ends at "at least"; this check also catches a surplus line that is already
        // there. The count grows by two with each format, to 14 after the seventh.
        EXPECT_EQ(refusals(), expected);
        // The texts as set, read from the lines: the parameters are the
        // receiving thread's now.
        size_t naming = 0;
        for (const std::string& message : log.messages())
            naming += message.find(std::string("refused: \"") + format + "\"") != std::string::npos;
        // One line from the creator and one from the extractor, each quoting the text as it was
        // received.
        EXPECT_EQ(naming, 2u);
        EXPECT_FALSE(creator.formatTaken(1));
        EXPECT_FALSE(extractor.formatTaken(1));
    }
}

// Three modules process blocks on the test's thread while datagrams keep arriving for two of them,
// and each bench's realtime guard counts what happened during processing.
TEST_F(OSCLoopbackTest, ProcessingNeitherAllocatesNorWaitsWhileASenderFloods)
{
    ModuleBench& extractorBench = this->bench();
    auto& extractor = static_cast<OSCExtractor&>(extractorBench.create("com.zentor.OSCExtractor"));
    extractorBench.setParameterText(OSCExtractor::ParameterAddress, "foo");
    extractorBench.deliverCommands();
    ModuleBench& midiBench = this->bench();
    auto& midi = static_cast<OSCMIDI&>(midiBench.create("com.zentor.OSCMIDI"));
    midiBench.start();
    const std::string midiAddress = method(midi, "MIDI");
    ModuleBench& creatorBench = this->bench();
    Trunel& creator = creatorBench.create("com.zentor.OSCCreator_1");
    // The same address as the extractor's, so what the creator sends to the server can reach that
    // module too.
    creatorBench.setParameterText(OSCCreator::ParameterAddress, "foo");
    creatorBench.setAudioInput(0, 0.25f);
    // Input 1 is the trigger of a creator with one value.
    creatorBench.setAudioInput(1, 1.0f);
    int32_t id = 0;
    // The creator sends to the server itself, so both directions run.
    ASSERT_TRUE(client->addTarget("self", "127.0.0.1", int64_t(server->getBoundPort()), id, nullptr));
    ASSERT_TRUE(client->addModuleTarget(creator.getUID(), id));

    // Read by the sender and cleared by the test's thread, hence atomic.
    std::atomic<bool> flooding{true};
    std::atomic<int> sent{0};
    // From here to the join no ASSERT may return from the test: destroying a thread that is still
    // joinable ends the program.
    std::thread sender(
        [&]
        {
            const int fd = socket(AF_INET, SOCK_DGRAM, 0);
            const sockaddr_in to = loopback(server->getBoundPort());
            const std::string frame = floatMessage("/foo", 0.5f);
            // Only the padded address of this message is kept; its last 8 bytes, the tag and the
            // float, are cut off. The new tag needs 8 bytes, because ",iii" fills four and a zero
            // byte must still follow.
            std::string note = floatMessage(midiAddress, 1.0f);
            // ",iii" 144 60 100 in place of ",f" and its float.
            note = note.substr(0, note.size() - 8) + std::string(",iii\0\0\0\0", 8) +
                   std::string("\0\0\0\x90\0\0\0\x3c\0\0\0\x64", 12);
            while (flooding.load())
            {
                // Even counts send the float to the extractor, odd ones the note to the MIDI
                // module, so both queues are filled in turn.
                const std::string& bytes = sent.load() % 2 ? note : frame;
                sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
                sent.fetch_add(1);
                // A short pause after every 64 datagrams leaves the receiving side time to run.
                if (sent.load() % 64 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            close(fd);
        });
    for (int b = 0; b < 400; ++b)
    {
        extractorBench.runCycles(1);
        midiBench.runCycles(1);
        creatorBench.runCycles(1);
    }
    // The flag has to fall before the join, which would otherwise wait forever.
    flooding.store(false);
    sender.join();
    EXPECT_GT(sent.load(), 0);
    // Each bench has its own guard, so a failure shows which of the three modules caused it.
    EXPECT_TRUE(extractorBench.realtimeGuard().counts().clean()) << extractorBench.realtimeGuard().describe();
    EXPECT_TRUE(midiBench.realtimeGuard().counts().clean()) << midiBench.realtimeGuard().describe();
    EXPECT_TRUE(creatorBench.realtimeGuard().counts().clean()) << creatorBench.realtimeGuard().describe();
    // UDP may drop datagrams under load, so no exact number is expected. A frame counts whether it
    // still waits in the queue or has already shown up as a trigger.
    EXPECT_GT(extractor.queuedFrames() +
                  std::count(extractorBench.output(8).begin(), extractorBench.output(8).end(), 1.0f),
              0u);
    EXPECT_GT(midi.queuedEvents() + midiBench.midiOutput(0).size(), 0u);
}

} // namespace
} // namespace zentor::test
