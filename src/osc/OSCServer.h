#pragma once
// The OSC server: while running it owns the address space (the process-wide
// root) and one receiving thread on a UDP port of 127.0.0.1, or of the
// address "OSC.serverAddress" names. The port is "OSC.serverPort" (3210),
// replaced by the start-up option "OSCServerPort"; 0 binds a free port.
// "OSC.server" 1 starts it at construction.
//
// Threads: start, stop, restart and the settings on the GUI thread. The
// receiving thread runs the handlers of each message with the lock "OSCO"
// held, taken again for every message of a packet; any other thread that
// changes the tree while the server runs holds it too.
// stop and restart wait for the receiving thread to end.

#include "foundation/Mutex.h"
#include "foundation/Singleton.h"
#include "osc/OSCAddressSpace.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

struct OSCThreadControl;
struct OSCAddressRecords;
class NamedObject;
class OSCAddressListener;
class OSCCallback;
class Parameter;
class ParameterSource;
class Trunel;

// The setting that opens the server wider than 127.0.0.1 (dotted IPv4;
// "0.0.0.0" for every interface).
inline constexpr char kOSCServerAddressKey[] = "OSC.serverAddress";

// The server lock "OSCO". It counts the threads waiting for it, so that the
// receiving thread, which takes it for each message of a packet, lets a
// waiting change of the tree go first (takeAfterWaiters).
class OSCServerLock : public Mutex
{
public:
    OSCServerLock() : Mutex("OSCO") {}
    bool lock() override;
    // Waits (briefly, yielding) while another thread waits for the lock,
    // then takes it.
    bool takeAfterWaiters();

private:
    std::atomic<int> waiting{0};
};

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

    OSCServerLock& getLock() { return lock; }
    // The root while running; null otherwise. Read it under getLock().
    OSCContainer* getRoot() const { return root; }
    // The port the receiving thread is bound to; 0 while none is.
    int getBoundPort() const;

    // --- Module and parameter addresses (OSCModuleAddresses.cpp) ---
    // A module's container sits under its group's, the top-level group's is
    // the root; a parameter's method, named after the parameter, sits in
    // its module's container. Names are made safe (sanitizeOSCName) and
    // unique among their siblings with "_1", "_2", ... GUI thread; each does
    // nothing (false) while the server is stopped, and the records go with
    // the tree at stop.

    // The module's container, made with its groups' when absent; the root
    // for null and for the top-level group.
    OSCContainer* getModuleContainer(Trunel* module);
    // Parameters whose owner is no module get no address.
    void addParameterAddress(Parameter* parameter);
    void removeParameterAddress(Parameter* parameter);
    // A method of the module's own, with the receiver as its callback.
    bool addModuleMethod(const std::string& moduleId, const std::string& name, OSCCallback* receiver);
    void removeModuleMethod(const std::string& moduleId, const std::string& name);
    // The module's container with everything below it, and every address
    // whose handler is the module or one of its parameters.
    void removeModuleAddresses(ParameterSource* module);
    // A free address ("synth/freq"), used as named; its containers are made
    // when absent and go when a removal leaves them empty. Any thread that
    // may change the tree (the receiving thread too).
    bool addUserMethod(const std::string& address, OSCCallback* receiver);
    bool removeUserMethod(const std::string& address, OSCCallback* receiver);
    // Every parameter of the pool, then every live module's methods (by
    // id), each module's further addresses after its methods.
    void registerAll();
    // Follows the rename of a module or a parameter.
    void nameChanged(NamedObject* object, const std::string& oldName, const std::string& newName);

    // The server windows' side. Listeners are told after each change.
    void addListener(OSCAddressListener* listener);
    void removeListener(OSCAddressListener* listener);
    // Module id (or "/") -> child module id (empty for a free container) -> name.
    void getChildModules(const std::string& moduleId, std::map<std::string, std::string>& children);
    void getMethodNames(const std::string& moduleId, std::vector<std::string>& names);
    // The container's address and the method name; unchanged for an id
    // without a container.
    void getAddress(const std::string& moduleId, const std::string& method, std::string& address);
    // "/" gives the built-in commands' help texts, a module id its module's.
    bool getMethodDescription(const std::string& moduleId, const std::string& method, std::string& help);

private:
    OSCAddressRecords& addressRecords();
    // The pieces of a user method's address split at "/"; false while the
    // server does not run or for an address of no piece.
    bool userAddressPieces(const std::string& address, std::vector<std::string>& pieces) const;
    void forgetAddressRecords();

    void startThread();
    void endThread();

    std::atomic<bool> running{false};
    OSCContainer* root = nullptr;
    OSCServerLock lock;
    std::shared_ptr<OSCThreadControl> thread;
    std::atomic<bool> normalize{false};
    // Made on first use; shared_ptr so that this header needs no definition.
    std::shared_ptr<OSCAddressRecords> records;
};

// Each of blank, "#", "*", ",", "/", "?", "[", "]", "{" and "}" made "_".
std::string sanitizeOSCName(const std::string& name);

} // namespace zentor
