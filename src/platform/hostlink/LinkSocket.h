#pragma once
// The request/reply channel of the host link: an AF_UNIX SOCK_SEQPACKET
// socket in the user's private run-time folder. Each message is exactly 4
// bytes; its contents mean nothing, its arrival is the signal. The program
// listens for one client, checks the client's credentials, then stops
// listening; the device library connects.

#include <string>
#include <sys/types.h>

namespace zentor::hostlink
{

// One connected end.
class LinkSocket
{
public:
    LinkSocket() = default;
    explicit LinkSocket(int descriptor) : fd(descriptor) {}
    ~LinkSocket() { close(); }
    LinkSocket(const LinkSocket&) = delete;
    LinkSocket& operator=(const LinkSocket&) = delete;
    LinkSocket(LinkSocket&& other) noexcept;
    LinkSocket& operator=(LinkSocket&& other) noexcept;

    bool isOpen() const { return fd >= 0; }
    int descriptor() const { return fd; }

    // Blocks for one message: 0 when it was exactly 4 bytes; ECONNRESET when
    // the peer has closed its end; EMSGSIZE for a message of another size;
    // else the error number.
    int receiveMessage();
    // Sends one 4-byte message (never raises SIGPIPE): 0 or an error number.
    int sendMessage();
    // Waits up to timeoutMs (the whole time unless the peer goes): true
    // when the peer has closed its end.
    bool waitForHangUp(int timeoutMs);
    void close();

private:
    int fd = -1;
};

class LinkListener
{
public:
    LinkListener() = default;
    ~LinkListener() { close(); }
    LinkListener(const LinkListener&) = delete;
    LinkListener& operator=(const LinkListener&) = delete;

    // Listens at path (a stale socket there is removed first). The folder
    // must be a real folder of this user that nobody else may enter
    // (EACCES otherwise); a non-socket at path is left alone (EEXIST).
    int listen(const std::string& path);
    // Waits up to timeoutMs for a client: 0 and the connection; ETIMEDOUT;
    // EACCES when the client's SO_PEERCRED uid is not expectedUid (its
    // connection is closed, *peerUid tells whose it was); else an error.
    int accept(int timeoutMs, uid_t expectedUid, LinkSocket& connection, uid_t* peerUid = nullptr);
    bool isListening() const { return fd >= 0; }
    // Stops listening and removes the path.
    void close();

private:
    int fd = -1;
    std::string boundPath;
};

// The client end: 0 and the connection, or an error number.
int connectLinkSocket(const std::string& path, LinkSocket& connection);

} // namespace zentor::hostlink
