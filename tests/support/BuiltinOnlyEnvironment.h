#pragma once
// A factory environment of the built-in factory alone: no plug-in or group
// factories, never a slave, no instance offline. Over the whole registry,
// or over a test's own rows and the classes it binds to them.

#include "factory/BasicTrunelsFactory.h"
#include "factory/FactoryEnvironment.h"
#include "factory_binder/BuiltinModuleBinder.h"
#include "factory_binder/BuiltinModuleTable.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace zentor::test
{

class BuiltinOnlyEnvironment : public FactoryEnvironment
{
public:
    using Binding = std::function<void(BuiltinModuleBinder&)>;

    BuiltinOnlyEnvironment() = default;
    BuiltinOnlyEnvironment(const BuiltinModuleRow* rows, std::size_t count, Binding bind)
        : ownRows(rows), ownCount(count), binding(std::move(bind))
    {
    }

    bool isReWireMode() override { return false; }
    bool isOfflineInstance(TrunelContext*) override { return false; }
    std::unique_ptr<BasicTrunelsFactory> makeBuiltinFactory() override
    {
        if (!binding)
            return FactoryEnvironment::makeBuiltinFactory();
        BuiltinModuleBinder binder;
        binding(binder);
        return std::make_unique<BasicTrunelsFactory>(BuiltinModuleRows(ownRows, ownCount), std::move(binder));
    }
    std::unique_ptr<TrunelFactory> makeVSTFactory() override { return nullptr; }
    std::unique_ptr<TrunelFactory> makeVST3Factory() override { return nullptr; }
    TrunelFactory* getGroupFactory() override { return nullptr; }
    void destroyGroupFactory() override {}

private:
    const BuiltinModuleRow* ownRows = nullptr;
    std::size_t ownCount = 0;
    Binding binding;
};

} // namespace zentor::test
