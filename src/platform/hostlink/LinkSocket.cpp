#include "platform/hostlink/LinkSocket.h"

#include "platform/hostlink/LinkLayout.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace zentor::hostlink
{

namespace
{

bool fillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int privateFolderError(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat st
    {
    };
    if (lstat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        return EACCES;
    return 0;
}

} // namespace

LinkSocket::LinkSocket(LinkSocket&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

LinkSocket& LinkSocket::operator=(LinkSocket&& other) noexcept
{
    if (this != &other)
    {
        close();
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

bool LinkSocket::waitForHangUp(int timeoutMs)
{
    if (fd < 0)
        return true;
    pollfd waiting{fd, POLLRDHUP, 0};
    int ready = 0;
    do
        ready = poll(&waiting, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready > 0 && (waiting.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0)
        return true;
    // A request that came early, or a failed poll: the wait still takes its time.
    if (ready != 0)
        usleep(useconds_t(timeoutMs) * 1000);
    return false;
}

int LinkSocket::receiveMessage()
{
    if (fd < 0)
        return EBADF;
    unsigned char message[kLinkMessageSize * 2];
    ssize_t received;
    do
        received = recv(fd, message, sizeof message, MSG_TRUNC);
    while (received < 0 && errno == EINTR);
    if (received < 0)
        return errno;
    if (received == 0)
        return ECONNRESET;
    return received == static_cast<ssize_t>(kLinkMessageSize) ? 0 : EMSGSIZE;
}

int LinkSocket::sendMessage()
{
    if (fd < 0)
        return EBADF;
    const unsigned char message[kLinkMessageSize] = {};
    ssize_t sent;
    do
        sent = send(fd, message, sizeof message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return errno;
    return sent == static_cast<ssize_t>(kLinkMessageSize) ? 0 : EIO;
}

void LinkSocket::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int LinkListener::listen(const std::string& path)
{
    close();
    sockaddr_un address;
    if (!fillAddress(path, address))
        return ENAMETOOLONG;
    if (const int error = privateFolderError(path))
        return error;
    struct stat st
    {
    };
    if (lstat(path.c_str(), &st) == 0)
    {
        if (!S_ISSOCK(st.st_mode))
            return EEXIST;
        ::unlink(path.c_str());
    }
    const int descriptor = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return errno;
    if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        const int error = errno;
        ::close(descriptor);
        return error;
    }
    if (chmod(path.c_str(), 0600) != 0 || ::listen(descriptor, 1) != 0)
    {
        const int error = errno;
        ::close(descriptor);
        ::unlink(path.c_str());
        return error;
    }
    fd = descriptor;
    boundPath = path;
    return 0;
}

int LinkListener::accept(int timeoutMs, uid_t expectedUid, LinkSocket& connection, uid_t* peerUid)
{
    if (fd < 0)
        return EBADF;
    pollfd waiting{fd, POLLIN, 0};
    int ready;
    do
        ready = poll(&waiting, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return errno;
    if (ready == 0)
        return ETIMEDOUT;
    LinkSocket accepted(accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (!accepted.isOpen())
        return errno == EAGAIN ? ETIMEDOUT : errno;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(accepted.descriptor(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return errno;
    if (peerUid != nullptr)
        *peerUid = credentials.uid;
    if (credentials.uid != expectedUid)
        return EACCES;
    connection = std::move(accepted);
    return 0;
}

void LinkListener::close()
{
    if (fd >= 0)
    {
        ::close(fd);
        ::unlink(boundPath.c_str());
    }
    fd = -1;
    boundPath.clear();
}

int connectLinkSocket(const std::string& path, LinkSocket& connection)
{
    sockaddr_un address;
    if (!fillAddress(path, address))
        return ENAMETOOLONG;
    LinkSocket attempt(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!attempt.isOpen())
        return errno;
    if (connect(attempt.descriptor(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno;
    connection = std::move(attempt);
    return 0;
}

} // namespace zentor::hostlink
