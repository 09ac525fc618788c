#pragma once
// An X server of the test program's own: Xvfb on the first free display,
// which it reports through -displayfd. The server dies with the program.

#include <string>
#include <sys/types.h>

namespace zentor::test
{

class XvfbServer
{
public:
    // Starts "Xvfb -displayfd N -screen 0 <screen>" and waits until it has
    // reported its display; throws std::runtime_error when it does not start.
    explicit XvfbServer(const std::string& screen = "1280x1024x24");
    // Stops the server and waits for it.
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":<number>", what DISPLAY takes.
    const std::string& display() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};

} // namespace zentor::test
