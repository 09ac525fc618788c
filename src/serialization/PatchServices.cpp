#include "serialization/PatchServices.h"

namespace zentor
{

namespace
{
PatchServices installedServices;
}

void setPatchServices(const PatchServices& services)
{
    installedServices = services;
}

const PatchServices& getPatchServices()
{
    return installedServices;
}

} // namespace zentor
