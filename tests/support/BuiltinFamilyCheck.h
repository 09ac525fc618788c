#pragma once
// The check every module family runs on its bindings: each registry row whose
// class the family binds is listed by a built-in factory that has only the
// family's bindings, and creating its identifier gives a module of the bound
// class whose type identifier equals the row's identifier.
//
//   TEST(AudioSignalModules, BoundRowsCreateTheirTypes)
//   {
//       EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindAudioSignalModules), 42u);
//   }
//
// Fails, too, when a bind call of the family is refused or the family binds
// nothing. Module constructors run under the caller's settings (a test
// environment with TempSettings).

#include <cstddef>
#include <functional>

namespace zentor
{
class BuiltinModuleBinder;
}

namespace zentor::test
{

// Returns the number of rows checked (the rows whose class the family binds).
std::size_t expectBoundRowsCreateTheirTypes(const std::function<void(BuiltinModuleBinder&)>& bindFamily);

} // namespace zentor::test
