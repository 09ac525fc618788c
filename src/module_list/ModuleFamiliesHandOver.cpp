// Hands the list of families to the default built-in factory before main.
// Built as an object of its own (trunel_module_families_hand_over) that
// trunel_core carries, so the program, the tests and the benchmarks link it,
// and the layers' link programs, which link the factory alone, do not.

#include "factory_binder/BuiltinModuleFamilies.h"

namespace zentor
{
namespace
{

const bool handedOver = (setBuiltinModuleFamilies(bindBuiltinModuleFamilies), true);

} // namespace
} // namespace zentor
