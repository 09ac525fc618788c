/*
 * Runs the link server inside the test process, with a LinkTestClient at the other end, and checks
 * how its thread starts, serves and ends. Attaching starts the thread; a client then maps the two
 * blocks, waits for serverReady, connects and makes round trips, and the thread runs the block
 * callback before it replies. A detach or a lost client ends the thread, which reports this
 * through the dead callback. The two sides meet in the atomic words of the control block, and the
 * callbacks count in atomics that the test polls. A test must see the thread's end before the
 * objects it was given go away.
 */
#include "devices/SlaveLinkServer.h"

#include "LinkTestClient.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zentor;
using namespace zentor::hostlink;
using zentor::test::LinkTestClient;
using zentor::test::LogCapture;

namespace
{

// Whether a thread of this process waits in the system call, as
// /proc/self/task/<tid>/syscall tells.
bool aThreadWaitsIn(long call)
{
    DIR* tasks = ::opendir("/proc/self/task");
    bool found = false;
    while (dirent* task = tasks != nullptr && !found ? ::readdir(tasks) : nullptr)
    {
        std::ifstream in(std::string("/proc/self/task/") + task->d_name + "/syscall");
        long number = -1;
        // A thread that is not blocked shows the word "running", which fails to parse and may set
        // number to 0. The stream is therefore tested first, because 0 can be a real system call
        // number.
        found = (in >> number) && number == call;
    }
    if (tasks != nullptr)
        ::closedir(tasks);
    return found;
}

// Searching backwards from position 0 can match only at the very start, so this tests for a prefix
// without scanning the whole message.
size_t countStarting(const LogCapture& log, const std::string& start)
{
    size_t found = 0;
    for (const std::string& message : log.messages())
        found += message.rfind(start, 0) == 0 ? 1 : 0;
    return found;
}

// Records what the server asks of the scheduler; refuses when told to.
class FakeScheduling : public LinkSchedulingSystem
{
public:
    int realtimePriorityLimit() override { return 80; }
    int lowestNice() override { return -20; }
    int applyThread(const LinkScheduling& scheduling) override
    {
        // Recorded before the answer, so refused attempts are in the list too.
        threads.push_back(scheduling);
        return refuse ? EPERM : 0;
    }
    int applyNice(int niceValue) override
    {
        nices.push_back(niceValue);
        return refuse ? EPERM : 0;
    }
    // Atomic because the server thread reads it. The two vectors have no lock; tests read them
    // only after a round trip or after the thread's end.
    std::atomic<bool> refuse{false};
    std::vector<LinkScheduling> threads;
    std::vector<int> nices;
};

struct Owner
{
    std::atomic<int> blocks{0};
    std::atomic<int> deaths{0};
    static void process(LinkDataBlock* data, void* user)
    {
        // The running count goes into the first sample, so the client can tell from a reply which
        // call filled it.
        data->audioOut[0] = static_cast<float>(++static_cast<Owner*>(user)->blocks);
    }
    static void dead(void* user) { ++static_cast<Owner*>(user)->deaths; }
};

class LinkServerTest : public ::testing::Test
{
protected:
    // The server gets the address of this object and of owner, so its thread must have ended
    // before the fixture is destroyed.
    FakeScheduling scheduling;
    LinkServerOptions options;
    std::string folder;
    Owner owner;

    void SetUp() override
    {
        char pattern[] = "/tmp/trunel-link-server-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The process id keeps parallel runs apart, and the test name keeps tests of one run
        // apart, since shared memory names are system-wide.
        const std::string tag =
            std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        options = {"/trunel-test-data-" + tag,
                   "/trunel-test-keys-" + tag,
                   folder + "/truneltestpipe",
                   geteuid(),
                   &scheduling,
                   20};
    }
    void TearDown() override
    {
        SharedBlock::unlink(options.dataBlockName);
        SharedBlock::unlink(options.controlBlockName);
        // The socket file goes first, because rmdir removes only an empty folder. Names that are
        // already gone do no harm here.
        unlink(options.socketPath.c_str());
        rmdir(folder.c_str());
    }

    ztr_ah_server* start()
    {
        ztr_ah_server* server = ztr_ah_server_create(options);
        EXPECT_NE(server, nullptr);
        EXPECT_EQ(ztr_ah_server_attach(server, &Owner::process, &Owner::dead, &owner), 0);
        return server;
    }
    // The order matters: mapping is retried until the server has made its blocks, and the
    // connection is tried only once, so it has to wait until serverReady says the server is
    // listening.
    bool connectWhenReady(LinkTestClient& client)
    {
        if (!test::waitUntil([&] { return client.map(options.dataBlockName, options.controlBlockName); }))
            return false;
        if (!test::waitUntil([&] { return client.control().serverReady.load() == 1; }))
            return false;
        return client.connect(options.socketPath);
    }
    // Waits for a count of exactly 1, so a test that starts several servers must set deaths back
    // to 0 each time.
    bool waitForDeath()
    {
        return test::waitUntil([&] { return owner.deaths.load() == 1; });
    }
};

} // namespace

TEST_F(LinkServerTest, WithoutAClientADetachEndsItWithOneDeadCallback)
{
    // With a sleep of 300 ms, the 1000 ms bound below leaves room for about three sleeps before
    // the detach is noticed.
    options.idleSleepMs = 300;
    ztr_ah_server* server = start();
    LinkTestClient client;
    ASSERT_TRUE(test::waitUntil([&] { return client.map(options.dataBlockName, options.controlBlockName); }));
    ASSERT_TRUE(test::waitUntil([&] { return client.control().serverReady.load() == 1; }));
    struct stat st
    {
    };
    ASSERT_EQ(lstat(options.socketPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    const auto detached = std::chrono::steady_clock::now();
    ztr_ah_server_destroy(server);
    ASSERT_TRUE(waitForDeath());
    EXPECT_LT(std::chrono::steady_clock::now() - detached, std::chrono::milliseconds(1000));
    // The client's own mapping stays valid after the server has gone, so the word can still be
    // read.
    EXPECT_EQ(client.control().serverReady.load(), 0);
    // Leaves time for a wrong second callback to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(owner.deaths.load(), 1);
    EXPECT_EQ(owner.blocks.load(), 0);
}

TEST_F(LinkServerTest, ServesEachRequestAtTheClientsScheduling)
{
    ztr_ah_server* server = start();
    LinkTestClient client;
    ASSERT_TRUE(connectWhenReady(client));
    for (int block = 1; block <= 3; ++block)
    {
        ASSERT_TRUE(client.roundTrip(15, 0x100));
        // The reply comes after the callback has run, so the sample already holds this block's
        // number.
        EXPECT_EQ(client.data().audioOut[0], static_cast<float>(block));
    }
    // The scheduling is taken once per value the client reports.
    ASSERT_EQ(scheduling.threads.size(), 1u);
    // Priority 15 asks for the whole real-time limit, which FakeScheduling puts at 80.
    EXPECT_EQ(scheduling.threads[0], (LinkScheduling{SCHED_FIFO, 80}));
    ASSERT_EQ(scheduling.nices.size(), 1u);
    EXPECT_EQ(scheduling.nices[0], -10);

    // A server blocked in its read answers one more request without running
    // the block, then ends.
    ASSERT_TRUE(test::waitUntil([] { return aThreadWaitsIn(SYS_recvfrom); }));
    ztr_ah_server_destroy(server);
    LogCapture log;
    ASSERT_TRUE(client.roundTrip(15, 0x100));
    ASSERT_TRUE(waitForDeath());
    // The fourth request was answered, yet the count stays at 3 because the callback was skipped.
    EXPECT_EQ(owner.blocks.load(), 3);
    EXPECT_TRUE(log.contains("ztr_ah_server die req active!!, skipping callback"));
    EXPECT_EQ(client.control().connected.load(), 0);
    EXPECT_EQ(client.control().serverReady.load(), 0);
    EXPECT_EQ(scheduling.nices.back(), 0); // set back to normal
}

TEST_F(LinkServerTest, ARefusedPriorityIsLoggedOnceAndTheBlocksAreServed)
{
    // Set before the start, so that the very first attempt is refused.
    scheduling.refuse = true;
    ztr_ah_server* server = start();
    LinkTestClient client;
    ASSERT_TRUE(connectWhenReady(client));
    LogCapture log;
    // The four values differ, so each round gives the server a new priority to apply, while the
    // log may carry only one message of each kind.
    for (int priority : {15, 2, 0, INT_MAX})
        ASSERT_TRUE(client.roundTrip(priority, 0x100));
    EXPECT_EQ(owner.blocks.load(), 4);
    EXPECT_EQ(countStarting(log, "Server Thread COULD NOT SET SERVER THREAD PRIORITY!! : "), 1u);
    EXPECT_EQ(log.count("Slave Thread COULD NOT SET SERVER PRIORITY CLASS!!"), 1u);
    ztr_ah_server_destroy(server);
    // The thread may be blocked in its read after the detach; closing the client's end wakes it.
    client.socket.close();
    ASSERT_TRUE(waitForDeath());
}

TEST_F(LinkServerTest, AClientThatGoesAwayEndsTheServer)
{
    enum class Exit
    {
        ClosesBetweenBlocks,
        SendsOddMessage,
        KilledInsideBlock
    };
    for (Exit exit : {Exit::ClosesBetweenBlocks, Exit::SendsOddMessage, Exit::KilledInsideBlock})
    {
        // The same owner serves three servers in turn, and waitForDeath expects the count to reach
        // 1 from 0.
        owner.deaths = 0;
        owner.blocks = 0;
        LogCapture log;
        ztr_ah_server* server = start();
        LinkTestClient client;
        ASSERT_TRUE(connectWhenReady(client));
        ASSERT_TRUE(client.roundTrip());
        if (exit == Exit::ClosesBetweenBlocks)
            client.socket.close();
        else if (exit == Exit::SendsOddMessage)
        {
            // Eight bytes are not the size of a link message, so the server takes this as a failed
            // read and ends, although the client is still connected.
            const unsigned char eight[8] = {};
            ASSERT_EQ(send(client.socket.descriptor(), eight, sizeof eight, MSG_NOSIGNAL), 8);
        }
        else
        {
            // A child holding the socket dies after its request, before the reply.
            const pid_t child = fork();
            if (child == 0)
            {
                client.socket.sendMessage();
                // Leaves without running the exit handlers and flushing the buffers that the child
                // copied from the test process.
                _exit(0);
            }
            // The parent's copy of the descriptor must go as well, or the connection would outlive
            // the child and the server would see no end.
            client.socket.close();
            waitpid(child, nullptr, 0);
        }
        ASSERT_TRUE(waitForDeath());
        // In the killed case timing decides whether the server notices at its reply or at its next
        // read, so either message will do.
        const bool readFailed = log.contains("Slave Thread ReadFile: error or client has disconnected");
        const bool replyFailed = log.contains("Slave Thread error #41");
        EXPECT_TRUE(readFailed || replyFailed) << static_cast<int>(exit);
        EXPECT_EQ(client.control().connected.load(), 0);
        EXPECT_EQ(client.control().serverReady.load(), 0);
        ztr_ah_server_destroy(server); // after the thread ended: touches no freed record
    }
}

// A client that closes clears its word first; when that comes before the
// thread's next read, the thread waits with the word at 0 and must still
// see the client go.
TEST_F(LinkServerTest, AClientThatClearsItsWordAndClosesEndsTheServer)
{
    // The control pointer is filled in after connecting and before the first request. The callback
    // runs only for a request, so it does not meet the null.
    struct Clearing
    {
        LinkControlBlock* control = nullptr;
        std::atomic<int> deaths{0};
        static void process(LinkDataBlock*, void* user)
        {
            // Clearing the word inside the callback puts it before the thread's next read every
            // time, instead of leaving the order to chance.
            static_cast<Clearing*>(user)->control->connected.store(0);
        }
        static void dead(void* user) { ++static_cast<Clearing*>(user)->deaths; }
    } clearing;
    LogCapture log;
    ztr_ah_server* server = ztr_ah_server_create(options);
    LinkTestClient client;
    ASSERT_EQ(ztr_ah_server_attach(server, &Clearing::process, &Clearing::dead, &clearing), 0);
    ASSERT_TRUE(connectWhenReady(client));
    clearing.control = &client.control();
    ASSERT_TRUE(client.roundTrip());
    // Three idle sleeps, 3 x 20 = 60 ms, let the thread settle into waiting with the word at 0
    // before the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * options.idleSleepMs));
    client.socket.close();
    EXPECT_TRUE(test::waitUntil([&] { return clearing.deaths.load() == 1; }, std::chrono::seconds(5)));
    EXPECT_TRUE(log.contains("Slave Thread ReadFile: error or client has disconnected"));
    EXPECT_EQ(client.control().serverReady.load(), 0);
    ztr_ah_server_destroy(server);
}

TEST_F(LinkServerTest, AClientOfAnotherUserIsClosedAndTheServerKeepsWaiting)
{
    // Expecting the next uid makes this process's own client the stranger, so the test needs no
    // second user.
    options.clientUid = geteuid() + 1;
    LogCapture log;
    ztr_ah_server* server = start();
    LinkTestClient stranger;
    ASSERT_TRUE(connectWhenReady(stranger));
    // Connecting succeeds because the uid is checked only once the server accepts; the refusal
    // reaches the client as a reset on its first read.
    EXPECT_EQ(stranger.socket.receiveMessage(), ECONNRESET);
    ASSERT_TRUE(
        test::waitUntil([&] { return countStarting(log, "Slave Thread refused a client of uid ") == 1; }));
    EXPECT_EQ(owner.deaths.load(), 0);
    EXPECT_EQ(stranger.control().serverReady.load(), 1);
    ztr_ah_server_destroy(server);
    ASSERT_TRUE(waitForDeath());
    EXPECT_EQ(owner.blocks.load(), 0);
}

TEST_F(LinkServerTest, AttachFailsWithoutAThreadWhenABlockCannotBeTrusted)
{
    struct Case
    {
        const char* fault;
        off_t size;
        uid_t owner; // 0: this user
    };
    for (const Case& c : {Case{"wrong size", 64, 0}, Case{"another user's", 32, 12345}})
    {
        if (c.owner != 0 && geteuid() != 0)
            continue; // only root can give an object away
        // Made in advance under the control block's name, so that attaching finds this object
        // instead of creating its own.
        const int fd = shm_open(options.controlBlockName.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, c.size), 0);
        if (c.owner != 0)
        {
            ASSERT_EQ(fchown(fd, c.owner, c.owner), 0);
        }
        close(fd);

        LogCapture log;
        ztr_ah_server* server = ztr_ah_server_create(options);
        EXPECT_NE(ztr_ah_server_attach(server, &Owner::process, &Owner::dead, &owner), 0) << c.fault;
        EXPECT_TRUE(countStarting(log, "ztr_ah_server_attach cannot map " + options.controlBlockName) == 1)
            << c.fault;
        // A server whose attach failed is still destroyed by its caller.
        ztr_ah_server_destroy(server);
        // Gives a wrongly started thread time to report before the count is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(owner.deaths.load(), 0) << c.fault; // no thread ever ran
        // A leftover object would be opened again by the next case, with the old owner and size.
        SharedBlock::unlink(options.controlBlockName);
    }
}

TEST(LinkServerOptions, DefaultsPublishUnderTheUsersNamesAndPrivateFolder)
{
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Keeps a copy, since setenv may invalidate the pointer. The pointer itself still tells unset
    // from empty when the value is put back at the end.
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    const char* programTag = std::getenv("TRUNEL_LINK_TAG");
    const std::string savedTag = programTag != nullptr ? programTag : "";
    setenv("TRUNEL_LINK_TAG", "p7", 1);
    const LinkServerOptions options = defaultLinkServerOptions();
    EXPECT_EQ(options.socketPath, "/run/user/4242/truneltestpipe-p7");
    EXPECT_EQ(options.dataBlockName, "/TrunelReWireDasta-" + std::to_string(geteuid()) + "-p7");
    EXPECT_EQ(options.controlBlockName, "/TrunelReWireKeys-" + std::to_string(geteuid()) + "-p7");
    EXPECT_EQ(options.clientUid, geteuid());
    EXPECT_EQ(options.idleSleepMs, 300);
    if (programTag != nullptr)
        setenv("TRUNEL_LINK_TAG", savedTag.c_str(), 1);
    else
        unsetenv("TRUNEL_LINK_TAG");
    if (saved != nullptr)
        setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
