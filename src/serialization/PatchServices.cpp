/*
 * Keeps one process-wide set of service pointers, replaced as a whole, so a member left null in a
 * later call removes the service installed before. The seam checks read the set when they are
 * called, not when they are built.
 */
#include "serialization/PatchServices.h"

#include "platform/seams/Seam.h"

namespace zentor
{

namespace
{
PatchServices installedServices;

SeamCheck mediaPoolSeam{"PatchServices::mediaPool", [] { return installedServices.mediaPool != nullptr; }};
SeamCheck oscClientSeam{"PatchServices::oscClient", [] { return installedServices.oscClient != nullptr; }};
SeamCheck workerPoolSeam{"PatchServices::workerPool", [] { return installedServices.workerPool != nullptr; }};
SeamCheck instanceSeam{"PatchServices::instance", [] { return installedServices.instance != nullptr; }};
SeamCheck adaptersSeam{"PatchServices::adapters", [] { return installedServices.adapters != nullptr; }};
} // namespace

void setPatchServices(const PatchServices& services)
{
    installedServices = services;
}

const PatchServices& getPatchServices()
{
    return installedServices;
}

} // namespace zentor
