#pragma once
// The factory of the module types the program itself provides. Its types are
// the rows of the built-in registry whose module classes are bound: each
// gives a description and a generator. The rows are registered on the first
// request for the list; a module is made by the generator of its identifier
// and named "<type display name>_<n>", n counting the create requests for the
// identifier from 0. GUI thread; no lock.

#include "factory/TrunelFactory.h"
#include "factory/TypeAlias.h"
#include "factory_binder/BuiltinModuleBinder.h"
#include "factory_binder/BuiltinModuleTable.h"
#include "factory_binder/Generator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class BasicTrunelsFactory : public TrunelFactory
{
public:
    // The whole registry, with the classes of the module families built in
    // (those handed over, factory_binder/BuiltinModuleFamilies.h). Nothing is
    // registered yet.
    BasicTrunelsFactory();
    // The given rows, which outlive the factory, and bindings.
    BasicTrunelsFactory(BuiltinModuleRows rows, BuiltinModuleBinder binder);
    ~BasicTrunelsFactory() override;
    BasicTrunelsFactory(const BasicTrunelsFactory&) = delete;
    BasicTrunelsFactory& operator=(const BasicTrunelsFactory&) = delete;

    // Registers the rows when nothing is registered, logs
    // "TrunelFactory size: <n>" and appends the descriptions in row order.
    void getDescriptions(std::vector<TrunelDescription>& list) override;
    // Counts the request for the identifier first, whether or not it is
    // registered; an identifier without a generator is logged and gives null.
    // A module constructor's exception passes through.
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier) override;
    // What the identifier's class declares (reservedBytesOf in Generator.h).
    uint64_t reservedBytesOf(const std::string& identifier) const override;
    // Forgets counters, generators and descriptions; the next list registers
    // again and numbering starts from 0.
    void clear() override;

    // The replaced identifiers: "com.zentor.Mixer" is made as
    // "com.zentor.MonoMixer8" by this factory.
    std::map<std::string, TypeAlias> getTypeAliases();

private:
    void registerModules();

    BuiltinModuleRows rows;
    BuiltinModuleBinder binder;

    std::map<std::string, int32_t> instanceCounters;
    std::map<std::string, std::unique_ptr<Generator>> generators;
    std::vector<TrunelDescription> descriptions;
};

} // namespace zentor
