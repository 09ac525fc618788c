#pragma once
// The OSC client's sending thread and the state it shares with the client.
//
// The thread takes each request from the client's queue, builds its bundle
// with liblo, hands the monitor its line and sends one datagram on the
// request's endpoint. Out of work, it naps in 1 ms steps for about 100 ms,
// then sleeps in poll on an eventfd (written by a sender only when the
// thread said it sleeps) for at most 2000 ms. It looks at its
// stop flag between requests, so stopping is immediate; it deletes itself
// when it ends, and its last act is to set done.

#include "foundation/ThreadDetached.h"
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
    int wakeDescriptor = -1;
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
    explicit OSCClientThread(std::shared_ptr<OSCClientControl> control);
    ~OSCClientThread() override;

    // The stopping thread: asks the thread to end and wakes it. The caller
    // then waits for control->done.
    static void die(OSCClientControl& control);

protected:
    uint32_t run() override;

private:
    void sendRecord(const OSCSendRecord& record);
    void sendOne(const OSCSendRecord& record, bool twin);

    std::shared_ptr<OSCClientControl> control;
    std::string address;
    char packet[1024];
};

} // namespace zentor
