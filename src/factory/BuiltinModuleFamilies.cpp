#include "factory/BuiltinModuleFamilies.h"

#include "factory/BuiltinModuleBinder.h"

namespace zentor {

// A module family adds one call of its own bind function here (declared in
// its own header), for example bindAudioSignalModules(binder).
void bindBuiltinModuleFamilies([[maybe_unused]] BuiltinModuleBinder& binder) {}

} // namespace zentor
