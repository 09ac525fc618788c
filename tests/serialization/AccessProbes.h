#pragma once
// Probes that see whether a read touched something outside the document:
// a watch on a local file that records any open, and a listening TCP port
// that counts connections (each accepted and closed at once, so a client
// that does connect fails fast instead of waiting).

#include <atomic>
#include <string>
#include <thread>

namespace zentor::test
{

class FileOpenWatch
{
public:
    explicit FileOpenWatch(const std::string& path);
    ~FileOpenWatch();
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    bool watching() const { return watch >= 0; }
    // Whether the file was opened or read since the watch began.
    bool touched();

private:
    int fd = -1;
    int watch = -1;
};

class ConnectionCounter
{
public:
    ConnectionCounter();
    ~ConnectionCounter();
    ConnectionCounter(const ConnectionCounter&) = delete;
    ConnectionCounter& operator=(const ConnectionCounter&) = delete;

    bool listening() const { return port != 0; }
    int getPort() const { return port; }
    std::string url(const std::string& path) const;
    int connections() const { return accepted.load(); }

private:
    void serve();

    int listener = -1;
    int port = 0;
    std::atomic<int> accepted{0};
    std::atomic<bool> stopping{false};
    std::thread server;
};

} // namespace zentor::test
