/*
 * Binds the one formula class under its registry name, with a default and an int constructor.
 */
#include "modules/formula/Formula.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/formula/TrunelFunction.h"

namespace zentor
{

void bindFormulaModules(BuiltinModuleBinder& binder)
{
    binder.bind<TrunelFunction, BuiltinModuleBinder::Arguments<>, BuiltinModuleBinder::Arguments<int>>(
        "TrunelFunction");
}

} // namespace zentor
