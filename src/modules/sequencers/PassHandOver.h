#pragma once
// Hands objects that the GUI thread makes to the processing thread, which
// takes the newest at points of its own choosing (a pattern pass) and keeps
// using it until it takes again. The GUI thread owns every object and frees
// one only when it is neither the newest nor the one the processing thread
// announced it holds.
//
// The processing side announces before it uses: it stores the pointer it
// read as the one in use and reads the newest again, retrying until both
// agree. The GUI side publishes first and reads the one in use afterwards.
// Both sides use sequentially consistent order, so an object the GUI side
// frees was either never announced or already left.

#include <atomic>
#include <memory>
#include <vector>

namespace zentor
{

template <class T> class PassHandOver
{
public:
    // GUI thread: the object becomes the newest; the ones left unused go.
    T* publish(std::unique_ptr<T> object)
    {
        T* raw = object.get();
        owned.push_back(std::move(object));
        latest.store(raw, std::memory_order_seq_cst);
        releaseUnused();
        return raw;
    }

    // GUI thread: the newest object (null before the first publish).
    T* newest() const { return latest.load(std::memory_order_seq_cst); }

    // GUI thread: frees every object but the newest and the one in use.
    void releaseUnused()
    {
        const T* used = inUse.load(std::memory_order_seq_cst);
        const T* kept = latest.load(std::memory_order_seq_cst);
        for (size_t k = 0; k < owned.size();)
        {
            if (owned[k].get() != used && owned[k].get() != kept)
                owned.erase(owned.begin() + long(k));
            else
                ++k;
        }
    }

    // Processing thread: the newest object, announced as in use until the
    // next take. Never allocates or blocks.
    T* take()
    {
        T* p = latest.load(std::memory_order_seq_cst);
        for (;;)
        {
            inUse.store(p, std::memory_order_seq_cst);
            T* again = latest.load(std::memory_order_seq_cst);
            if (again == p)
                return p;
            p = again;
        }
    }

    // The number of objects held (the newest, the one in use, and those
    // waiting to go).
    size_t held() const { return owned.size(); }

private:
    std::vector<std::unique_ptr<T>> owned;
    std::atomic<T*> latest{nullptr};
    std::atomic<T*> inUse{nullptr};
};

} // namespace zentor
