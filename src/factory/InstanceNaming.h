#pragma once
// The name a factory gives each module it makes: "<type display name>_<n>".

#include <cstdint>

namespace zentor
{

class Trunel;
class TrunelContext;

// Sets the context first (the module renames itself through it), then asks
// the module to take "<type display name>_<number>", cut to 127 characters.
void nameNewInstance(Trunel& module, TrunelContext* context, int32_t number);

} // namespace zentor
