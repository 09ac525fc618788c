#pragma once
// The value family of the built-in registry: the value lists
// ("com.zentor.ValueList", "com.zentor.ValueList2": TrunelValueList;
// "com.zentor.IndexedValueList": IndexedValueList), the variables
// ("com.zentor.Variable", "com.zentor.VariableInt": Variable), the banks of
// variables ("com.zentor.VariablesMulti_8" ... "com.zentor.VariablesMulti2_96":
// VariablesMulti) and the lookup table ("com.zentor.LookupTable").

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindValueModules(BuiltinModuleBinder& binder);

} // namespace zentor
