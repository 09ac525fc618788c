#pragma once
// The type identifiers that built-in module classes form from their constructor
// arguments. A class that serves several registry rows sets its type identifier
// in its constructor from its arguments; the rules live here so that the module
// classes and the registry checks share one definition.

#include "factory_binder/GeneratorShape.h"

#include <optional>
#include <string>
#include <string_view>

namespace zentor
{

// The type identifier that `moduleClass` gives itself when made with `arguments`,
// the leading constructor arguments as one of its generators passes them; the
// constructor defaults fill the parameters the arguments leave out.
//
// Nothing (std::nullopt) when the class is no built-in class, when its
// identifier does not depend on its arguments (it is fixed in the class), when
// the arguments match none of its generators, or when a nonzero identity flag
// tells the constructor to set no identifier. Any thread; no state.
std::optional<std::string> builtinTypeIdentifier(std::string_view moduleClass,
                                                 const ConstantArguments& arguments);

} // namespace zentor
