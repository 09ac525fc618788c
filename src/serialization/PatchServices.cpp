#include "serialization/PatchServices.h"

namespace zentor
{

namespace
{
PatchServices installed;
}

void setPatchServices(const PatchServices& services)
{
    installed = services;
}

const PatchServices& getPatchServices()
{
    return installed;
}

} // namespace zentor
