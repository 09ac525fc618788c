/*
 * Keeps the process-wide pointer to the installed OSC services in one Seam, written by the setter
 * and read by the getter.
 */
#include "model/services/OSCModuleServices.h"
#include "platform/seams/Seam.h"

#include <atomic>

namespace zentor
{
namespace
{

Seam<OSCModuleServices> installedServices{"OSCModuleServices"};

} // namespace

void setOSCModuleServices(OSCModuleServices* services)
{
    installedServices.set(services);
}

OSCModuleServices* getOSCModuleServices()
{
    return installedServices.get();
}

} // namespace zentor
