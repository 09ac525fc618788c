/*
 * Checks the socket layer of the link: a listener bound to a path, the socket it accepts and the
 * socket a client connects. One thread can listen, connect and then accept, because the kernel
 * queues the connection until it is taken. Calls return 0 or an errno value, so the tests match
 * each failure by its code. The folder is checked when listening starts and the peer's uid when a
 * client is accepted.
 */
#include "platform/hostlink/LinkSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zentor::hostlink;

namespace
{

class LinkSocketTest : public ::testing::Test
{
protected:
    std::string folder;
    std::string path;

    void SetUp() override
    {
        char pattern[] = "/tmp/trunel-link-socket-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/truneltestpipe";
    }
    void TearDown() override
    {
        unlink(path.c_str());
        rmdir(folder.c_str());
    }

    // A listening server with one accepted client.
    void connectPair(LinkListener& listener, LinkSocket& server, LinkSocket& client)
    {
        ASSERT_EQ(listener.listen(path), 0);
        ASSERT_EQ(connectLinkSocket(path, client), 0);
        ASSERT_EQ(listener.accept(1000, geteuid(), server), 0);
    }
};

} // namespace

TEST_F(LinkSocketTest, CarriesOneRequestAndOneReplyPerBlock)
{
    LinkListener listener;
    LinkSocket server, client;
    connectPair(listener, server, client);
    struct stat st
    {
    };
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (int block = 0; block < 3; ++block)
    {
        ASSERT_EQ(client.sendMessage(), 0);
        ASSERT_EQ(server.receiveMessage(), 0);
        ASSERT_EQ(server.sendMessage(), 0);
        ASSERT_EQ(client.receiveMessage(), 0);
    }
    listener.close(); // one client only: the path goes with the listener
    EXPECT_NE(lstat(path.c_str(), &st), 0);
    LinkSocket late;
    EXPECT_NE(connectLinkSocket(path, late), 0);
}

TEST_F(LinkSocketTest, FailedReadsAndWrites)
{
    LinkListener listener;
    LinkSocket server, client;
    connectPair(listener, server, client);

    // Messages of any other size are failed reads.
    for (size_t size : {1u, 3u, 5u, 8u})
    {
        const unsigned char bytes[8] = {};
        ASSERT_EQ(send(client.descriptor(), bytes, size, MSG_NOSIGNAL), static_cast<ssize_t>(size));
        // Each send arrives as one message, so a wrong size fails that read alone and the next
        // read starts at a new message.
        EXPECT_EQ(server.receiveMessage(), EMSGSIZE) << size;
    }
    client.close();
    // A closed peer comes back as an error, so a caller cannot take it for a message.
    EXPECT_EQ(server.receiveMessage(), ECONNRESET);
    EXPECT_NE(server.sendMessage(), 0); // EPIPE, without a signal
}

TEST_F(LinkSocketTest, WaitsBoundedlyAndRefusesAnotherUsersClient)
{
    LinkListener listener;
    ASSERT_EQ(listener.listen(path), 0);
    LinkSocket server;
    EXPECT_EQ(listener.accept(20, geteuid(), server), ETIMEDOUT);

    // The credential seam: this client is not the user the server expects.
    LinkSocket stranger;
    ASSERT_EQ(connectLinkSocket(path, stranger), 0);
    uid_t peer = 0;
    // The uid is handed out even on refusal, which lets a caller name the client it turned away.
    EXPECT_EQ(listener.accept(1000, geteuid() + 1, server, &peer), EACCES);
    EXPECT_EQ(peer, geteuid());
    EXPECT_FALSE(server.isOpen());
    EXPECT_EQ(stranger.receiveMessage(), ECONNRESET); // closed on it

    // The listener keeps waiting for the right client.
    LinkSocket client;
    ASSERT_EQ(connectLinkSocket(path, client), 0);
    EXPECT_EQ(listener.accept(1000, geteuid(), server), 0);
}

TEST_F(LinkSocketTest, ListensOnlyInAPrivateFolder)
{
    LinkListener listener;
    // mkdtemp made the folder 0700; letting others read and enter it is enough for a refusal.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(listener.listen(path), EACCES);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);

    // A non-socket at the path is left alone; a stale socket is replaced.
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    close(fd);
    EXPECT_EQ(listener.listen(path), EEXIST);
    unlink(path.c_str());
    // Closing a bound socket leaves its file behind, which gives the stale path that the next
    // listen has to replace.
    const int staleSocket = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(staleSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(staleSocket);
    EXPECT_EQ(listener.listen(path), 0);
    LinkSocket client;
    EXPECT_EQ(connectLinkSocket(path, client), 0);
}

TEST_F(LinkSocketTest, AsRootClosesAClientOfAnotherUid)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to start a client as another user";
    LinkListener listener;
    // Listening must come before the chmod calls, because it refuses a folder that others can
    // enter.
    ASSERT_EQ(listener.listen(path), 0);
    // Opened up after listening, so that the other user can reach the socket.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    // Mode 0711 lets the other user pass through the folder to the socket without listing it.
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
    const pid_t child = fork();
    if (child == 0)
    {
        // The group changes first, since the process may no longer change it once setuid has given
        // up root.
        if (setgid(12345) != 0 || setuid(12345) != 0)
            _exit(2);
        LinkSocket socket;
        if (connectLinkSocket(path, socket) != 0)
            _exit(3);
        // A failed expectation in the child would not reach the parent's test result, so the exit
        // status carries it: 2 for the change of user, 3 for the connection, 4 for a wrong read
        // result.
        _exit(socket.receiveMessage() == ECONNRESET ? 0 : 4);
    }
    LinkSocket server;
    uid_t peer = 0;
    EXPECT_EQ(listener.accept(2000, geteuid(), server, &peer), EACCES);
    EXPECT_EQ(peer, 12345u);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    chmod(folder.c_str(), 0700);
}
