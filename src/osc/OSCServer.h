#pragma once
// The OSC server: while running it owns the address space (the process-wide
// root) and one receiving thread on a UDP port of 127.0.0.1, or of the
// address "OSC.serverAddress" names. The port is "OSC.serverPort" (3210),
// replaced by the start-up option "OSCServerPort"; 0 binds a free port.
// "OSC.server" 1 starts it at construction.
//
// Threads: start, stop, restart and the settings on the GUI thread. The
// receiving thread runs every handler of a packet with the lock "OSCO" held;
// any other thread that changes the tree while the server runs holds it too.
// stop and restart wait for the receiving thread to end.

#include "foundation/Mutex.h"
#include "foundation/Singleton.h"
#include "osc/OSCAddressSpace.h"

#include <atomic>
#include <memory>
#include <string>

namespace zentor
{

struct OSCThreadControl;

// The setting that opens the server wider than 127.0.0.1 (dotted IPv4;
// "0.0.0.0" for every interface).
inline constexpr char kOSCServerAddressKey[] = "OSC.serverAddress";

class OSCServer : public Singleton<OSCServer>
{
public:
    // Registers the built-in commands on a new root; called by start.
    using CommandRegistration = void (*)(OSCContainer& root);
    static void setCommandRegistration(CommandRegistration registration);

    OSCServer();
    ~OSCServer() override;
    OSCServer(const OSCServer&) = delete;
    OSCServer& operator=(const OSCServer&) = delete;

    // Makes the address space and the receiving thread; nothing when a
    // thread exists.
    void start();
    // Ends the thread, waiting for it, and destroys the address space.
    void stop();
    // Replaces the thread by one on the port read again; keeps the tree.
    void restart();
    bool isRunning() const { return running.load(std::memory_order_acquire); }

    void setNormalizeParameterValues(bool on);
    bool getNormalizeParameterValues() const { return normalize.load(std::memory_order_acquire); }

    // The receiving thread, when it ends on a failure.
    void threadDied();

    Mutex& getLock() { return lock; }
    // The root while running; null otherwise. Read it under getLock().
    OSCContainer* getRoot() const { return root; }
    // The port the receiving thread is bound to; 0 while none is.
    int getBoundPort() const;

private:
    void startThread();
    void endThread();

    std::atomic<bool> running{false};
    OSCContainer* root = nullptr;
    Mutex lock{"OSCO"};
    std::shared_ptr<OSCThreadControl> thread;
    std::atomic<bool> normalize{false};
};

} // namespace zentor
