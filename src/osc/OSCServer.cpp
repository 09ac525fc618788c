/*
 * Controls the life of the OSC server: start builds the address space and then the receiving
 * thread, stop ends the thread before the tree goes, and restart replaces the thread alone. Server
 * and thread share a control block that carries the port, the address and the exit request to the
 * thread, and its bound port and its end back.
 */
#include "osc/OSCServer.h"

#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/ScopedLock.h"
#include "foundation/SettingsKeys.h"
#include "foundation/StartupOptions.h"
#include "osc/OSCThread.h"

#include <arpa/inet.h>

#include <chrono>
#include <thread>

namespace zentor
{

// A thread is counted only while it blocks; a lock taken at the first try leaves the count alone.
bool OSCServerLock::lock()
{
    if (tryLock())
        return true;
    waiting.fetch_add(1, std::memory_order_acq_rel);
    const bool taken = Mutex::lock();
    waiting.fetch_sub(1, std::memory_order_acq_rel);
    return taken;
}

bool OSCServerLock::takeAfterWaiters()
{
    // A waiter stops counting once it holds the lock: the wait below ends
    // when it has it, and the lock then waits for it to be done.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    // The time limit keeps a steady stream of waiters from holding up reception; after 20 ms the
    // lock is taken in ordinary competition.
    while (waiting.load(std::memory_order_acquire) > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    return Mutex::lock();
}

namespace
{

OSCServer::CommandRegistration commandRegistration = nullptr;

in_addr readServerAddress()
{
    in_addr address{};
    // Loopback stays in force when the setting is absent, empty or unreadable, so text that does
    // not parse cannot open the server to other hosts.
    address.s_addr = htonl(INADDR_LOOPBACK);
    std::string text;
    if (!Prefs::readString(kOSCServerAddressKey, &text) || text.empty())
        return address;
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
    {
        logErrorLine() << kOSCServerAddressKey << " is not a dotted IPv4 address: \"" << text
                       << "\"; listening on 127.0.0.1";
        return address;
    }
    return parsed;
}

// The start-up option wins over the setting, and the setting over the default. The range is not
// checked here: OSCThread::openSocket refuses a port outside 0 to 65535.
int readServerPort()
{
    int32_t port = SettingsDefaults::OSC_serverPort;
    Prefs::readInt(SettingsKeys::OSC_serverPort, &port);
    int override = 0;
    if (getStartupOptionInt(StartupOptionNames::OSCServerPort, &override))
    {
        port = override;
        logInfoLine() << "OSC Server port instance override : " << port;
    }
    return port;
}

} // namespace

void OSCServer::setCommandRegistration(CommandRegistration registration)
{
    commandRegistration = registration;
}

OSCServer::OSCServer()
{
    int32_t on = SettingsDefaults::OSC_server;
    Prefs::readInt(SettingsKeys::OSC_server, &on);
    if (on == 1)
        start();
    int32_t normalizeIn = SettingsDefaults::OSC_normalizeParameterValuesIn;
    Prefs::readInt(SettingsKeys::OSC_normalizeParameterValuesIn, &normalizeIn);
    normalize.store(normalizeIn == 1, std::memory_order_release);
    logInfoLine() << "OSCServer - normalizeParameterValues: " << (normalizeIn == 1 ? 1 : 0);
}

OSCServer::~OSCServer()
{
    stop();
}

void OSCServer::start()
{
    if (thread)
        return;
    if (!root)
    {
        // The tree gets its commands before the thread starts, so the first message already finds
        // them.
        ScopedLock hold(lock);
        root = createAddressSpace();
        if (commandRegistration)
            commandRegistration(*root);
    }
    startThread();
    running.store(true, std::memory_order_release);
}

void OSCServer::stop()
{
    if (!isRunning())
        return;
    // The thread must end before the lock is taken here: it needs that lock for each message, and
    // waiting for it with the lock held could block both for good.
    endThread();
    running.store(false, std::memory_order_release);
    ScopedLock hold(lock);
    forgetAddressRecords();
    destroyAddressSpace();
    root = nullptr;
}

void OSCServer::restart()
{
    if (!isRunning())
        return;
    endThread();
    startThread();
}

void OSCServer::setNormalizeParameterValues(bool on)
{
    normalize.store(on, std::memory_order_release);
    logInfoLine() << "OSCServer - normalizeParameterValues: " << (on ? 1 : 0);
}

void OSCServer::threadDied()
{
    logInfo("OSCThread died");
}

int OSCServer::getBoundPort() const
{
    std::shared_ptr<OSCThreadControl> current = thread;
    // The bound port is not cleared when the thread ends, so done has to be looked at first.
    if (!current || current->done.load(std::memory_order_acquire))
        return 0;
    return current->boundPort.load(std::memory_order_acquire);
}

void OSCServer::startThread()
{
    auto control = std::make_shared<OSCThreadControl>();
    control->server = this;
    control->port = readServerPort();
    control->address = readServerAddress();
    auto* receiver = new OSCThread(control);
    if (!receiver->start())
    {
        delete receiver;
        threadDied();
        return;
    }
    // Only the control block is kept. After a successful start the receiver's end is seen through
    // done, which its destructor sets.
    thread = control;
}

void OSCServer::endThread()
{
    if (!thread)
        return;
    OSCThread::die(*thread);
    // The control block holds a plain pointer to this server, so nothing may be torn down before
    // the receiver is gone.
    while (!thread->done.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread.reset();
}

} // namespace zentor
