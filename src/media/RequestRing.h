#pragma once
// A bounded queue of request pointers that any number of threads push to and
// pop from without a lock or an allocation (each cell carries a sequence
// number, so a push and a pop meet only on their own cell). The capacity, a
// power of two, is fixed when the ring is made. Real-time safe.

#include "media/IORequest.h"

#include <atomic>
#include <cstddef>
#include <memory>

namespace zentor
{

class RequestRing
{
public:
    // capacity is rounded up to a power of two.
    explicit RequestRing(size_t capacity);
    RequestRing(const RequestRing&) = delete;
    RequestRing& operator=(const RequestRing&) = delete;

    // False when the ring is full.
    bool push(IORequest* request);
    // Null when the ring is empty.
    IORequest* pop();
    size_t capacity() const { return mask + 1; }

private:
    struct Cell
    {
        std::atomic<size_t> sequence{0};
        IORequest* value = nullptr;
    };
    std::unique_ptr<Cell[]> cells;
    size_t mask;
    alignas(64) std::atomic<size_t> head{0};
    alignas(64) std::atomic<size_t> tail{0};
};

// Spare requests of one kind. It keeps at most 21 plus what the open files
// reserved (each reader and writer adds its spares at open and takes them
// back when deleted); a request beyond that is not kept. take and give
// never lock or allocate.
class RequestPool
{
public:
    static constexpr int32_t kKeptRequests = 21;

    explicit RequestPool(size_t capacity) : ring(capacity) {}
    ~RequestPool() { clear(); }

    IORequest* take();
    // False when the pool is full: the caller frees the request.
    bool give(IORequest* request);
    // A spare that a file reserved room for: kept unless the ring is full.
    bool add(IORequest* request);
    // Adds (or, negative, removes) room for that many more requests.
    void reserve(int32_t requests) { keepLimit.fetch_add(requests, std::memory_order_relaxed); }
    int32_t held() const { return count.load(std::memory_order_relaxed); }
    // Frees every request held.
    void clear();

private:
    RequestRing ring;
    std::atomic<int32_t> count{0};
    std::atomic<int32_t> keepLimit{kKeptRequests};
};

} // namespace zentor
