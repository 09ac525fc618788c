#include "factory/TrunelFactory.h"

namespace zentor
{

Trunel* TrunelFactory::createDeviceTrunel(TrunelContext*, const std::string&, const std::string&)
{
    return nullptr;
}

Trunel* TrunelFactory::createDeviceTrunel(TrunelContext*, const std::string&, const std::string&, int)
{
    return nullptr;
}

uint64_t TrunelFactory::reservedBytesOf(const std::string&) const
{
    return 0;
}

void TrunelFactory::rescan() {}

void TrunelFactory::reload() {}

bool TrunelFactory::refresh()
{
    return true;
}

} // namespace zentor
