/*
 * Hands the control modules to the binder, pairing each class with the name it is bound under.
 */
#include "modules/control/Control.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/control/Accum.h"
#include "modules/control/BinaryOperator.h"
#include "modules/control/Change.h"
#include "modules/control/Constant.h"
#include "modules/control/Counter.h"
#include "modules/control/LFSR.h"
#include "modules/control/LogicOperators.h"
#include "modules/control/UnaryOperator.h"
#include "modules/control/UnitConverter.h"

namespace zentor
{

// A new module needs its header included above and a line here. The name is a separate string, so
// renaming a class leaves its bound name as it was.
void bindControlModules(BuiltinModuleBinder& binder)
{
    binder.bind<Constant>("Constant");
    binder.bind<Change>("Change");
    binder.bind<BinaryOperator>("BinaryOperator");
    binder.bind<UnaryOperator>("UnaryOperator");
    binder.bind<BinaryLogicOperator>("BinaryLogicOperator");
    binder.bind<LogicGate>("LogicGate");
    binder.bind<Accum>("Accum");
    binder.bind<Counter>("Counter");
    binder.bind<LFSR>("LFSR");
    binder.bind<UnitConverter>("UnitConverter");
}

} // namespace zentor
