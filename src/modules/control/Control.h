#pragma once
// The control and value family of the built-in registry: constants and
// change detection, arithmetic, comparison and logic operators, the
// accumulator and the counter, the shift register and the unit converter.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindControlModules(BuiltinModuleBinder& binder);

} // namespace zentor
