#pragma once
// Servers on loopback for the transfer tests: python3's http.server over a
// folder, and a bare listener that only records whether anyone connected.

#include <string>
#include <sys/types.h>

namespace zentor::test
{

// A port that nobody listened on a moment ago.
int freeLoopbackPort();

// python3 -m http.server --bind 127.0.0.1 over the folder, until stop().
// With statusFiles, a small server of its own instead: a file "<path>.404"
// is served as the body of a 404 answer for <path>.
class HttpFolderServer
{
public:
    explicit HttpFolderServer(const std::string& folder, bool statusFiles = false);
    ~HttpFolderServer();
    HttpFolderServer(const HttpFolderServer&) = delete;
    HttpFolderServer& operator=(const HttpFolderServer&) = delete;

    bool running() const { return child > 0; }
    // "http://127.0.0.1:<port>/" followed by the path.
    std::string url(const std::string& path) const;
    void stop();

private:
    int port = 0;
    pid_t child = -1;
};

// A loopback server that misbehaves by path prefix, for the transfer bounds:
// "/forever..." streams 64 KiB pieces without end, "/slow..." sends one byte
// every half second without end, "/redirect..." answers 302 to
// file:///etc/passwd, "/huge..." declares 2 GiB and streams zeros, "/status500..."
// answers 500 with a body; any other path is a file of the folder (404 when
// there is none).
class HostileHttpServer
{
public:
    explicit HostileHttpServer(const std::string& folder);
    ~HostileHttpServer();
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    bool running() const { return child > 0; }
    std::string url(const std::string& path) const;
    void stop();

private:
    int port = 0;
    pid_t child = -1;
};

// openssl s_server on loopback with a self-signed certificate made in the
// folder, answering https requests with its status page.
class SelfSignedTLSServer
{
public:
    explicit SelfSignedTLSServer(const std::string& folder);
    ~SelfSignedTLSServer();
    SelfSignedTLSServer(const SelfSignedTLSServer&) = delete;
    SelfSignedTLSServer& operator=(const SelfSignedTLSServer&) = delete;

    bool running() const { return child > 0; }
    std::string url(const std::string& path) const;

private:
    int port = 0;
    pid_t child = -1;
};

// A socket listening on loopback that accepts nothing by itself.
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return listenPort; }
    // Whether a connection is waiting to be accepted.
    bool wasContacted() const;

private:
    int socket = -1;
    int listenPort = 0;
};

// Waits until something accepts connections on the port, up to 30 seconds
// (a loaded machine starts an interpreter slowly); gives up at once when
// the server's process (if given) has ended.
bool waitForPort(int port, pid_t server = 0);

} // namespace zentor::test
