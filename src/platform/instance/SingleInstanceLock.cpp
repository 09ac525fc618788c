#include "platform/instance/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace zentor::platform
{

SingleInstanceLock::SingleInstanceLock(const std::string& folder, const std::string& name)
{
    const std::string path = folder + "/" + name + ".lock";
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        anotherRunning = (errno == EWOULDBLOCK);
        ::close(fd);
        fd = -1;
    }
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace zentor::platform
