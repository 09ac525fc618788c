/*
 * Keeps the client's mapped blocks and socket, and passes the socket between two threads without a
 * lock. The linked flag decides who may use it: while it is false the main thread closes and
 * reconnects, and setting it hands the socket to the audio thread, which clears it after a
 * failure. The shared blocks hold data and status words, while a socket message each way marks a
 * request and its reply. A request that timed out stays noted, so its late reply can't pass for
 * the answer to the next one.
 */
#include "rewire_device/HostLinkClient.h"

#include "platform/hostlink/LinkSocket.h"
#include "platform/hostlink/SharedBlock.h"
#include "platform/paths/RuntimeFolder.h"
#include "rewire_device/DeviceLog.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>

namespace zentor::rewire
{

using namespace hostlink;

struct ztr_ah_client
{
    LinkClientNames names;
    SharedBlock dataBlock;
    SharedBlock controlBlock;
    std::atomic<LinkDataBlock*> data{nullptr};
    std::atomic<LinkControlBlock*> control{nullptr};
    LinkSocket socket;
    // True while the audio thread owns the connection.
    std::atomic<bool> linked{false};
    // Audio thread only: a request whose reply has not come yet.
    bool replyOutstanding = false;
};

namespace
{

constexpr int kReplyTimeoutMs = 1000;
constexpr int kRefusedWaitMs = 1000;

// The calling thread's scheduling in the numbers the program expects.
int32_t threadPriorityWord()
{
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(pthread_self(), &policy, &parameters) != 0)
        return kLinkUnknownPriority;
    // On Linux the real-time maximum is 99, so the split is at 99 / 2 = 49: priority 49 gives 15
    // and 48 gives 2. Ordinary scheduling gives 0.
    if (policy == SCHED_FIFO || policy == SCHED_RR)
        return parameters.sched_priority >= sched_get_priority_max(policy) / 2 ? 15 : 2;
    return 0;
}

int32_t priorityClassWord()
{
    // -1 is a valid nice value, so only errno tells it from a failure, and errno must be cleared
    // first.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (nice == -1 && errno != 0)
        return 0;
    // Tested from the highest priority down, so the first match wins: nice -12 fails here and
    // gives 0x80 below.
    if (nice <= -15)
        return 0x100;
    if (nice <= -10)
        return 0x80;
    if (nice < 0)
        return 0x8000;
    if (nice == 0)
        return 0x20;
    return nice < 10 ? 0x4000 : 0x40;
}

bool mapBlocks(ztr_ah_client* client)
{
    // data is published last, so a non-null value means both blocks are mapped.
    if (client->data.load(std::memory_order_acquire) != nullptr)
        return true;
    if (client->dataBlock.open(client->names.dataBlock, kLinkDataBlockSize, false) != 0 ||
        client->controlBlock.open(client->names.controlBlock, kLinkControlBlockSize, false) != 0)
    {
        // One block alone is no use, so both are closed and a later call starts from the
        // beginning.
        client->dataBlock.close();
        client->controlBlock.close();
        return false;
    }
    auto* control = static_cast<LinkControlBlock*>(client->controlBlock.data());
    control->connected.store(0, std::memory_order_release);
    control->clientThreadPriority.store(kLinkUnknownPriority, std::memory_order_relaxed);
    client->control.store(control, std::memory_order_release);
    client->data.store(static_cast<LinkDataBlock*>(client->dataBlock.data()), std::memory_order_release);
    return true;
}

// The audio thread gives the connection back.
void unlink(ztr_ah_client* client, LinkControlBlock& control)
{
    // linked must be cleared last: from then on the main thread may close the socket and reset
    // replyOutstanding.
    control.connected.store(0, std::memory_order_release);
    client->replyOutstanding = false;
    client->linked.store(false, std::memory_order_release);
}

} // namespace

// An empty runtime folder gives an empty socket path, which ztr_ah_client_connect treats as
// nothing to connect to.
LinkClientNames defaultLinkClientNames()
{
    const char* temp = std::getenv("TMPDIR");
    const std::string folder =
        platform::privateRuntimeFolder(temp != nullptr && *temp != '\0' ? temp : "/tmp");
    return {linkDataBlockName(), linkControlBlockName(),
            folder.empty() ? std::string() : linkSocketPath(folder)};
}

ztr_ah_client* ztr_ah_client_create()
{
    return ztr_ah_client_create(defaultLinkClientNames());
}

ztr_ah_client* ztr_ah_client_create(const LinkClientNames& names)
{
    auto* client = new (std::nothrow) ztr_ah_client;
    if (client == nullptr)
        return nullptr;
    client->names = names;
    ztr_ah_client_init(client);
    return client;
}

int ztr_ah_client_init(ztr_ah_client* client)
{
    deviceLog().write('I', "ztr_ah_client_init in");
    // The result is ignored because ztr_ah_client_connect tries the mapping again.
    mapBlocks(client);
    deviceLog().write('I', "ztr_ah_client_init out");
    return 0;
}

bool ztr_ah_client_connect(ztr_ah_client* client)
{
    if (client == nullptr || !mapBlocks(client))
        return false;
    if (client->linked.load(std::memory_order_acquire))
        return true;
    client->socket.close();
    if (client->names.socketPath.empty())
        return false;
    LinkControlBlock& control = *client->control.load(std::memory_order_acquire);
    int waitedMs = 0;
    for (;;)
    {
        const int error = connectLinkSocket(client->names.socketPath, client->socket);
        if (error == 0)
            break;
        // No socket: no program serving. A refusing one may be between clients.
        if (error != ECONNREFUSED || waitedMs >= kRefusedWaitMs)
            return false;
        // 100 sleeps of 10 ms make up the 1000 ms limit, and the calling thread is blocked for
        // that long.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        waitedMs += 10;
    }
    control.connected.store(1, std::memory_order_release);
    client->replyOutstanding = false;
    // Last step: the release store makes the new socket and the cleared replyOutstanding visible
    // to the audio thread, which reads linked with acquire.
    client->linked.store(true, std::memory_order_release);
    return true;
}

LinkDataBlock* ztr_ah_client_data(ztr_ah_client* client)
{
    return client == nullptr ? nullptr : client->data.load(std::memory_order_acquire);
}

bool ztr_ah_client_ready(ztr_ah_client* client)
{
    if (client == nullptr || !client->linked.load(std::memory_order_acquire))
        return false;
    LinkControlBlock* control = client->control.load(std::memory_order_acquire);
    if (control == nullptr || control->serverReady.load(std::memory_order_acquire) == 0)
        return false;
    if (!client->replyOutstanding)
        return true;
    // A late reply: take it, then the link is free again.
    pollfd waiting{client->socket.descriptor(), POLLIN, 0};
    // A timeout of 0 only looks, so the audio thread doesn't wait here for the late reply.
    if (poll(&waiting, 1, 0) <= 0)
        return false;
    if (client->socket.receiveMessage() != 0)
    {
        unlink(client, *control);
        return false;
    }
    client->replyOutstanding = false;
    return true;
}

int ztr_ah_client_process(ztr_ah_client* client)
{
    LinkControlBlock* control = client == nullptr ? nullptr : client->control.load(std::memory_order_acquire);
    if (control == nullptr)
        return 0;
    control->clientThreadPriority.store(threadPriorityWord(), std::memory_order_relaxed);
    const int32_t priorityClass = priorityClassWord();
    control->clientPriorityClass.store(priorityClass, std::memory_order_relaxed);
    // An unreadable class is only logged, while an unknown thread priority ends the call before a
    // request is sent.
    if (priorityClass == 0)
    {
        deviceLog().postf('E', "ztr_ah_client_process cant get class!!!");
        deviceLog().postf('E', "ztr_ah_client_process Last err: %d", errno);
    }
    if (control->clientThreadPriority.load(std::memory_order_relaxed) == kLinkUnknownPriority)
    {
        deviceLog().postf('E', "ztr_ah_client_process cant get priority!!!");
        return 0;
    }
    // This also takes a late reply off the socket; otherwise the receive below would return the
    // previous request's answer.
    if (!ztr_ah_client_ready(client))
        return 0;
    if (client->socket.sendMessage() != 0)
    {
        unlink(client, *control);
        return 0;
    }
    pollfd waiting{client->socket.descriptor(), POLLIN, 0};
    int ready;
    // A signal restarts the wait with the full timeout.
    do
        ready = poll(&waiting, 1, kReplyTimeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready == 0)
    {
        // A timeout keeps the connection. Until the reply is taken, ztr_ah_client_ready stays
        // false and no second request goes out, so at most one is pending.
        client->replyOutstanding = true;
        return 0;
    }
    const int error = ready < 0 ? errno : client->socket.receiveMessage();
    if (error != 0)
    {
        deviceLog().postf('E',
                          error == EMSGSIZE ? "BLOCK TOO BIG TO PASS!!! ERROR_MORE_DATA" : "not sucessFull");
        unlink(client, *control);
        return 0;
    }
    return 1;
}

void ztr_ah_client_destroy(ztr_ah_client* client)
{
    deviceLog().write('I', "ztr_ah_client_destroy in");
    if (client != nullptr)
    {
        // Written while the block is still mapped. The pointers are then cleared before the blocks
        // close, so they aren't left pointing at unmapped memory.
        if (LinkControlBlock* control = client->control.load())
            control->connected.store(0, std::memory_order_release);
        client->socket.close();
        client->control.store(nullptr);
        client->data.store(nullptr);
        client->controlBlock.close();
        client->dataBlock.close();
        delete client;
    }
    deviceLog().write('I', "ztr_ah_client_destroy out");
}

} // namespace zentor::rewire
