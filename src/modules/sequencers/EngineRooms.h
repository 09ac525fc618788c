#pragma once
// The fixed storage of an engine, in the storage's engine area
// (TrunelStorage::Area::Engines): the storage of engines made one after the
// other lies in that order, apart from the module objects and their lists,
// and a block that reads a few lines of each reads them on few pages. Made
// and destroyed on the thread that makes or destroys modules, never on the
// processing thread.

#include "model/module/TrunelStorage.h"

#include <memory>
#include <new>

namespace zentor
{

// Destroys a T of the engine area and gives its room back.
template <class T> struct RoomRelease
{
    void operator()(T* object) const
    {
        object->~T();
        TrunelStorage::releaseSized(object, sizeof(T), TrunelStorage::Area::Engines);
    }
};

template <class T> using RoomPtr = std::unique_ptr<T, RoomRelease<T>>;

// A T value-initialized in a room of the engine area.
template <class T> RoomPtr<T> makeInRoom()
{
    static_assert(alignof(T) <= 64, "a room starts on a line");
    void* room = TrunelStorage::allocateSized(sizeof(T), TrunelStorage::Area::Engines);
    try
    {
        return RoomPtr<T>(new (room) T());
    }
    catch (...)
    {
        TrunelStorage::releaseSized(room, sizeof(T), TrunelStorage::Area::Engines);
        throw;
    }
}

} // namespace zentor
