#pragma once
// The built-in module registry: the fixed table of the module types that the
// program itself makes, in registration order. Each row names a menu section, the
// type identifier, the display name, the module class and the constant arguments
// that the row's generator passes to that class's constructor. Plain data; the
// built-in factory turns it into its descriptions and generators.

#include "factory_binder/GeneratorShape.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zentor
{

struct BuiltinModuleRow
{
    // Level names, each followed by one tab: "Building Blocks\tMath\t".
    std::string_view menuSection;
    // "com.zentor." and the type's name, compared byte for byte.
    std::string_view identifier;
    // The palette label; leading and trailing blanks belong to it.
    std::string_view displayName;
    // The Trunel subclass that the row's generator makes.
    std::string_view moduleClass;
    // The generator's constant constructor arguments, typed as its generator class.
    ConstantArguments arguments;

    // The generator class that serves the row: its argument count and types.
    constexpr GeneratorShape generatorShape() const { return arguments.shape(); }
    // The menu section followed directly by the display name.
    std::string menuPath() const;
};

// A view of the rows; the table lives for the whole program.
class BuiltinModuleRows
{
public:
    constexpr BuiltinModuleRows(const BuiltinModuleRow* first, std::size_t count) : first(first), count(count)
    {
    }
    constexpr const BuiltinModuleRow* begin() const { return first; }
    constexpr const BuiltinModuleRow* end() const { return first + count; }
    constexpr std::size_t size() const { return count; }
    constexpr const BuiltinModuleRow& operator[](std::size_t i) const { return first[i]; }

private:
    const BuiltinModuleRow* first;
    std::size_t count;
};

// Every row of the registry, in registration order. Any thread; no state.
BuiltinModuleRows builtinModuleRows();

} // namespace zentor
