/*
 * Runs a real OSCServer on UDP sockets of this machine and checks how it starts, stops, picks its
 * port and address, and treats good and malformed datagrams. The port comes from a start-up
 * options file, mostly as 0, which lets the system choose a free one, so tests wait for
 * getBoundPort to leave 0 before they send. Handlers run on the server's receiving thread and
 * leave their results in shared state that the test thread polls. Log lines are mostly checked
 * after stop, when that thread has written its last one. The server and the monitor are
 * singletons, destroyed after each test.
 */
#include "osc/OSCServer.h"
#include "OSCTestSupport.h"
#include "foundation/Prefs.h"
#include "foundation/ScopedLock.h"
#include "foundation/StartupOptions.h"
#include "osc/OSCArguments.h"
#include "osc/OSCMonitor.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare environ; it is handed on so that spawned programs
// inherit this environment.
extern char** environ;

namespace
{

using namespace zentor;
using namespace zentor::test;

// Arrays rather than literals, because a handler's user data is a void pointer, to which a string
// literal does not convert. The server keeps the pointers, so they need static storage.
char serverPlayTag[] = "play";
char serverXTag[] = "x";
char serverLaterTag[] = "later";

// Runs whenever the server builds a new root, so a stop followed by a start leaves exactly these
// two addresses, in this order.
void registerTestCommands(OSCContainer& root)
{
    newMethod("play", &root, recordingHandler, serverPlayTag);
    newMethod("x", &root, recordingHandler, serverXTag);
}

// Atomic, since the receiving thread adds to it while the test thread polls it.
std::atomic<uint64_t> countedMessages{0};

// Parses like a real handler, which draws the log lines for bad arguments, but keeps only a count.
// recordingHandler would store each call and so add to the memory that the flood test measures.
void countingHandler(const char*, void*, int32_t length, const char* arguments, uint64_t,
                     const OSCReturnAddress*)
{
    OSCArgument argument;
    parseFirstArgument(length, arguments, argument);
    countedMessages.fetch_add(1);
}

// A port of 127.0.0.1 that was free a moment ago.
int unusedPort()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, so the system picks one, and getsockname then tells which.
    bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    close(fd);
    return ntohs(local.sin_port);
}

// Tries to bind the port itself and lets go of it at once. Any failure to bind counts as in use.
bool portInUse(int port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(port));
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool taken = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0;
    close(fd);
    return taken;
}

// Waits for the program to end and gives its exit code, or -1 if it could not be started or was
// ended by a signal.
int runProgram(std::vector<std::string> arguments)
{
    // The spawn call wants writable strings and a null at the end. The pointers lead into the
    // by-value copy of the arguments, which lives until the function returns.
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

// The second number in statm is the resident size in pages: 5000 pages of 4096 bytes give
// 20480000.
size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t total = 0;
    size_t resident = 0;
    statm >> total >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

// TearDown runs before the members are destroyed, so the server's thread and the monitor are gone
// before the window, the log capture and the settings they use.
class OSCServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearOSCCalls();
        setPortOverride("0");
        OSCServer::setCommandRegistration(registerTestCommands);
        Singleton<OSCMonitor>::get()->addWindow(&window);
    }

    void TearDown() override
    {
        // The server goes first, because its thread can hand lines to the monitor for as long as
        // it runs.
        Singleton<OSCServer>::destroy();
        Singleton<OSCMonitor>::destroy();
        OSCServer::setCommandRegistration(nullptr);
        clearStartupOptions();
    }

    // Drops the options loaded before, so just the new port holds. A running server keeps its port
    // until the next start or restart.
    void setPortOverride(const std::string& port)
    {
        clearStartupOptions();
        ASSERT_TRUE(loadStartupOptionsFile(folder.write("options.ini", "OSCServerPort = " + port + "\n")));
    }

    // The port is bound on the server's own thread after start has returned, hence the wait.
    // ASSERT_TRUE cannot be used in a function that returns a value, so a timeout is recorded as a
    // failure and the test goes on.
    OSCServer& startedServer()
    {
        OSCServer& server = Singleton<OSCServer>::instance();
        server.start();
        EXPECT_TRUE(waitUntil([&] { return server.getBoundPort() != 0; }, std::chrono::seconds(10)));
        return server;
    }

    // Lets the monitor hand over until the window has a batch of that list.
    std::vector<std::string> monitorLines(const std::string& list)
    {
        std::vector<std::string> lines;
        waitUntil(
            [&]
            {
                // The monitor hands its lines to the window from this call, on the test thread, so
                // the batches need no lock.
                Singleton<OSCMonitor>::instance().idle();
                for (auto& batch : window.batches)
                    if (batch.first == list)
                        lines.insert(lines.end(), batch.second.begin(), batch.second.end());
                // Batches of the other lists are thrown away here too, so they cannot be asked for
                // afterwards.
                window.batches.clear();
                return !lines.empty();
            },
            std::chrono::seconds(5));
        return lines;
    }

    bool waitForCalls(size_t count)
    {
        return waitUntil([&] { return oscCalls().size() >= count; }, std::chrono::seconds(10));
    }

    TempSettings settings;
    TempFolder folder;
    LogCapture log;
    RecordingMonitorWindow window;
};

TEST_F(OSCServerTest, TheServerSettingStartsItAndStopEndsTheThreadWithoutAHandlerCall)
{
    // With this setting on, creating the instance is enough: the server runs without a call to
    // start.
    Prefs::writeInt("OSC.server", 1);
    OSCServer& server = Singleton<OSCServer>::instance();
    EXPECT_TRUE(server.isRunning());
    ASSERT_TRUE(waitUntil([&] { return server.getBoundPort() != 0; }, std::chrono::seconds(10)));
    const std::string started = "OSCThread started on port " + std::to_string(server.getBoundPort());
    EXPECT_TRUE(waitUntil([&] { return log.contains(started); }, std::chrono::seconds(10)));
    EXPECT_TRUE(portInUse(server.getBoundPort()));

    Singleton<OSCMonitor>::instance().setEnabled(true, nullptr);
    auto begin = std::chrono::steady_clock::now();
    // No datagram is sent in this test, so stop has to wake the waiting thread by itself. Whatever
    // it uses for that must reach neither a handler nor the monitor, which is switched on to show
    // it.
    server.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    EXPECT_TRUE(log.contains("OSCServer exited"));
    // The thread has written its last line before stop returns.
    EXPECT_TRUE(log.contains("OSCThread::~OSCThread()"));
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.getRoot(), nullptr);
    Singleton<OSCMonitor>::instance().idle();
    EXPECT_TRUE(window.batches.empty());
    EXPECT_TRUE(oscCalls().empty());

    // Started again, it has only what the registration gives it.
    server.start();
    ASSERT_NE(server.getRoot(), nullptr);
    EXPECT_EQ(server.getRoot()->methodNames, (std::vector<std::string>{"play", "x"}));
}

TEST_F(OSCServerTest, TheStartUpOptionReplacesThePortSetting)
{
    // The test needs a known port number, so it cannot let the system choose and is skipped where
    // 9100 is taken.
    if (portInUse(9100))
        GTEST_SKIP() << "port 9100 is in use here";
    Prefs::writeInt("OSC.serverPort", 9000);
    setPortOverride("9100");
    OSCServer& server = startedServer();
    EXPECT_EQ(server.getBoundPort(), 9100);
    EXPECT_TRUE(log.contains("OSC Server port instance override : 9100"));
    // The warning is for addresses beyond loopback, so the default address must not bring it up.
    EXPECT_FALSE(log.contains(
        "OSC server listening on 127.0.0.1:9100; any host that reaches it can drive the program"));
}

TEST_F(OSCServerTest, APortOutsideTheUDPRangeIsABindFailureNotAnotherPort)
{
    setPortOverride("70000");
    OSCServer& server = Singleton<OSCServer>::instance();
    server.start();
    ASSERT_TRUE(waitUntil([&] { return log.contains("OSCThread died"); }, std::chrono::seconds(10)));
    // Running means started and not yet stopped; it stays true when the thread could not bind, and
    // only the port of 0 tells the difference.
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(server.getBoundPort(), 0);
    // 70000 cut to 16 bits is 70000 - 65536 = 4464, the port a careless conversion would open.
    EXPECT_FALSE(log.contains("OSCThread started on port 4464"));
}

TEST_F(OSCServerTest, APortInUseLeavesTheServerRunningWithoutAThreadUntilARestart)
{
    int port = unusedPort();
    std::string portText = std::to_string(port);
    std::vector<std::string> dumpArguments{"oscdump", portText};
    std::vector<char*> argv;
    for (std::string& argument : dumpArguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t dump = 0;
    ASSERT_EQ(posix_spawnp(&dump, "oscdump", nullptr, nullptr, argv.data(), environ), 0);
    // The spawn returns before oscdump has opened its socket, so the server may start only once
    // the port is seen to be taken.
    bool taken = waitUntil([&] { return portInUse(port); }, std::chrono::seconds(10));

    setPortOverride(portText);
    OSCServer& server = Singleton<OSCServer>::instance();
    server.start();
    bool died = waitUntil([&] { return log.contains("OSCThread died"); }, std::chrono::seconds(10));
    // The child is ended and reaped before the assertions, since a failing one leaves the test and
    // would leave oscdump running.
    kill(dump, SIGTERM);
    waitpid(dump, nullptr, 0);
    ASSERT_TRUE(taken);
    ASSERT_TRUE(died);
    bool bindLine = false;
    // The line ends in an error text that is not fixed here, so only its beginning is compared.
    for (const std::string& message : log.messages())
        bindLine |= message.rfind("unable to bind OSCServer port: " + portText + " with error ", 0) == 0;
    EXPECT_TRUE(bindLine);
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(server.getBoundPort(), 0);

    // An address added while no thread runs survives the restart.
    {
        // The receiving thread walks the address tree under this lock, so changes to the tree take
        // it too.
        ScopedLock hold(server.getLock());
        newMethod("later", server.getRoot(), recordingHandler, serverLaterTag);
    }
    setPortOverride("0");
    // Unlike stop and then start, restart keeps the root with its added addresses, and it reads
    // the port option again.
    server.restart();
    ASSERT_TRUE(waitUntil([&] { return server.getBoundPort() != 0; }, std::chrono::seconds(10)));
    ASSERT_EQ(runProgram({"oscsend", "127.0.0.1", std::to_string(server.getBoundPort()), "/later", "i", "3"}),
              0);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(oscCallTags(), std::vector<std::string>{"later"});
}

TEST_F(OSCServerTest, MessagesFromOscsendReachTheirHandlersOrTheUnmatchedList)
{
    OSCServer& server = startedServer();
    std::string port = std::to_string(server.getBoundPort());
    Singleton<OSCMonitor>::instance().setEnabled(true, nullptr);

    ASSERT_EQ(runProgram({"oscsend", "127.0.0.1", port, "/nosuch", "ifs", "7", "0.5", "abc"}), 0);
    EXPECT_EQ(monitorLines("unmatched"), std::vector<std::string>{"127.0.0.1 : /nosuch 7 0.500000 abc"});

    // Doubles and the T tag leave no entry in the argument list: "di" with 1.5 and 7 yields just
    // 7, and T takes no value, so 5 belongs to the i. In the last case the handler of play sees
    // the address as sent, "/p?ay".
    const struct
    {
        std::vector<std::string> message;
        int32_t expected;
    } cases[] = {
        {{"/x", "di", "1.5", "7"}, 7},
        {{"/x", "Ti", "5"}, 5},
        {{"/p?ay", "i", "9"}, 9},
    };
    for (const auto& c : cases)
    {
        clearOSCCalls();
        std::vector<std::string> command{"oscsend", "127.0.0.1", port};
        command.insert(command.end(), c.message.begin(), c.message.end());
        ASSERT_EQ(runProgram(command), 0);
        ASSERT_TRUE(waitForCalls(1)) << c.message[0];
        std::vector<OSCCall> calls = oscCalls();
        ASSERT_EQ(calls[0].arguments.size(), 1u) << c.message[0] << " " << c.message[1];
        EXPECT_EQ(calls[0].arguments[0].intValue, c.expected) << c.message[1];
        EXPECT_EQ(calls[0].address, c.message[0]);
    }
}

TEST_F(OSCServerTest, TheServerListensOnLoopbackOnlyUnlessTheAddressSettingOpensIt)
{
    OSCServer& server = startedServer();
    int port = server.getBoundPort();
    std::string message = oscString("/play") + oscString(",i") + oscWord(1);
    ASSERT_TRUE(sendDatagram("127.0.0.2", port, message));
    ASSERT_TRUE(sendDatagram("127.0.0.1", port, oscString("/x") + oscString(",i") + oscWord(2)));
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(oscCallTags(), std::vector<std::string>{"x"});

    server.stop();
    clearOSCCalls();
    Prefs::writeString("OSC.serverAddress", "0.0.0.0");
    server.start();
    ASSERT_TRUE(waitUntil([&] { return server.getBoundPort() != 0; }, std::chrono::seconds(10)));
    // Port 0 may give another number at each start, so it is read again.
    port = server.getBoundPort();
    // The thread logs the line after it has bound the port.
    const std::string listening = "OSC server listening on 0.0.0.0:" + std::to_string(port) +
                                  "; any host that reaches it can drive the program";
    EXPECT_TRUE(waitUntil([&] { return log.contains(listening); }, std::chrono::seconds(10)));
    ASSERT_TRUE(sendDatagram("127.0.0.2", port, message));
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(oscCallTags(), std::vector<std::string>{"play"});
}

TEST_F(OSCServerTest, RawDatagramsFromThePythonSenderAreTakenApartOrDropped)
{
    OSCServer& server = startedServer();
    auto x = [](uint32_t value) { return oscString("/x") + oscString(",i") + oscWord(value); };
    auto play = [](uint32_t value) { return oscString("/play") + oscString(",i") + oscWord(value); };
    std::string badElement = oscBundle({x(9)});
    // The element's size word follows the 8 bytes of "#bundle" and the 8 of the time tag, so byte
    // 19 is its lowest. It turns the true size of 12 into 2.
    badElement[19] = 2;
    const std::vector<std::string> packets = {
        "00112233445566778899aabbcc",                // 13 bytes
        toHex(std::string("#bundle\0\0\0\0\0", 12)), // a bundle under 16 bytes
        toHex(badElement),                           // an element size not a multiple of four
        toHex("/x" + std::string(6, 'y')),           // an address without its zero byte
        "zeros:65507",                               // over the buffer
        toHex(oscBundle({x(1), oscBundle({play(2), x(3)}), play(4)}, ~uint64_t(0))),
        toHex(x(5)),
    };
    ASSERT_TRUE(sendRaw("127.0.0.1", server.getBoundPort(), packets));
    ASSERT_TRUE(waitForCalls(5));
    std::vector<std::pair<std::string, int32_t>> called;
    for (const OSCCall& call : oscCalls())
        called.emplace_back(call.tag, call.arguments.empty() ? -1 : call.arguments[0].intValue);
    // A bundle's own messages are called before those of a bundle nested in it, so 1 and 4 come
    // before 2 and 3. The time tag with all bits set delays nothing, and the final 5 shows that
    // the bad packets did not end the thread.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"x", 1}, {"play", 4}, {"play", 2}, {"x", 3}, {"x", 5}};
    EXPECT_EQ(called, expected);
    server.stop();
    EXPECT_TRUE(log.contains("OSCThread dropped 1 datagrams over 10000 bytes"));
}

TEST_F(OSCServerTest, AFloodOfMalformedDatagramsCostsBoundedMemoryAndLogLines)
{
    OSCServer& server = startedServer();
    int port = server.getBoundPort();
    {
        ScopedLock hold(server.getLock());
        newMethod("count", server.getRoot(), countingHandler, nullptr);
    }
    const std::string garbage(13, 'g');
    const std::string badString = oscString("/count") + oscString(",s") + std::string("a\x01\0\0", 4);
    // With no type tags the argument's type has to be guessed. The word is sent as 7f ff ff 01,
    // and read in little-endian order that is 0x01ffff7f, the 33554303 in the log line counted
    // below.
    const std::string heuristic = oscString("/count") + oscWord(0x7fffff01);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The result is ignored: datagrams may be lost when the receiver falls behind, so nothing
    // below relies on how many arrive.
    auto send = [&](const std::string& bytes)
    { sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to); };
    // Warm up, so that what the first datagrams allocate is counted before.
    for (int i = 0; i < 2000; ++i)
        send(i % 2 ? badString : heuristic);
    waitUntil([] { return countedMessages.load() > 0; }, std::chrono::seconds(10));
    // Gives the server time to work off the rest of the warm-up before memory is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    size_t before = residentBytes();

    for (int i = 0; i < 200000; ++i)
        send(i % 3 == 0 ? garbage : i % 3 == 1 ? badString : heuristic);
    clearOSCCalls();
    const std::string valid = oscString("/x") + oscString(",i") + oscWord(11);
    // One message could be lost in the full queue, so it is sent again every 20 ms until a call is
    // recorded.
    bool handled = waitUntil(
        [&]
        {
            send(valid);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return !oscCalls().empty();
        },
        std::chrono::seconds(60));
    close(fd);
    size_t after = residentBytes();
    ASSERT_TRUE(handled);
    EXPECT_EQ(oscCalls().at(0).arguments.at(0).intValue, 11);
    // 2 MiB over 200000 datagrams is about 10 bytes each, so keeping even a little of each would
    // show. The difference is worked out only on failure, when after is the larger.
    EXPECT_LT(after, before + 2 * 1024 * 1024) << "grew by " << (after - before) << " bytes";

    server.stop();
    size_t stringLines = log.count("OSCServer: Type tag said this arg is a string but it's not!");
    size_t heuristicLines = 0;
    for (const std::string& message : log.messages())
        heuristicLines += message == "Heuristic unknown type: 33554303" ? 1 : 0;
    EXPECT_GE(stringLines, 1u);
    // About 66667 datagrams of each kind were sent, against 1200 lines allowed. The lines held
    // back must still be owned up to by a line that says more were not logged.
    EXPECT_LE(stringLines, 10u * 120);
    EXPECT_LE(heuristicLines, 10u * 120);
    bool counted = false;
    for (const std::string& message : log.messages())
        counted |= message.find("more lines not logged") != std::string::npos;
    EXPECT_TRUE(counted);
}

} // namespace
