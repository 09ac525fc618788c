/*
 * Turns registry rows into descriptions and generators, then makes modules from those generators.
 * A row passes through the binder on the first list request, and creation only looks up what that
 * pass left, so an identifier is unknown until the list has been asked for. Counters, generators
 * and descriptions are emptied together by clear, which the destructor also calls.
 */
#include "factory/BasicTrunelsFactory.h"

#include "factory/InstanceNaming.h"
#include "factory_binder/BuiltinModuleFamilies.h"
#include "foundation/Log.h"
#include "model/module/Trunel.h"

#include <utility>

namespace zentor
{
namespace
{

BuiltinModuleBinder builtInBindings()
{
    BuiltinModuleBinder binder;
    // With no bind function the binder is returned without family classes.
    if (BindModuleFamilies bind = builtinModuleFamilies())
        bind(binder);
    return binder;
}

} // namespace

BasicTrunelsFactory::BasicTrunelsFactory() : BasicTrunelsFactory(builtinModuleRows(), builtInBindings()) {}

BasicTrunelsFactory::BasicTrunelsFactory(BuiltinModuleRows rows, BuiltinModuleBinder binder)
    : rows(rows), binder(std::move(binder))
{
}

BasicTrunelsFactory::~BasicTrunelsFactory()
{
    clear();
}

void BasicTrunelsFactory::registerModules()
{
    for (const BuiltinModuleRow& row : rows)
    {
        std::unique_ptr<Generator> generator = binder.makeGenerator(row);
        if (!generator)
            continue;
        // The description is added even when the identifier is already there, so an identifier in
        // two bound rows is listed twice but has one generator.
        descriptions.emplace_back(std::string(row.identifier), std::string(row.displayName), row.menuPath(),
                                  std::string(), 0);
        // An identifier listed twice keeps its first generator.
        generators.emplace(std::string(row.identifier), std::move(generator));
    }
}

void BasicTrunelsFactory::getDescriptions(std::vector<TrunelDescription>& list)
{
    // An empty list is the mark for not registered; if no row is bound, the next request walks the
    // rows again.
    if (descriptions.empty())
        registerModules();
    list.reserve(list.size() + descriptions.size());
    logInfoLine() << "TrunelFactory size: " << descriptions.size();
    list.insert(list.end(), descriptions.begin(), descriptions.end());
}

Trunel* BasicTrunelsFactory::createTrunel(TrunelContext* context, const std::string& identifier)
{
    const int32_t number = instanceCounters[identifier]++;

    auto found = generators.find(identifier);
    if (found == generators.end())
    {
        logErrorLine() << "new instance of *" << identifier << "* unknown type!";
        return nullptr;
    }
    // Held by the pointer until the return, so the module is freed if naming it throws.
    std::unique_ptr<Trunel> module(found->second->create());
    if (!module)
        return nullptr;

    nameNewInstance(*module, context, number);
    return module.release();
}

uint64_t BasicTrunelsFactory::reservedBytesOf(const std::string& identifier) const
{
    const auto found = generators.find(identifier);
    return found != generators.end() ? found->second->reservedBytes() : 0;
}

void BasicTrunelsFactory::clear()
{
    instanceCounters.clear();
    generators.clear();
    descriptions.clear();
    descriptions.shrink_to_fit();
}

std::map<std::string, TypeAlias> BasicTrunelsFactory::getTypeAliases()
{
    return {{"com.zentor.Mixer", TypeAlias{"com.zentor.MonoMixer8", this}}};
}

} // namespace zentor
