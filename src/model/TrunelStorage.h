#pragma once
// The room the module objects live in.
//
// Every module object (the class-level operator new of Trunel) is carved
// from large blocks of whole pages that hold nothing else, one after the
// other in the order the modules were made. The pull of a big patch touches
// a few lines of every module each block; packed on few (large) pages they
// cost few address translations, where each object on its own page among
// its parameters and strings cost a translation miss per module. The output
// buffers a module fills every block, and the arrays a module's process
// reads every block (the VST 2 module's input scratch among them), come from
// the same blocks for the same reason. The room of a destroyed module goes
// back to a list of its size and is used again by the next module of that
// size; the blocks themselves stay for the life of the process.
//
// GUI thread (or any thread that creates or destroys modules: a mutex
// guards the lists); never on the processing thread. In builds with the
// address or thread checker the objects come from the ordinary heap, so
// that the checker sees them.

#include <cstddef>
#include <vector>

namespace zentor
{

class TrunelStorage
{
public:
    // Room for an object of `bytes`, aligned to `alignment` (at most a
    // cache line); throws std::bad_alloc when there is none.
    static void* allocate(size_t bytes, size_t alignment);
    // Gives back room of allocate (the storage keeps each object's size);
    // memory that did not come from the blocks goes back to the heap.
    static void release(void* object, size_t alignment);
    // The bytes of the blocks taken from the system so far, and the bytes
    // of them that live objects hold.
    static size_t reservedBytes();
    static size_t bytesInUse();
};

// An allocator from the same blocks, for the arrays a module's pull reads
// every block (its links, its spectral frame pointers, its channel
// entries): beside the module objects rather than among the heap's other
// allocations. Same threads as TrunelStorage.
template <typename T> class PackedAllocator
{
public:
    using value_type = T;

    PackedAllocator() = default;
    template <typename U> PackedAllocator(const PackedAllocator<U>&) {}

    T* allocate(size_t count)
    {
        return static_cast<T*>(TrunelStorage::allocate(count * sizeof(T), alignof(T)));
    }
    void deallocate(T* object, size_t) { TrunelStorage::release(object, alignof(T)); }

    template <typename U> bool operator==(const PackedAllocator<U>&) const { return true; }
    template <typename U> bool operator!=(const PackedAllocator<U>&) const { return false; }
};

template <typename T> using PackedVector = std::vector<T, PackedAllocator<T>>;

} // namespace zentor
