#pragma once
// The common face of every lock class, so an owner can hold any of them
// through one pointer and ScopedLock works with all of them.

namespace zentor
{

class Lockable
{
public:
    virtual ~Lockable() = default;
    virtual bool isValid() const = 0;
    virtual bool lock() = 0;
    virtual bool tryLock() = 0;
    virtual bool unlock() = 0;
};

} // namespace zentor
