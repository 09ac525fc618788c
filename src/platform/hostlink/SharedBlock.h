#pragma once
// A named POSIX shared-memory block of a fixed size, mapped whole for reading
// and writing. The program creates or opens it (mode 0600); the device
// library only opens it. Either way the object is checked before it is
// mapped: it must belong to the expected user and have exactly the expected
// size (a new, empty object is grown to it). Unmapping never unlinks: the
// other process keeps its mapping.

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace zentor::hostlink
{

class SharedBlock
{
public:
    SharedBlock() = default;
    ~SharedBlock() { close(); }
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;
    SharedBlock(SharedBlock&& other) noexcept;
    SharedBlock& operator=(SharedBlock&& other) noexcept;

    // Creates the object when create is true and it does not exist, else
    // opens it; maps size bytes. 0, or an error number: EPERM when it
    // belongs to another user than owner, EINVAL when its size differs.
    int open(const std::string& name, size_t size, bool create, uid_t owner);
    int open(const std::string& name, size_t size, bool create);

    void* data() const { return view; }
    size_t size() const { return length; }
    bool isOpen() const { return view != nullptr; }
    // Unmaps; the object stays.
    void close();

    // Removes the name (tests, and a client that is done with it).
    static int unlink(const std::string& name);

private:
    void* view = nullptr;
    size_t length = 0;
};

} // namespace zentor::hostlink
