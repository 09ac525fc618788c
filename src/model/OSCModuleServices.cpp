/*
 * Holds one process-wide services pointer, null until set; the release store and acquire load show
 * readers what the installer wrote before.
 */
#include "model/OSCModuleServices.h"

#include <atomic>

namespace zentor
{
namespace
{

std::atomic<OSCModuleServices*> installedServices{nullptr};

} // namespace

void setOSCModuleServices(OSCModuleServices* services)
{
    installedServices.store(services, std::memory_order_release);
}

OSCModuleServices* getOSCModuleServices()
{
    return installedServices.load(std::memory_order_acquire);
}

} // namespace zentor
