#pragma once
// The hook through which the built-in factory's default binder gets the
// module families built into the program. The factory declares it and never
// names a family; the list of families (module_list/ModuleFamilyList.cpp) defines
// it, so a program or test that makes the default factory without linking the
// list fails to link, and a family's own test fails when the list leaves the
// family out (expectBuiltIntoTheProgram, tests/support/BuiltinFamilyCheck.h).

namespace zentor
{

class BuiltinModuleBinder;

// Calls the bind function of every family in the list in turn. GUI thread.
void bindBuiltinModuleFamilies(BuiltinModuleBinder& binder);

} // namespace zentor
