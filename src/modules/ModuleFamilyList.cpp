// The module families built into the program, in binding order. A new family
// adds the call of its bind function here, and its test calls
// expectBuiltIntoTheProgram with the same function.

#include "devices/DummyDevices.h"
#include "factory/BuiltinModuleFamilies.h"
#include "modules/envelopes/Envelopes.h"
#include "modules/keys/Keys.h"
#include "modules/matrix/Matrices.h"
#include "modules/mixers/Mixers.h"
#include "modules/oscillators/Oscillators.h"
#include "modules/switchers/Switchers.h"

namespace zentor
{

void bindBuiltinModuleFamilies(BuiltinModuleBinder& binder)
{
    bindDummyDeviceModules(binder);
    bindOscillators(binder);
    bindMatrices(binder);
    bindSwitchers(binder);
    bindEnvelopes(binder);
    bindMixers(binder);
    bindKeys(binder);
}

} // namespace zentor
