/*
 * Wraps the Linux membarrier system call. processBarrierAvailable also registers the process for
 * the private expedited command, and processBarrier has an effect only after that has succeeded.
 */
#include "platform/threads/ProcessBarrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zentor::platform
{

namespace
{

long membarrier(int command)
{
    return syscall(__NR_membarrier, command, 0, 0);
}

} // namespace

bool processBarrierAvailable()
{
    // The query and the registration run once, on the first call; later calls return the stored
    // answer.
    static const bool available = []
    {
        const long commands = membarrier(MEMBARRIER_CMD_QUERY);
        return commands >= 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
               membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
    }();
    return available;
}

void processBarrier()
{
    membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
}

} // namespace zentor::platform
