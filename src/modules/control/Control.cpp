#include "modules/control/Control.h"

#include "factory/BuiltinModuleBinder.h"
#include "modules/control/Change.h"
#include "modules/control/Constant.h"

namespace zentor
{

void bindControlModules(BuiltinModuleBinder& binder)
{
    binder.bind<Constant>("Constant");
    binder.bind<Change>("Change");
}

} // namespace zentor
