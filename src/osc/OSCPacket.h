#pragma once
// Taking a received packet apart in place and calling the handlers of its
// messages. Bundles are walked through a fixed queue of 200 entries, without
// recursion: the elements of a bundle are dispatched in order, the elements
// of a bundle inside it after all of the enclosing bundle's; time tags are
// not honoured. Anything malformed is dropped without a log line (the
// caller logs what was over the budget). Nothing is allocated here; the
// handlers may allocate.

#include "foundation/Lockable.h"
#include "osc/OSCAddressSpace.h"

#include <cstddef>
#include <cstdint>

namespace zentor
{

// Messages and bundles that may wait at once while a packet is walked.
constexpr size_t kOSCPacketQueueEntries = 200;
// The largest datagram the server takes; longer ones are dropped.
constexpr size_t kOSCReceiveBufferSize = 10000;

struct OSCPacketResult
{
    uint32_t messages = 0;   // messages dispatched (matched or not)
    uint32_t unmatched = 0;  // of those, messages that reached no handler
    uint32_t dropped = 0;    // packets, elements and messages dropped as malformed or over the queue
    uint32_t overBudget = 0; // messages left undispatched once the packet's budget was spent
};

// The tree as the messages of a packet reach it: the lock is taken for each
// message and released between them, so that a change of the tree made
// meanwhile waits for one message, not for the packet; the root is read
// under it (null: the message is dropped).
struct OSCTreeAccess
{
    Lockable* lock = nullptr;
    const OSCContainer* (*root)(void* context) = nullptr;
    void* context = nullptr;
};

// Parses the packet and calls, for each message, its handlers from the last
// found to the first, or unmatched when there is none. The whole packet, a
// bundle with every message in it, has one budget (kOSCPacketStepBudget):
// its pattern steps and the handlers its messages reach; once it is spent
// the rest of the packet is dropped and counted in overBudget.
OSCPacketResult acceptOSCPacket(const OSCTreeAccess& tree, const char* data, size_t size,
                                const OSCReturnAddress* sender, OSCMethodHandler unmatched);
// The same over a tree whose lock the caller holds for the whole packet.
OSCPacketResult acceptOSCPacket(const OSCContainer& root, const char* data, size_t size,
                                const OSCReturnAddress* sender, OSCMethodHandler unmatched);

} // namespace zentor
