/*
 * Gives the default answers to what the factory front asks of the application, and holds the one
 * installed environment that replaces them. The installed pointer is looked up at each
 * getFactoryEnvironment call, whereas a front keeps the reference it was built with, so an
 * environment installed later does not reach an existing front.
 */
#include "factory/FactoryEnvironment.h"

#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "foundation/Singleton.h"
#include "platform/seams/Seam.h"

namespace zentor
{
namespace
{

Seam<FactoryEnvironment> installedEnvironment{"FactoryEnvironment"};

} // namespace

bool FactoryEnvironment::isReWireMode()
{
    // Without a device manager the answer is false.
    return Singleton<DeviceManager>::exists() && Singleton<DeviceManager>::get()->isSlaveMode();
}

bool FactoryEnvironment::isOfflineInstance(TrunelContext* context)
{
    // The cast also gives null for a null context, which therefore counts as not offline.
    auto* instance = dynamic_cast<TrunelInstance*>(context);
    return instance && instance->isOffline();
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
    return installedEnvironment.get() ? *installedEnvironment.get() : defaults;
}

void setFactoryEnvironment(FactoryEnvironment* environment)
{
    installedEnvironment.set(environment);
}

} // namespace zentor
