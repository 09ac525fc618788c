// The OSC client under load and against real peers: a flood from an
// audio-thread stand-in, a look-up while another thread reads the targets,
// and the datagrams as oscdump prints them.

#include "OSCClientFixture.h"
#include "foundation/Prefs.h"
#include "foundation/RealtimeSection.h"
#include "foundation/SettingsKeys.h"
#include "support/RealtimeGuard.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Runs the client against real threads and a real OSC program, with the fixture's network standing
// in front of the sockets. One test pushes a million parameter changes from a guarded thread,
// waits for the client's counts to balance and compares heap use before and after. Another starts
// a reader from inside the look-up hook, so a lock held there shows up as a failed wait. The last
// spawns a listener process, waits until its port is bound, and polls the file it writes.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

extern char** environ;

namespace zentor::test
{
namespace
{

// The sanitizers bring an allocator of their own, so the C library's statistics would miss its
// blocks; each build asks the allocator it runs with.
size_t allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

TEST_F(OSCClientTest, AFloodFromAnAudioThreadAllocatesNothingThereAndTheCountsAddUp)
{
    // Recording would keep a copy of over a million datagrams and swamp the heap comparison at the
    // end.
    network.deliver = false;
    network.record = false;
    int32_t id = 0;
    ASSERT_TRUE(client().addTarget("Synth", "127.0.0.1", int64_t(9000), id, nullptr));
    ASSERT_TRUE(client().addModuleTarget(filter->getUID(), id));
    Parameter& cutOff = number(*filter, "Cut off", 440.0);
    auto modes = std::make_unique<Parameter>(filter, 90, "Mode", int32_t(0), GuiType::Slider, true,
                                             std::string(), 0, 2, DisplayCurve::Linear);
    modes->addChoices({"Zero", "One", "Two"});
    Parameter& mode = filter->add(std::move(modes));

    constexpr int kSends = 1000000;
    // Taken once targets and parameters exist, so their memory is not counted as growth.
    const size_t before = allocatedBytes();
    RealtimeCounts counts;
    {
        RealtimeGuard guard;
        std::thread audio(
            [&]
            {
                // The mark belongs to the calling thread, so it has to be set in here and not by
                // the test's thread.
                markCallingThread(true);
                RealtimeSection section;
                for (int i = 0; i < kSends; ++i)
                {
                    // Mode changes at i = 0, 4, 8 and gets i % 3 = 0, 1, 2, so all three choices
                    // are sent in turn.
                    Parameter& changed = i % 4 == 0 ? mode : cutOff;
                    changed.setValue(i % 3);
                    client().sendParameter(&changed);
                }
                markCallingThread(false);
            });
        audio.join();
        // Read after the join, when the loop has made its last call.
        counts = guard.takeCounts();
    }
    EXPECT_TRUE(counts.clean()) << counts.allocations << " allocations, " << counts.blockingLocks
                                << " blocking locks";
    EXPECT_EQ(network.callsOnMarkedThread.load(), 0);
    // The flood may outrun the sending thread, so drops are allowed; the wait ends when each
    // queued datagram is accounted for as sent or dropped.
    ASSERT_TRUE(waitUntil(
        [&]
        {
            const OSCClientCounts now = client().counts();
            return now.sent + now.dropped == now.queued;
        },
        std::chrono::seconds(60)));
    const OSCClientCounts done = client().counts();
    // A quarter of the sends are choices: two datagrams each.
    EXPECT_EQ(done.queued, uint64_t(kSends) + kSends / 4);
    EXPECT_GT(done.sent, 0u);
    EXPECT_EQ(done.droppedOversized + done.droppedUnsent, 0u);
    const size_t after = allocatedBytes();
    // The difference is taken only when it is positive, as size_t would wrap. With 1,250,000
    // datagrams queued, one byte kept for each would already break the 64 KiB limit.
    EXPECT_LT(after > before ? after - before : 0, size_t(64 * 1024)) << before << " then " << after;
}

TEST_F(OSCClientTest, AnEditedTargetIsLookedUpBeforeTheTargetsAreLocked)
{
    int32_t id = 0;
    // Added before the hook is set, so the hook sees just the look-up of updateTarget.
    ASSERT_TRUE(client().addTarget("Synth", "127.0.0.1", int64_t(9000), id, nullptr));
    std::atomic<bool> read{false};
    bool readDuringLookUp = false;
    std::thread reader;
    network.onResolve = [&]
    {
        reader = std::thread(
            [&]
            {
                std::vector<int32_t> ids;
                client().getTargetIds(ids);
                read = true;
            });
        // If updateTarget held the targets' lock here, the reader would block and this wait would
        // end as false after two seconds; joining here instead would hang the test.
        readDuringLookUp = waitUntil([&] { return read.load(); }, std::chrono::seconds(2));
    };
    EXPECT_TRUE(client().updateTarget(id, "Lights", "localhost", 9001, nullptr));
    // The hook refers to locals of this test, while the network belongs to the fixture and
    // outlives them.
    network.onResolve = nullptr;
    reader.join();
    EXPECT_TRUE(readDuringLookUp);
}

// A port of 127.0.0.1 that was free a moment ago.
int freePort()
{
    Receiver probe;
    return probe.port();
}

// Tries to bind the port and gives it back at once, so asking does not keep it from the listener.
bool portTaken(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(port));
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0;
    close(fd);
    return taken;
}

// A file that cannot be opened gives an empty string, which lets callers poll before the listener
// has written.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// oscdump -L on a free port, its output in a file; stopped when destroyed.
class OscDump
{
public:
    OscDump(const std::string& output, const std::vector<std::string>& options) : port(freePort())
    {
        std::vector<std::string> arguments{"oscdump"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(std::to_string(port));
        // The pointers lead into the strings of arguments, which must stay unchanged until the
        // spawn returns.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        started = posix_spawnp(&pid, "oscdump", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // A datagram sent before the listener has bound its port would be lost, so a started
        // process is not enough.
        started = started && waitUntil([&] { return portTaken(port); }, std::chrono::seconds(10));
    }
    ~OscDump()
    {
        // kill with pid 0 would signal the test's own process group. The waitpid afterwards reaps
        // the child.
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    int port;
    bool started = false;
    pid_t pid = 0;
};

TEST_F(OSCClientTest, OscdumpPrintsTheSentMessagesWithTheirTimeTags)
{
    if (system("command -v oscdump > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "oscdump (liblo-tools) is not installed";
    TempFolder folder;
    for (const int alternate : {0, 1})
    {
        SCOPED_TRACE(alternate);
        // The client reads its settings when it is made, so the one from the previous pass is
        // destroyed and the next call of client() picks up the new value.
        Prefs::writeInt(SettingsKeys::OSC_alternateTimestamps, alternate);
        destroyClient();
        const std::string output = folder.path() + "/out" + std::to_string(alternate) + ".txt";
        OscDump dump(output, {"-L"});
        ASSERT_TRUE(dump.started);
        int32_t id = 0;
        ASSERT_TRUE(client().addTarget("Synth", "127.0.0.1", int64_t(dump.port), id, nullptr));
        ASSERT_TRUE(client().addModuleTarget(filter->getUID(), id));
        client().sendParameter(&number(*filter, "Cut off", 440.0));
        // Seconds 0 and fraction 1 is "immediately", which oscdump prints as
        // the time it received the bundle; the bytes are checked elsewhere.
        const std::string message = " /Voice/Filter_1/Cut_off f 440.000000";
        EXPECT_TRUE(waitUntil([&] { return readFile(output).find(message) != std::string::npos; },
                              std::chrono::seconds(10)))
            << readFile(output);
        // With 0 the tag is printed as zeros right before the message; with 1 the listener prints
        // a time of its own, so the zeros must be missing.
        EXPECT_EQ(readFile(output).find("00000000.00000000" + message) != std::string::npos, alternate == 0)
            << readFile(output);
    }
}

} // namespace
} // namespace zentor::test
