#include "factory/FactoryEnvironment.h"

namespace zentor {
namespace {

FactoryEnvironment* installedEnvironment = nullptr;

} // namespace

bool FactoryEnvironment::isReWireMode()
{
    return false;
}

bool FactoryEnvironment::isOfflineInstance(TrunelContext*)
{
    return false;
}

std::unique_ptr<BasicTrunelsFactory> FactoryEnvironment::makeBuiltinFactory()
{
    return std::make_unique<BasicTrunelsFactory>();
}

std::unique_ptr<TrunelFactory> FactoryEnvironment::makeVSTFactory()
{
    return nullptr;
}

void FactoryEnvironment::addVSTTypeAliases(TrunelFactory&, std::map<std::string, TypeAlias>&) {}

std::unique_ptr<TrunelFactory> FactoryEnvironment::makeVST3Factory()
{
    return nullptr;
}

TrunelFactory* FactoryEnvironment::getGroupFactory()
{
    return nullptr;
}

void FactoryEnvironment::destroyGroupFactory() {}

FactoryEnvironment& getFactoryEnvironment()
{
    static FactoryEnvironment defaults;
    return installedEnvironment ? *installedEnvironment : defaults;
}

void setFactoryEnvironment(FactoryEnvironment* environment)
{
    installedEnvironment = environment;
}

} // namespace zentor
