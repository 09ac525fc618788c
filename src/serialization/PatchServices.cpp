#include "serialization/PatchServices.h"

#include "platform/seams/Seam.h"

namespace zentor
{

namespace
{
PatchServices installed;

SeamCheck mediaPool{"PatchServices::mediaPool", [] { return installed.mediaPool != nullptr; }};
SeamCheck oscClient{"PatchServices::oscClient", [] { return installed.oscClient != nullptr; }};
SeamCheck workerPool{"PatchServices::workerPool", [] { return installed.workerPool != nullptr; }};
SeamCheck instance{"PatchServices::instance", [] { return installed.instance != nullptr; }};
SeamCheck adapters{"PatchServices::adapters", [] { return installed.adapters != nullptr; }};
} // namespace

void setPatchServices(const PatchServices& services)
{
    installed = services;
}

const PatchServices& getPatchServices()
{
    return installed;
}

} // namespace zentor
