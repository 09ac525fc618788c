#include "modules/values/Values.h"

#include "factory/BuiltinModuleBinder.h"
#include "modules/values/IndexedValueList.h"
#include "modules/values/TrunelValueList.h"

namespace zentor
{

void bindValueModules(BuiltinModuleBinder& binder)
{
    binder.bind<TrunelValueList, BuiltinModuleBinder::Arguments<bool, int>>("TrunelValueList");
    binder.bind<IndexedValueList>("IndexedValueList");
}

} // namespace zentor
