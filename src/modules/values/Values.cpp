/*
 * Binds each value module class to its name in the registry.
 */
#include "modules/values/Values.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/values/IndexedValueList.h"
#include "modules/values/LookupTable.h"
#include "modules/values/TrunelValueList.h"
#include "modules/values/Variable.h"
#include "modules/values/VariablesMulti.h"

namespace zentor
{

void bindValueModules(BuiltinModuleBinder& binder)
{
    // The listed types must fit the constructor: bool picks the second variant and int fills its
    // unused parameter. Variable takes the same pair, with bool choosing the integer form.
    binder.bind<TrunelValueList, BuiltinModuleBinder::Arguments<bool, int>>("TrunelValueList");
    binder.bind<IndexedValueList>("IndexedValueList");
    binder.bind<Variable, BuiltinModuleBinder::Arguments<bool, int>>("Variable");
    binder.bind<VariablesMulti, BuiltinModuleBinder::Arguments<unsigned int, bool>>("VariablesMulti");
    binder.bind<LookupTable>("LookupTable");
}

} // namespace zentor
