#pragma once
// The module families built into the program, as the default built-in
// factory binds them. The factory never names a family: it calls the bind
// function handed over here. The list of families (module_list/ModuleFamilyList.cpp)
// defines bindBuiltinModuleFamilies, and module_list/ModuleFamiliesHandOver.cpp,
// an object that every executable linking trunel_core links, hands it over
// before main. So the link programs of the layers above the factory link no
// family, and a family's own test fails when the list leaves the family out
// (expectBuiltIntoTheProgram, tests/support/BuiltinFamilyCheck.h).

namespace zentor
{

class BuiltinModuleBinder;

using BindModuleFamilies = void (*)(BuiltinModuleBinder& binder);

// Calls the bind function of every family in the list in turn. GUI thread.
void bindBuiltinModuleFamilies(BuiltinModuleBinder& binder);

// The function the default built-in factory binds with; null binds nothing.
// Any thread; the hand-over happens during static initialisation.
void setBuiltinModuleFamilies(BindModuleFamilies bind);
BindModuleFamilies builtinModuleFamilies();

} // namespace zentor
