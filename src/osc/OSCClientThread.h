#pragma once
// The OSC client's sending thread and the state it shares with the client.
//
// The thread takes the requests ready at the front of the client's queue
// for one endpoint (up to 64 datagrams), builds each bundle with liblo and
// hands the datagrams to the network together (one sendmmsg call), then the
// monitor their lines; a request leaves the queue once its datagrams are
// sent. Out of work, it naps in 1 ms steps for about 100 ms,
// then sleeps in poll on an eventfd (written by a sender only when the
// thread said it sleeps) for at most 2000 ms. It looks at its
// stop flag between the requests the network takes one at a time and
// between batches, so stopping is immediate; it deletes itself
// when it ends, and its last act is to set done.

#include "foundation/ThreadDetached.h"
#include "osc/OSCClientNetwork.h"
#include "osc/OSCClientQueue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zentor
{

struct OSCClientControl
{
    explicit OSCClientControl(size_t queueRecords);
    ~OSCClientControl();
    OSCClientControl(const OSCClientControl&) = delete;
    OSCClientControl& operator=(const OSCClientControl&) = delete;

    // Any thread, after a push: wakes the thread when it sleeps.
    void wake();

    OSCSendQueue queue;
    // Changed (and its sleeper woken) by wake and by the thread's end: a
    // futex word, so that a sender on the processing thread makes no file
    // call.
    std::atomic<uint32_t> wakeWord{0};
    std::atomic<bool> exitRequested{false};
    // Set by the thread object's destructor.
    std::atomic<bool> done{false};
    std::atomic<bool> alternateTimestamps{false};
    std::atomic<bool> oversizeLogged{false};

    // Written by the senders.
    alignas(64) std::atomic<uint64_t> queued{0};
    std::atomic<uint64_t> droppedFull{0};
    std::atomic<uint64_t> droppedOversized{0};
    // Written by the consumer.
    alignas(64) std::atomic<uint64_t> sent{0};
    std::atomic<uint64_t> droppedUnsent{0};
    alignas(64) std::atomic<bool> sleeping{false};
};

// Builds the datagram of the record's first message (twin false) or of its
// text twin into out (kPacketBytes); its length, or 0 when the bundle is
// over the limit. Sending thread.
// address is scratch space, kept to spare allocations.
size_t buildOSCClientPacket(const OSCSendRecord& record, bool twin, bool alternateTimestamps,
                            std::string& address, char* out, size_t capacity);
// "<name> : <address> <arguments>", as the monitor shows a sent message.
std::string outgoingMonitorLine(const OSCSendRecord& record, bool twin);

class OSCClientThread : public ThreadDetached
{
public:
    // Datagrams (and requests) one batch holds at most.
    static constexpr size_t kBatchDatagrams = kOSCBatchDatagrams;

    explicit OSCClientThread(std::shared_ptr<OSCClientControl> control);
    ~OSCClientThread() override;

    // The stopping thread: asks the thread to end and wakes it. The caller
    // then waits for control->done.
    static void die(OSCClientControl& control);

protected:
    uint32_t run() override;

private:
    struct Pending
    {
        const OSCSendRecord* record;
        bool twin;
    };

    // The front request is published: frees its endpoint when it retires
    // one, otherwise sends it with the ready ones after it for its endpoint.
    void sendReady();
    // Builds one datagram of the record into the batch (an oversized one is
    // left out).
    void addDatagram(const OSCSendRecord& record, bool twin, bool alternateTimestamps);

    std::shared_ptr<OSCClientControl> control;
    std::string address;
    size_t batched = 0;
    Pending pending[kBatchDatagrams];
    OSCOutgoingDatagram datagrams[kBatchDatagrams];
    // The number of datagrams batched up to and with each request.
    size_t requestEnds[kBatchDatagrams];
    char packets[kBatchDatagrams][1024];
};

} // namespace zentor
