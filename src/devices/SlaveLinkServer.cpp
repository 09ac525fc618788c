/*
 * Serves one client per server record on a detached thread. Attach maps the data and control
 * blocks and starts the thread, which waits for the client to set the connected word, accepts its
 * socket and then answers each message after running the process callback. The socket paces the
 * exchange, while audio and events travel in the data block and state and priorities in the
 * control block. Owner and thread each hold a reference to the record, so either may finish first.
 * A record that has been attached successfully cannot be attached again, even after its thread has
 * ended.
 */
#include "devices/SlaveLinkServer.h"

#include "foundation/Log.h"
#include "foundation/ThreadDetached.h"
#include "platform/hostlink/LinkSocket.h"
#include "platform/hostlink/SharedBlock.h"
#include "platform/paths/RuntimeFolder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <unistd.h>

namespace zentor
{

using namespace hostlink;

// The reference count starts with the owner's share, and attach adds the thread's. The callbacks
// and user are set before the thread starts and are only read afterwards; dieRequest goes from
// false to true and never back.
struct ztr_ah_server
{
    LinkServerOptions options;
    std::atomic<int> references{1};
    std::atomic<bool> dieRequest{false};
    std::atomic<bool> attached{false};
    SharedBlock dataBlock;
    SharedBlock controlBlock;
    LinkProcessCallback process = nullptr;
    LinkDeadCallback dead = nullptr;
    void* user = nullptr;
};

namespace
{

void release(ztr_ah_server* server)
{
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // holder. The acquire and release order makes the other side's writes complete before the
    // record is deleted.
    if (server->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete server;
}

std::string errorText(int error)
{
    return std::string(std::strerror(error));
}

class LinkServerThread : public ThreadDetached
{
public:
    explicit LinkServerThread(ztr_ah_server* server) : server(server) {}

protected:
    uint32_t run() override;

private:
    void adoptClientScheduling(LinkControlBlock& control);

    ztr_ah_server* server;
    // No priority has been applied yet; a starting value of 0 would make a reported priority of 0
    // look already applied.
    int appliedThreadPriority = INT_MIN;
    int appliedPriorityClass = 0;
    bool threadRefusalLogged = false;
    bool classRefusalLogged = false;
};

// Runs before each request is read, so a change on the client's side takes effect without
// reconnecting. Refusals are not fatal, and each kind is logged once per thread.
void LinkServerThread::adoptClientScheduling(LinkControlBlock& control)
{
    LinkSchedulingSystem& system = *server->options.scheduling;
    const int priorityClass = control.clientPriorityClass.load(std::memory_order_relaxed);
    // A class of 0 is passed over, and a class already tried is not tried again until the client
    // reports another.
    if (priorityClass != 0 && priorityClass != appliedPriorityClass)
    {
        appliedPriorityClass = priorityClass;
        const int error = system.applyNice(niceForPriorityClass(priorityClass, system.lowestNice()));
        if (error != 0 && !classRefusalLogged)
        {
            classRefusalLogged = true;
            postLogLine('E', {"Slave Thread COULD NOT SET SERVER PRIORITY CLASS!!"});
        }
    }
    const int priority = control.clientThreadPriority.load(std::memory_order_relaxed);
    if (priority != appliedThreadPriority)
    {
        // Tried once per value the client reports; a refusal serves the
        // block at the current priority.
        appliedThreadPriority = priority;
        const int error =
            system.applyThread(schedulingForThreadPriority(priority, system.realtimePriorityLimit()));
        if (error != 0 && !threadRefusalLogged)
        {
            threadRefusalLogged = true;
            postLogLine('E',
                        {"Server Thread COULD NOT SET SERVER THREAD PRIORITY!! : ", std::strerror(error)});
        }
    }
}

// Loops until a die request, a hang-up or a failed message, then takes the link down in a fixed
// order. The idle waits are limited to idleSleepMs, 300 by default, so a die request is noticed
// between them.
uint32_t LinkServerThread::run()
{
    logInfo("Slave Thread in");
    auto* data = static_cast<LinkDataBlock*>(server->dataBlock.data());
    auto* control = static_cast<LinkControlBlock*>(server->controlBlock.data());

    LinkListener listener;
    // A failure does not end the thread here: it goes on to wait, and the loop ends at the
    // listening check once a client reports itself connected. Listening comes before serverReady
    // so that a client that sees the word finds the socket in place.
    if (const int error = listener.listen(server->options.socketPath))
        logErrorLine() << "CreatePipe INVALID_HANDLE_VALUE " << server->options.socketPath << ": "
                       << errorText(error);
    control->serverReady.store(1, std::memory_order_release);

    LinkSocket connection;
    while (!server->dieRequest.load(std::memory_order_acquire))
    {
        if (control->connected.load(std::memory_order_acquire) == 0)
        {
            // A client that clears the word and then closes its end may do
            // so before the next read: its hang-up ends the link as well.
            if (!connection.isOpen())
                std::this_thread::sleep_for(std::chrono::milliseconds(server->options.idleSleepMs));
            else if (connection.waitForHangUp(server->options.idleSleepMs))
            {
                logError("Slave Thread ReadFile: error or client has disconnected");
                break;
            }
            continue;
        }
        if (!connection.isOpen())
        {
            if (!listener.isListening())
            {
                logError("Slave Thread ReadFile: error or client has disconnected");
                break;
            }
            uid_t peer = 0;
            const int error =
                listener.accept(server->options.idleSleepMs, server->options.clientUid, connection, &peer);
            // A refused user and a timeout lead straight to another round; other errors sleep
            // first, as accept might otherwise fail again at once and keep the loop spinning.
            if (error == EACCES)
                logErrorLine() << "Slave Thread refused a client of uid " << peer;
            else if (error != 0 && error != ETIMEDOUT)
                std::this_thread::sleep_for(std::chrono::milliseconds(server->options.idleSleepMs));
            if (error != 0)
                continue;
            // One client is all this thread serves, so nobody else can connect from here on.
            listener.close();
            logInfo("Slave Thread Connect done:1");
        }
        adoptClientScheduling(*control);
        if (connection.receiveMessage() != 0)
        {
            logError("Slave Thread ReadFile: error or client has disconnected");
            break;
        }
        // A request that arrives after the die request is still answered, so the client is not
        // left waiting for its reply, but the owner's callback is no longer entered.
        if (server->dieRequest.load(std::memory_order_acquire))
            postLogLine('I', {"ztr_ah_server die req active!!, skipping callback"});
        else if (server->process != nullptr)
            server->process(data, server->user);
        // Sent after the callback has returned, so the block's output is complete when the client
        // gets the reply.
        if (connection.sendMessage() != 0)
        {
            logError("Slave Thread error #41");
            break;
        }
    }

    logInfo("Slave Thread leaving main loop");
    control->serverReady.store(0, std::memory_order_release);
    connection.close();
    listener.close();
    control->connected.store(0, std::memory_order_release);
    // Back to normal before the owner hears of the end.
    server->options.scheduling->applyNice(0);
    // Called while both blocks are still mapped, because the owner may hold pointers into the data
    // block and has to drop them before the unmapping that follows.
    if (server->dead != nullptr)
        server->dead(server->user);
    server->controlBlock.close();
    server->dataBlock.close();
    logInfo("Slave Thread out, audio will stop.");
    // May delete the record, so nothing below touches server.
    release(server);
    return 0;
}

} // namespace

LinkServerOptions defaultLinkServerOptions()
{
    // An unset and an empty TMPDIR both lead to /tmp as the base folder.
    const char* temp = std::getenv("TMPDIR");
    const std::string folder =
        platform::privateRuntimeFolder(temp != nullptr && *temp != '\0' ? temp : "/tmp");
    // Without a private folder there is no socket, rather than one in a shared place.
    const std::string socketPath = folder.empty() ? std::string() : linkSocketPath(folder);
    return {linkDataBlockName(), linkControlBlockName(), socketPath, geteuid(), &systemLinkScheduling(), 300};
}

ztr_ah_server* ztr_ah_server_create(const LinkServerOptions& options)
{
    logInfo("ztr_ah_server_create");
    auto* server = new (std::nothrow) ztr_ah_server;
    if (server != nullptr)
        server->options = options;
    return server;
}

int ztr_ah_server_attach(ztr_ah_server* server, LinkProcessCallback process, LinkDeadCallback dead,
                         void* user)
{
    logInfo("ztr_ah_server_attach");
    // Fails for a null record or one that already has its thread, before anything is changed.
    if (server == nullptr || server->attached.load())
        return -1;
    server->process = process;
    server->dead = dead;
    server->user = user;
    const struct
    {
        SharedBlock& block;
        const std::string& name;
        size_t size;
    } blocks[] = {{server->dataBlock, server->options.dataBlockName, kLinkDataBlockSize},
                  {server->controlBlock, server->options.controlBlockName, kLinkControlBlockSize}};
    for (const auto& wanted : blocks)
    {
        if (const int error = wanted.block.open(wanted.name, wanted.size, true, geteuid()))
        {
            logErrorLine() << "ztr_ah_server_attach cannot map " << wanted.name << ": " << errorText(error);
            // The data block may already be mapped when the control block fails, so both are
            // closed.
            server->dataBlock.close();
            server->controlBlock.close();
            return -1;
        }
    }
    auto* control = static_cast<LinkControlBlock*>(server->controlBlock.data());
    // An existing control block may still hold the word of an earlier run; clearing it before the
    // thread starts keeps a client from taking that for a listening server.
    control->serverReady.store(0, std::memory_order_release);

    auto* thread = new (std::nothrow) LinkServerThread(server);
    // Taken before the start, since the thread may run to its end and release its share before
    // start returns.
    server->references.fetch_add(1, std::memory_order_acq_rel);
    server->attached.store(true);
    if (thread != nullptr)
        thread->setPriority(50);
    if (thread == nullptr || !thread->start())
    {
        logError("CreateThread failed!");
        delete thread;
        server->attached.store(false);
        // Returns the share meant for the thread, leaving the count at 1; the record still belongs
        // to the owner, who has to destroy it.
        server->references.fetch_sub(1, std::memory_order_acq_rel);
        server->dataBlock.close();
        server->controlBlock.close();
        return -1;
    }
    return 0;
}

// Sets the flag and returns at once; the thread sees it on its next turn. Repeated calls and a
// null server do no harm.
void ztr_ah_server_detach(ztr_ah_server* server)
{
    logInfo("ztr_ah_server_detach in ");
    if (server != nullptr)
        server->dieRequest.store(true, std::memory_order_release);
    logInfo("ztr_ah_server_detach out");
}

// The thread can outlive this call and still finish a process callback or call dead, so what user
// points to must stay valid until dead has run.
void ztr_ah_server_destroy(ztr_ah_server* server)
{
    logInfo("ztr_ah_server_destroy");
    if (server == nullptr)
        return;
    ztr_ah_server_detach(server);
    release(server);
}

} // namespace zentor
