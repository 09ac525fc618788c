#pragma once
// Rooms of one size for the fixed storage of many engines of one type,
// carved one after the other from blocks of large pages that hold nothing
// else: the storage of engines made one after the other lies in that order,
// apart from the module objects and their lists, and a block that reads a
// few lines of each reads them on few pages. Taken and given back on any
// thread that makes or destroys engines (a mutex guards the lists), never
// on the processing thread.

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace zentor
{

class EngineRooms
{
public:
    // Whole lines, an odd number of them, so that the same field of
    // engines made one after the other falls in different sets of the
    // caches.
    explicit EngineRooms(size_t bytes) : room(((bytes + 63) / 64 | 1) * 64) {}

    // The lowest room given back, else the next of the blocks (a new block
    // when the last is full); throws std::bad_alloc when the system has no
    // room.
    void* take();
    // A room given back is poisoned under the address checker until it is
    // taken again.
    void give(void* freed);

    // The rooms of storage type T, made at first use and never destroyed:
    // engines may outlive the static objects.
    template <class T> static EngineRooms& of()
    {
        static EngineRooms* const rooms = new EngineRooms(sizeof(T));
        return *rooms;
    }

private:
    const size_t room;
    std::mutex mutex;
    // A heap, the lowest room on top: engines made one after the other lie
    // in that order again.
    std::vector<char*> freeRooms;
    char* next = nullptr;
    size_t left = 0;
};

// Destroys a T of its rooms and gives the room back.
template <class T> struct RoomRelease
{
    void operator()(T* object) const
    {
        object->~T();
        EngineRooms::of<T>().give(object);
    }
};

template <class T> using RoomPtr = std::unique_ptr<T, RoomRelease<T>>;

// A T value-initialized in a room of its own type.
template <class T> RoomPtr<T> makeInRoom()
{
    EngineRooms& rooms = EngineRooms::of<T>();
    void* room = rooms.take();
    try
    {
        return RoomPtr<T>(new (room) T());
    }
    catch (...)
    {
        rooms.give(room);
        throw;
    }
}

} // namespace zentor
