#pragma once
// The formula family of the built-in registry: the plain and the recursive
// formula module ("com.zentor.Function", "com.zentor.RecursiveFunction",
// both TrunelFunction).

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindFormulaModules(BuiltinModuleBinder& binder);

} // namespace zentor
