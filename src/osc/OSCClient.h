#pragma once
// The OSC client: a list of targets (name, host, port, each with its open
// endpoint), which modules are sent to which targets, and the sending thread
// that writes every outgoing datagram.
//
// A send (a parameter change, an OSC module's message) runs on the caller's
// thread, the audio thread too: it reads the send map from a published
// snapshot, copies the address pieces and arguments into a fixed record in a
// claimed cell of a bounded lock-free queue and one copy per further target;
// a full queue drops the request and counts it. It allocates nothing, takes no lock and
// touches no socket. The sending thread sanitizes the address, writes the
// bundle with liblo (1024 bytes at most; a longer message is dropped,
// counted and logged once) and sends one datagram per message, the ready
// ones of an endpoint together (one system call for up to 64), then hands
// the monitor their lines. A removed or changed target's endpoint is retired
// through the queue behind its last request, so it lives until that request
// is sent.
//
// Settings: "OSC.servers" (the targets), "OSC.sendingServers" (those of them
// that send; in older settings without it a target sends when it is on this
// machine or "OSC.allowRemoteTargets" is 1), "OSC.client" (1 starts the
// thread at construction), "OSC.normalizeParameterValuesOut", "OSC.alternateTimestamps".
//
// Threads and locks: targets, send entries, windows and the thread switch on
// the GUI thread (the patch reader, the client window, the canvas menu).
// "OSCCT2OSC" guards the send map, "OSCCS" the targets; whenever both are
// held the send lock is taken first. A host is resolved before either lock
// is taken.

#include "foundation/EpochPublication.h"
#include "foundation/Mutex.h"
#include "foundation/Singleton.h"
#include "model/groups/TrunelGroupListener.h"
#include "osc/OSCClientQueue.h"

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zentor
{

class OSCClientNetwork;
class Parameter;
class Trunel;
struct OSCClientControl;

// One open target: its socket bound to a free local port and the address
// resolved when it was opened. Owned by its target; a removed or replaced
// one is retired through the queue behind its last request, and the
// consumer deletes it (closing the socket).
struct OSCTargetEndpoint
{
    int32_t id = 0;
    std::string name;
    std::string host;
    int32_t port = 0;
    // False: kept (listed, saved) but sent nothing.
    bool sending = true;
    int socket = -1;
    sockaddr_in address{};
    OSCClientNetwork* network = nullptr;

    ~OSCTargetEndpoint();
};

// One argument of an outgoing message: kind 0 float, 1 text, 2 and 3
// integer. text stays valid during the call.
struct OSCSendArgument
{
    int32_t kind = 0;
    float floatValue = 0;
    const char* text = nullptr;
    int32_t integerValue = 0;
};

// What the client tells the client window of target changes made elsewhere.
// Called on the thread that made the change (the GUI thread), after the
// target lock is released.
class OSCClientWindow
{
public:
    virtual ~OSCClientWindow() = default;
    virtual void targetAdded(const std::string& name, int32_t id) = 0;
    virtual void targetChanged(const std::string& name, int32_t id) = 0;
    virtual void targetRemoved(int32_t id) = 0;
};

// Datagrams, counted since construction. Once the queue is empty,
// queued = sent + dropped.
struct OSCClientCounts
{
    uint64_t queued = 0;
    uint64_t sent = 0;
    uint64_t dropped = 0;
    // Of dropped: the queue was full; the message was over 1024 bytes; the
    // request was still queued when the thread stopped or the client ended.
    uint64_t droppedFull = 0;
    uint64_t droppedOversized = 0;
    uint64_t droppedUnsent = 0;
};

class OSCClient : public Singleton<OSCClient>, public TrunelGroupListener
{
public:
    static constexpr size_t kQueueRecords = 2048;
    static constexpr size_t kPacketBytes = 1024;
    // Address pieces: the module, its groups and the name.
    static constexpr size_t kMaxAddressPieces = 64;

    // Loads the targets, then starts the thread when "OSC.client" is 1.
    OSCClient();
    // Stops the thread, drops the queued requests, closes every endpoint.
    ~OSCClient() override;
    OSCClient(const OSCClient&) = delete;
    OSCClient& operator=(const OSCClient&) = delete;

    // --- Targets (GUI thread) ---

    void getTargetIds(std::vector<int32_t>& out);
    bool getTarget(int32_t id, std::string& name, std::string& host, uint32_t& port);
    // The user's form (the client window): opens the target under the next
    // id, sending or kept without sending as the user chose; false when the
    // host does not resolve, the socket cannot be made, the port is outside
    // 1 to 65535 or the name or host holds ";". Tells every window but the
    // caller.
    bool addTarget(const std::string& name, const std::string& host, int64_t port, int32_t& id,
                   OSCClientWindow* caller, bool sending = true);
    // The patch reader's form: the target sends only when the document lets
    // it (sending) and its resolved address is this machine's or
    // "OSC.allowRemoteTargets" is 1; otherwise it is kept without sending
    // (logged) until the user chooses to send to it in the client window.
    bool addTarget(const std::string& name, const std::string& host, uint32_t port, bool sending,
                   int32_t& id);
    // Opens a new endpoint for the host and port, then replaces the target's;
    // false (the target unchanged) on the refusals of addTarget or when there
    // is no such target. The target then sends or is kept without sending
    // as the user chose.
    bool updateTarget(int32_t id, const std::string& name, const std::string& host, int64_t port,
                      OSCClientWindow* caller, bool sending = true);
    // False for a target kept without sending and for no target.
    bool isSending(int32_t id);
    // Drops the target and every send entry for it.
    bool removeTarget(int32_t id, OSCClientWindow* caller);
    void addClientWindow(OSCClientWindow* window);
    void removeClientWindow(OSCClientWindow* window);

    // --- Send entries (GUI thread) ---

    bool hasModuleTarget(const std::string& moduleId, int32_t targetId);
    // False when the target does not exist or the pair does; otherwise the
    // client follows the module's group to drop the entries of a module
    // removed from it.
    bool addModuleTarget(const std::string& moduleId, int32_t targetId);
    bool removeModuleTarget(const std::string& moduleId, int32_t targetId);
    // Ascending module ids.
    void getModulesOfTarget(std::vector<std::string>& out, int32_t targetId);
    void groupChanged(const TrunelGroupEvent& event) override;

    // --- Sending (any thread, real-time ones too) ---

    // The parameter's value to every target of its module; a choice also
    // sends its text under the name with "_str".
    void sendParameter(Parameter* parameter);
    // One message under the address as given.
    void sendMessage(const std::string& moduleId, const std::string& address,
                     const OSCSendArgument* arguments, size_t count);
    // One message under the module's address and the name.
    void sendModuleMessage(const Trunel& module, const std::string& name, const OSCSendArgument* arguments,
                           size_t count);

    // --- Thread and options ---

    bool isRunning() const { return running.load(std::memory_order_acquire); }
    // GUI thread: starts the sending thread when there is none.
    void startThread();
    // GUI thread: ends the sending thread at once, waiting for it; requests
    // still queued are dropped.
    void stopThread();
    void setNormalizeParameterValues(bool on);
    bool getNormalizeParameterValues() const { return normalize.load(std::memory_order_relaxed); }
    bool getAlternateTimestamps() const;
    OSCClientCounts counts() const;

    // "/" and the sanitized name of each enclosing group below the top-level
    // group and of the module, then "/" and the sanitized name.
    static std::string buildAddress(const Trunel& module, const std::string& name);
    // Blanks and # * , / ? [ ] { } become "_".
    static std::string sanitizeName(const std::string& name);

private:
    struct Target
    {
        OSCTargetEndpoint* endpoint = nullptr;
    };
    // The send map as senders read it: entries sorted by module id, each
    // with a sending endpoint.
    struct SendSnapshot
    {
        struct Entry
        {
            std::string module;
            OSCTargetEndpoint* endpoint;
        };
        std::vector<Entry> entries;
    };

    // Whether an opened target sends: as chosen, or only when it is on this
    // machine or remote targets are allowed.
    enum class Sending
    {
        Yes,
        No,
        WhenLocal
    };
    // Resolves and opens; null (logged) on failure.
    OSCTargetEndpoint* openTarget(int32_t id, const std::string& name, const std::string& host, int64_t port,
                                  Sending sending);
    void loadTargets();
    // Caller holds the target lock.
    void saveTargets();
    bool addTargetAs(const std::string& name, const std::string& host, int64_t port, Sending sending,
                     int32_t& id, OSCClientWindow* caller);
    // Caller holds the send lock: builds and publishes the send map.
    void publishSnapshot();
    void followGroupOf(const std::string& moduleId);
    std::vector<OSCClientWindow*> otherWindows(OSCClientWindow* caller);
    // Caller holds the send lock: the module's send entry for the target,
    // sendMap.end() when there is none.
    std::multimap<std::string, int32_t>::iterator sendEntry(const std::string& moduleId, int32_t targetId);
    // Under the target lock: whether the target exists.
    bool knowsTarget(int32_t targetId);
    // Under both locks: the target of the id handed to change, which gives
    // back the endpoint that leaves it; the targets saved, the windows other
    // than the caller's into told, then the send map published and the
    // endpoint retired. False when there is no such target.
    template <class Change>
    bool replaceTarget(int32_t id, OSCClientWindow* caller, std::vector<OSCClientWindow*>& told,
                       Change&& change);
    // Fills a record (fill returns false when it does not fit) once the
    // module is found to have targets, in the queue's cell when one is free,
    // then queues it for each; an oversized one is only counted.
    template <class Fill> void queueForModule(const std::string& moduleId, Fill&& fill);
    // GUI thread, after the endpoint left the target map and the published
    // send map: frees it once every request queued for it is done.
    void retireEndpoint(OSCTargetEndpoint* endpoint);
    // Consumer side, the thread ended: drops what is queued.
    void dropQueued();

    std::atomic<bool> running{false};
    std::shared_ptr<OSCClientControl> control;
    std::map<int32_t, Target> targets;
    std::multimap<std::string, int32_t> sendMap;
    int32_t nextTargetId = 0;
    Mutex targetLock{"OSCCS"};
    Mutex sendLock{"OSCCT2OSC"};
    std::atomic<bool> normalize{false};
    std::vector<OSCClientWindow*> windows;
    std::set<std::string> followedGroups;

    // Replaced under the send lock; a sender reads it without one.
    EpochPublication<SendSnapshot> snapshot;
};

} // namespace zentor
