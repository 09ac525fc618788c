#pragma once
// The OSC client's requests and the bounded queue that carries them from any
// thread to the sending thread.
//
// A request is a fixed record: the target's endpoint,
// the address as pieces (the names of the module, its groups and the
// parameter, sanitized only when the packet is built) or as one ready
// address, and the arguments, all copied into the record's bytes. Filling a
// record and pushing it allocate nothing and take no lock, so the audio
// thread may send.
//
// The queue is a ring of preallocated records for many producers and one
// consumer, each cell with its own sequence number. A push into a full ring
// fails at once; the caller counts the drop.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace zentor
{

struct OSCTargetEndpoint;

// The argument tags of an outgoing message.
enum OSCSendTag : char
{
    OSCSendFloat = 'f',
    OSCSendText = 's',
    OSCSendInteger = 'i'
};

struct OSCSendRecord
{
    static constexpr size_t kBytes = 1024;

    OSCTargetEndpoint* endpoint = nullptr;
    // Address pieces at the start of bytes, each zero-terminated; 0 when
    // bytes starts with one ready address (not sanitized).
    uint16_t pieces = 0;
    uint16_t arguments = 0;
    // True: a second message follows the first, under the address with
    // "_str" appended, carrying the zero-terminated text after the arguments.
    bool textTwin = false;
    // True: no message; the consumer frees the endpoint, whose requests all
    // came before (none: a request that did not fit its cell).
    bool retire = false;
    uint16_t used = 0;
    char bytes[kBytes];

    // Empties the record for a new message.
    void clear()
    {
        pieces = 0;
        arguments = 0;
        textTwin = false;
        retire = false;
        used = 0;
    }
    // Writers of the caller: false when the bytes are used up.
    bool addPiece(std::string_view text)
    {
        if (!addZeroTerminated(text))
            return false;
        ++pieces;
        return true;
    }
    bool addAddress(std::string_view text) { return addZeroTerminated(text); }
    bool addFloat(float value) { return addTagged(OSCSendFloat, &value); }
    bool addInteger(int32_t value) { return addTagged(OSCSendInteger, &value); }
    bool addText(std::string_view text);
    bool addTwinText(std::string_view text)
    {
        if (!addZeroTerminated(text))
            return false;
        textTwin = true;
        return true;
    }

    // The number of datagrams the record makes.
    uint32_t datagrams() const { return retire ? 0 : textTwin ? 2 : 1; }

private:
    bool addZeroTerminated(std::string_view text)
    {
        if (text.size() >= kBytes - used)
            return false;
        std::memcpy(bytes + used, text.data(), text.size());
        bytes[used + text.size()] = 0;
        used = uint16_t(used + text.size() + 1);
        return true;
    }
    // The tag, then the four bytes of the value.
    bool addTagged(char tag, const void* value)
    {
        if (5 > kBytes - used)
            return false;
        bytes[used] = tag;
        std::memcpy(bytes + used + 1, value, 4);
        used = uint16_t(used + 5);
        ++arguments;
        return true;
    }
};

// Reads the parts of a record in order (sending thread).
class OSCSendRecordReader
{
public:
    explicit OSCSendRecordReader(const OSCSendRecord& record) : record(record) {}
    // The next zero-terminated text.
    const char* text();
    // The next argument's tag, then its value.
    char tag();
    float floatValue();
    int32_t integerValue();

private:
    const OSCSendRecord& record;
    size_t offset = 0;
};

class OSCSendQueue
{
public:
    // capacity is rounded up to a power of two.
    explicit OSCSendQueue(size_t capacity);
    OSCSendQueue(const OSCSendQueue&) = delete;
    OSCSendQueue& operator=(const OSCSendQueue&) = delete;

    // Any thread: copies the record (its used bytes) into the next free
    // cell for the endpoint and publishes it; false when the ring is full.
    bool push(const OSCSendRecord& record, OSCTargetEndpoint* endpoint);
    // Any thread: claims the next free cell for filling in place (null when
    // the ring is full); publish hands it to the consumer, which waits at it
    // until then.
    OSCSendRecord* reserve(size_t& position);
    void publish(size_t position);

    // The consumer: the oldest published record, or null. Call pop after
    // using it.
    OSCSendRecord* front() { return peek(0); }
    // The consumer: the record ahead places after the oldest (ahead below
    // the capacity) when it is published, or null.
    OSCSendRecord* peek(size_t ahead);
    void pop();
    // The consumer: whether no record is published or being filled (a
    // sequentially consistent read of the producers' position).
    bool empty() const;
    size_t capacity() const { return mask + 1; }

private:
    // A cell starts a cache line: a short record's header and bytes share
    // one line with its sequence.
    struct alignas(64) Cell
    {
        std::atomic<size_t> sequence{0};
        OSCSendRecord record;
    };

    std::unique_ptr<Cell[]> cells;
    size_t mask;
    alignas(64) std::atomic<size_t> enqueue{0};
    alignas(64) size_t dequeue = 0;
};

} // namespace zentor
