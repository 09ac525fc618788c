#pragma once
// Taking a received packet apart in place and calling the handlers of its
// messages. Bundles are walked through a fixed queue of 200 entries, without
// recursion: the elements of a bundle are dispatched in order, the elements
// of a bundle inside it after all of the enclosing bundle's; time tags are
// not honoured. Anything malformed is dropped without a log line. Nothing is
// allocated here; the handlers may allocate.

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
    uint32_t messages = 0;  // messages dispatched (matched or not)
    uint32_t unmatched = 0; // of those, messages that reached no handler
    uint32_t dropped = 0;   // packets, elements and messages dropped as malformed or over the queue
};

// Parses the packet and calls, for each message, its handlers from the last
// found to the first, or unmatched when there is none. The caller holds the
// lock that guards the tree.
OSCPacketResult acceptOSCPacket(const OSCContainer& root, const char* data, size_t size,
                                const OSCReturnAddress* sender, OSCMethodHandler unmatched);

} // namespace zentor
