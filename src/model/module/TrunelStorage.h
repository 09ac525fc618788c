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
// reads every block (the VST 2 module's input scratch among them), and the
// rooms of the MIDI lists (MIDIListAllocator), come from the same blocks for
// the same reason. The room of a destroyed module goes back to the free
// rooms of its size and is used again by the next module of that size,
// lowest address first, so that modules made one after the other lie in
// that order again; the blocks themselves stay for the life of the process.
//
// GUI thread (or any thread that creates or destroys modules: a mutex
// guards the lists); never on the processing thread. In builds with the
// address or thread checker the objects come from the ordinary heap, so
// that the checker sees them.

#include <cstddef>

namespace zentor
{

class TrunelStorage
{
public:
    // The module objects and their arrays, the rooms of MIDI lists, the
    // parameter objects, the fixed storage of the modules' engines (up to
    // 512 KiB each, apart from the module objects, on blocks of eight large
    // pages; a room of it starts on a line): blocks of their own each.
    enum class Area
    {
        Modules,
        MIDILists,
        Parameters,
        Engines
    };

    // Room in the module area for an object of `bytes`, aligned to
    // `alignment` (at most a cache line); throws std::bad_alloc when there
    // is none.
    static void* allocate(size_t bytes, size_t alignment);
    // Gives back room of allocate (the storage keeps each object's size);
    // memory that did not come from the blocks goes back to the heap.
    static void release(void* object, size_t alignment);
    // Room for `bytes` (aligned to 16) whose size the storage does not
    // keep: releaseSized is told it again, as sized deletes and standard
    // allocators are. The MIDI list rooms (MIDIListAllocator) and the
    // parameter objects (Parameter's operator new and sized delete) and the
    // arrays of the parameter tables (ParameterAreaAllocator) take theirs so;
    // the parameter area packs its rooms to 16 bytes, the others round up to
    // whole lines, an odd number from three lines up.
    static void* allocateSized(size_t bytes, Area area);
    static void releaseSized(void* object, size_t bytes, Area area);
    // The bytes of the blocks taken from the system so far, and the bytes
    // of them that live objects hold.
    static size_t reservedBytes();
    static size_t bytesInUse();
    static size_t bytesInUse(Area area);
};

// A standard allocator that takes its room from the storage, for the arrays
// that the pull reads every block beside their module (its links, the
// headers of its MIDI lists). Allocates and releases where the storage does.
template <typename T> class TrunelStorageAllocator
{
public:
    using value_type = T;

    TrunelStorageAllocator() = default;
    template <typename U> TrunelStorageAllocator(const TrunelStorageAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        return static_cast<T*>(TrunelStorage::allocate(count * sizeof(T), alignof(T)));
    }
    void deallocate(T* objects, size_t) noexcept { TrunelStorage::release(objects, alignof(T)); }

    template <typename U> bool operator==(const TrunelStorageAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const TrunelStorageAllocator<U>&) const noexcept { return false; }
};

// A standard allocator whose room comes from the parameter area, packed to
// 16 bytes: a module's parameter table beside its parameters.
template <typename T> class ParameterAreaAllocator
{
public:
    using value_type = T;

    ParameterAreaAllocator() = default;
    template <typename U> ParameterAreaAllocator(const ParameterAreaAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        static_assert(alignof(T) <= 16, "the parameter area aligns to 16 bytes");
        return static_cast<T*>(
            TrunelStorage::allocateSized(count * sizeof(T), TrunelStorage::Area::Parameters));
    }
    void deallocate(T* objects, size_t count) noexcept
    {
        TrunelStorage::releaseSized(objects, count * sizeof(T), TrunelStorage::Area::Parameters);
    }

    template <typename U> bool operator==(const ParameterAreaAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const ParameterAreaAllocator<U>&) const noexcept { return false; }
};

} // namespace zentor
