#pragma once
// The module families built into the program bind their classes to the
// built-in registry here; the built-in factory's default binder is made by it.

namespace zentor
{

class BuiltinModuleBinder;

// Calls every module family's bind function in turn. GUI thread.
void bindBuiltinModuleFamilies(BuiltinModuleBinder& binder);

} // namespace zentor
