#pragma once
// The checks every module family runs on its bindings.
//
// expectBoundRowsCreateTheirTypes: each registry row whose class the family
// binds is listed by a built-in factory that has only the family's bindings,
// and creating its identifier gives a module of the bound class whose type
// identifier equals the row's identifier. Fails, too, when a bind call of the
// family is refused or the family binds nothing.
//
// expectBuiltIntoTheProgram: the default built-in factory, the program's,
// lists the same rows and makes them as the same classes, so a family left
// out of the list of families fails its own test.
//
//   TEST(AudioSignalModules, BoundRowsCreateTheirTypes)
//   {
//       EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindAudioSignalModules), 42u);
//       expectBuiltIntoTheProgram(bindAudioSignalModules);
//   }
//
// Module constructors run under the caller's settings (a test environment
// with TempSettings).

#include <cstddef>
#include <functional>

namespace zentor
{
class BuiltinModuleBinder;
}

namespace zentor::test
{

using BindFamily = std::function<void(BuiltinModuleBinder&)>;

// Returns the number of rows checked (the rows whose class the family binds).
std::size_t expectBoundRowsCreateTheirTypes(const BindFamily& bindFamily);
void expectBuiltIntoTheProgram(const BindFamily& bindFamily);

} // namespace zentor::test
