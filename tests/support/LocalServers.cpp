/*
 * Starts servers as child processes on loopback and holds each constructor until its server
 * accepts connections, so that afterwards the object is either ready or says it is not running.
 * The port is chosen here, by binding to port 0 and reading back the number, and handed to the
 * server on its command line. A positive child is a process the object still has to end and reap;
 * -1 means there is none. The silent listener needs no process, as its socket belongs to the test
 * itself.
 */
#include "support/LocalServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace zentor::test
{

namespace
{

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port and the address are both stored in network byte order. Port 0 asks bind for any
    // free port.
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The socket is bound but not yet listening, and the caller closes it. On failure nothing stays
// open and the result is -1.
int boundSocket(int port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    if (descriptor < 0)
        return -1;
    sockaddr_in address = loopback(port);
    if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// After a bind to port 0 this is the only way to learn which number the kernel picked.
int portOf(int descriptor)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

} // namespace

// The socket is closed again before the number is used, because the server process has to bind the
// port itself.
int freeLoopbackPort()
{
    const int descriptor = boundSocket(0);
    const int port = portOf(descriptor);
    ::close(descriptor);
    return port;
}

bool waitForPort(int port, pid_t server)
{
    // 600 attempts with pauses of 50 ms make up the 30 seconds.
    for (int attempt = 0; attempt < 600; ++attempt)
    {
        // Ended, left for the owner to reap.
        siginfo_t ended{};
        // WNOHANG makes waitid return 0 also when the process is still running; si_pid then stays
        // 0, which is why it is compared. WNOWAIT leaves the ended process in place, so the
        // waitpid of its owner still finds it.
        if (server > 0 && ::waitid(P_PID, id_t(server), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == server)
            return false;
        // Each attempt takes a new socket, as the state of one whose connect failed is
        // unspecified.
        const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(port);
        const bool connected =
            ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(descriptor);
        if (connected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// argv: folder, port.
constexpr char kStatusServer[] = R"(
import http.server, os, sys
root, port = sys.argv[1], int(sys.argv[2])
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = os.path.join(root, self.path.lstrip('/'))
        status = 200
        if not os.path.isfile(path):
            status, path = 404, path + '.404'
        body = open(path, 'rb').read() if os.path.isfile(path) else b''
        self.send_response(status)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
http.server.HTTPServer(('127.0.0.1', port), Handler).serve_forever()
)";

// With statusFiles the script handles one connection after another, so a client that holds its
// connection open keeps the next one waiting.
HttpFolderServer::HttpFolderServer(const std::string& folder, bool statusFiles) : port(freeLoopbackPort())
{
    const std::string portText = std::to_string(port);
    child = ::fork();
    if (child == 0)
    {
        // execlp returns only when it fails. The child then exits with 127, waitForPort sees that
        // it has ended, and a machine without python3 gets running() false without the full wait.
        if (statusFiles)
            ::execlp("python3", "python3", "-c", kStatusServer, folder.c_str(), portText.c_str(),
                     static_cast<char*>(nullptr));
        else
            ::execlp("python3", "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                     folder.c_str(), portText.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // stop() also suits a server that has already ended: the signal does nothing and waitpid
    // collects it.
    if (child > 0 && !waitForPort(port, child))
        stop();
}

HttpFolderServer::~HttpFolderServer()
{
    stop();
}

std::string HttpFolderServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + "/" + path;
}

// May be called more than once, and the destructor calls it again. The check matters beyond that:
// kill with -1 would signal every process the user may signal, and with 0 the whole process group
// of the test.
void HttpFolderServer::stop()
{
    if (child <= 0)
        return;
    ::kill(child, SIGTERM);
    // Waits until the process is really gone, so that no zombie is left and the server no longer
    // holds its port.
    int status = 0;
    ::waitpid(child, &status, 0);
    child = -1;
}

// argv: folder, port.
constexpr char kHostileServer[] = R"(
import http.server, os, sys, time, socketserver
root, port = sys.argv[1], int(sys.argv[2])
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        try:
            self.answer()
        except (BrokenPipeError, ConnectionResetError):
            pass
    def answer(self):
        if self.path.startswith('/forever'):
            self.send_response(200)
            self.end_headers()
            piece = b'<a/>' * 16384
            while True:
                self.wfile.write(piece)
        elif self.path.startswith('/slow'):
            self.send_response(200)
            self.end_headers()
            while True:
                self.wfile.write(b' ')
                self.wfile.flush()
                time.sleep(0.5)
        elif self.path.startswith('/redirect'):
            self.send_response(302)
            self.send_header('Location', 'file:///etc/passwd')
            self.send_header('Content-Length', '0')
            self.end_headers()
        elif self.path.startswith('/huge'):
            self.send_response(200)
            self.send_header('Content-Length', str(2 << 30))
            self.end_headers()
            piece = b'\0' * 65536
            for i in range((2 << 30) // 65536):
                self.wfile.write(piece)
        elif self.path.startswith('/status500'):
            body = b'<?xml version="1.0"?><Catalog/>'
            self.send_response(500)
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            path = os.path.join(root, self.path.lstrip('/'))
            if not os.path.isfile(path):
                self.send_response(404)
                self.send_header('Content-Length', '0')
                self.end_headers()
                return
            body = open(path, 'rb').read()
            self.send_response(200)
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
Server(('127.0.0.1', port), Handler).serve_forever()
)";

// The script answers each connection in a thread of its own, so a client held by an endless answer
// does not block the requests that follow.
HostileHttpServer::HostileHttpServer(const std::string& folder) : port(freeLoopbackPort())
{
    const std::string portText = std::to_string(port);
    child = ::fork();
    if (child == 0)
    {
        ::execlp("python3", "python3", "-c", kHostileServer, folder.c_str(), portText.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child > 0 && !waitForPort(port, child))
        stop();
}

HostileHttpServer::~HostileHttpServer()
{
    stop();
}

std::string HostileHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + "/" + path;
}

// SIGTERM keeps its default action in the script, so it ends the process even while threads are
// still streaming.
void HostileHttpServer::stop()
{
    if (child <= 0)
        return;
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    child = -1;
}

// The key and certificate must exist before the server starts, as it loads them at startup;
// std::system returns only after they are written.
SelfSignedTLSServer::SelfSignedTLSServer(const std::string& folder) : port(freeLoopbackPort())
{
    const std::string key = folder + "/tls-key.pem";
    const std::string certificate = folder + "/tls-certificate.pem";
    // -nodes leaves the key without a passphrase, which the server would otherwise ask for. The
    // quotes allow spaces in the folder's name.
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout '" + key + "' -out '" +
        certificate + "' >/dev/null 2>&1";
    // No process has been started at this point, so child is still -1 and running() is false.
    if (std::system(make.c_str()) != 0)
        return;
    const std::string accept = "127.0.0.1:" + std::to_string(port);
    child = ::fork();
    if (child == 0)
    {
        ::execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(), "-cert",
                 certificate.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child > 0 && !waitForPort(port, child))
    {
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
        // Makes running() false and lets the destructor return early, as the process is already
        // reaped.
        child = -1;
    }
}

SelfSignedTLSServer::~SelfSignedTLSServer()
{
    if (child <= 0)
        return;
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
}

std::string SelfSignedTLSServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(port) + "/" + path;
}

SilentListener::SilentListener() : socket(boundSocket(0))
{
    // Once the socket listens, the kernel completes connections by itself: a client connects and
    // then waits for an answer that does not come. If the bind failed, port() stays 0.
    if (socket >= 0)
    {
        ::listen(socket, 4);
        listenPort = portOf(socket);
    }
}

SilentListener::~SilentListener()
{
    if (socket >= 0)
        ::close(socket);
}

// A listening socket polls as readable while a connection is queued. Nothing takes it from the
// queue, so asking again gives the same answer. The 100 ms leave room for a connection still on
// its way; without a socket, poll skips the negative descriptor and the result is false.
bool SilentListener::wasContacted() const
{
    pollfd waiting{socket, POLLIN, 0};
    return ::poll(&waiting, 1, 100) > 0;
}

} // namespace zentor::test
