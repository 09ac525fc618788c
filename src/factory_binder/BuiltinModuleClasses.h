#pragma once
// The module classes behind the built-in registry rows and the generator classes
// each is made through. A class with several generators has one per argument
// count (Generator0<MatrixSequencer>, Generator2<MatrixSequencer, unsigned int,
// unsigned int>, ...). Plain data, ordered by class name.

#include "factory_binder/GeneratorShape.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zentor
{

struct BuiltinModuleClass
{
    // The generator classes of one module class, at most one per argument count.
    struct Generators
    {
        std::uint8_t count = 0;
        std::array<GeneratorShape, maxGeneratorArguments + 1> shapes{};
    };

    std::string_view name;
    Generators generators;

    constexpr const GeneratorShape* begin() const { return generators.shapes.data(); }
    constexpr const GeneratorShape* end() const { return generators.shapes.data() + generators.count; }
    bool hasGenerator(const GeneratorShape& shape) const;
    // The generator that keeps the most arguments; its types are those of the
    // constructor's leading parameters.
    const GeneratorShape& longestGenerator() const;
};

class BuiltinModuleClasses
{
public:
    constexpr BuiltinModuleClasses(const BuiltinModuleClass* first, std::size_t count)
        : first(first), count(count)
    {
    }
    constexpr const BuiltinModuleClass* begin() const { return first; }
    constexpr const BuiltinModuleClass* end() const { return first + count; }
    constexpr std::size_t size() const { return count; }
    constexpr const BuiltinModuleClass& operator[](std::size_t i) const { return first[i]; }

private:
    const BuiltinModuleClass* first;
    std::size_t count;
};

// Every class, ordered by the bytes of its name. Any thread; no state.
BuiltinModuleClasses builtinModuleClasses();
// The class of that exact name, or null.
const BuiltinModuleClass* findBuiltinModuleClass(std::string_view name);

} // namespace zentor
