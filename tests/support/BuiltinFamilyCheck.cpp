/*
 * Checks a family's bindings by creating a module for each registry row whose class the family
 * binds. Both entry points run the bind function on a fresh binder, which supplies the expected
 * types, and hand it with a factory to expectRowsMadeAsBound(). One uses a factory built from that
 * binder alone, the other the default factory. A row that fails is reported and the walk goes on
 * to the next.
 */
#include "support/BuiltinFamilyCheck.h"

#include "factory/BasicTrunelsFactory.h"
#include "factory_binder/BuiltinModuleBinder.h"
#include "factory_binder/BuiltinModuleTable.h"
#include "model/module/Trunel.h"
#include "support/RecordingContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace zentor::test
{
namespace
{

// Every row whose class `family` binds is listed by the factory, which makes
// it as the class bound in `family` with the row's identifier.
std::size_t expectRowsMadeAsBound(BasicTrunelsFactory& factory, const BuiltinModuleBinder& family)
{
    std::vector<TrunelDescription> listed;
    factory.getDescriptions(listed);
    std::set<std::string> listedIdentifiers;
    for (const TrunelDescription& description : listed)
        listedIdentifiers.insert(description.identifier);

    // Declared outside the loop so that it outlives the modules, each of which is destroyed at the
    // end of its own pass.
    RecordingContext context;
    std::size_t checked = 0;
    for (const BuiltinModuleRow& row : builtinModuleRows())
    {
        // Null means that the row's class is not bound by this family; the row is skipped and not
        // counted.
        const std::type_info* boundType = family.boundType(row.moduleClass);
        if (!boundType)
            continue;
        // Counted before the module is made, so the result is the number of rows bound, whether or
        // not their checks passed.
        ++checked;
        const std::string identifier(row.identifier);
        SCOPED_TRACE("row " + identifier + " (" + std::string(row.moduleClass) + ")");
        EXPECT_EQ(listedIdentifiers.count(identifier), 1u) << "not listed";

        std::unique_ptr<Trunel> module(factory.createTrunel(&context, identifier));
        if (!module)
        {
            // A fatal assertion cannot be used here, since those need a function that returns
            // void.
            ADD_FAILURE() << "no module made";
            continue;
        }
        EXPECT_EQ(module->getTypeId(), identifier);
        const Trunel& made = *module;
        // On a reference to a polymorphic class typeid gives the type of the object itself, so a
        // class merely derived from the bound one fails as well.
        EXPECT_TRUE(typeid(made) == *boundType)
            << "made a " << typeid(made).name() << ", bound " << boundType->name();
    }
    return checked;
}

} // namespace

std::size_t expectBoundRowsCreateTheirTypes(const BindFamily& bindFamily)
{
    BuiltinModuleBinder binder;
    bindFamily(binder);
    EXPECT_EQ(binder.refusedCount(), 0u) << "a bind call of the family was refused (see the error lines)";
    EXPECT_FALSE(binder.boundClasses().empty()) << "the family binds no class";

    BasicTrunelsFactory factory(builtinModuleRows(), binder);
    return expectRowsMadeAsBound(factory, binder);
}

void expectBuiltIntoTheProgram(const BindFamily& bindFamily)
{
    BuiltinModuleBinder family;
    bindFamily(family);
    EXPECT_FALSE(family.boundClasses().empty()) << "the family binds no class";

    BasicTrunelsFactory program;
    SCOPED_TRACE("the program's built-in factory");
    expectRowsMadeAsBound(program, family);
}

} // namespace zentor::test
