#include "platform/hostlink/SharedBlock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zentor::hostlink
{

SharedBlock::SharedBlock(SharedBlock&& other) noexcept
    : view(std::exchange(other.view, nullptr)), length(std::exchange(other.length, 0))
{
}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept
{
    if (this != &other)
    {
        close();
        view = std::exchange(other.view, nullptr);
        length = std::exchange(other.length, 0);
    }
    return *this;
}

int SharedBlock::open(const std::string& name, size_t size, bool create)
{
    return open(name, size, create, geteuid());
}

int SharedBlock::open(const std::string& name, size_t size, bool create, uid_t owner)
{
    close();
    if (size == 0)
        return EINVAL;
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    const int fd = shm_open(name.c_str(), flags, 0600);
    if (fd < 0)
        return errno;
    int error = 0;
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (st.st_uid != owner || !S_ISREG(st.st_mode))
        error = EPERM;
    else if ((st.st_mode & 077) != 0 && fchmod(fd, 0600) != 0)
        error = errno;
    else if (create && st.st_size == 0 && ftruncate(fd, static_cast<off_t>(size)) != 0)
        error = errno;
    else if (!(create && st.st_size == 0) && st.st_size != static_cast<off_t>(size))
        error = EINVAL;
    if (error == 0)
    {
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped == MAP_FAILED)
            error = errno;
        else
        {
            view = mapped;
            length = size;
        }
    }
    ::close(fd);
    return error;
}

void SharedBlock::close()
{
    if (view != nullptr)
        munmap(view, length);
    view = nullptr;
    length = 0;
}

int SharedBlock::unlink(const std::string& name)
{
    return shm_unlink(name.c_str()) == 0 ? 0 : errno;
}

} // namespace zentor::hostlink
