#pragma once
// The constant constructor arguments that a built-in module generator keeps, and
// the shape of a generator class: how many arguments and of which C++ types
// (Generator0<M> ... Generator3<M, A1, A2, A3>). A registry row carries typed
// arguments, so its shape can be checked against the generator bound to it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace zentor
{

// The argument types that built-in generators use.
enum class ArgumentType : std::uint8_t
{
    Int,           // int, 32-bit signed
    UnsignedInt,   // unsigned int, 32-bit unsigned
    Bool,          // bool
    UnsignedShort, // unsigned short, 16-bit unsigned
};

constexpr std::size_t maxGeneratorArguments = 3;

// One constant argument: its declared type and its value (0 or 1 for Bool).
struct ConstantArgument
{
    ArgumentType type = ArgumentType::Int;
    std::int64_t value = 0;
};

constexpr ConstantArgument intArgument(int value)
{
    return {ArgumentType::Int, value};
}
constexpr ConstantArgument unsignedArgument(unsigned int value)
{
    return {ArgumentType::UnsignedInt, value};
}
constexpr ConstantArgument boolArgument(bool value)
{
    return {ArgumentType::Bool, value ? 1 : 0};
}
constexpr ConstantArgument unsignedShortArgument(unsigned short value)
{
    return {ArgumentType::UnsignedShort, value};
}

// The C++ type of an argument type, as a generator class spells it ("unsigned int").
const char* argumentTypeName(ArgumentType type);
// The value as a registry table writes it: decimal, or "true" / "false".
std::string argumentText(const ConstantArgument& argument);

template <typename T> constexpr ArgumentType argumentTypeOf()
{
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, bool> ||
                      std::is_same_v<T, unsigned short>,
                  "built-in generators take int, unsigned int, bool or unsigned short");
    if constexpr (std::is_same_v<T, int>)
        return ArgumentType::Int;
    else if constexpr (std::is_same_v<T, unsigned int>)
        return ArgumentType::UnsignedInt;
    else if constexpr (std::is_same_v<T, bool>)
        return ArgumentType::Bool;
    else
        return ArgumentType::UnsignedShort;
}

// Number and types of a generator's arguments; the types past the count are unused.
struct GeneratorShape
{
    std::uint8_t argumentCount = 0;
    std::array<ArgumentType, maxGeneratorArguments> argumentTypes{};

    constexpr bool operator==(const GeneratorShape& other) const
    {
        if (argumentCount != other.argumentCount)
            return false;
        for (std::size_t i = 0; i < argumentCount; ++i)
            if (argumentTypes[i] != other.argumentTypes[i])
                return false;
        return true;
    }
    constexpr bool operator!=(const GeneratorShape& other) const { return !(*this == other); }
};

// The shape of GeneratorN<M, A...>.
template <typename... A> constexpr GeneratorShape generatorShapeOf()
{
    static_assert(sizeof...(A) <= maxGeneratorArguments, "generators keep at most three arguments");
    GeneratorShape shape;
    shape.argumentCount = static_cast<std::uint8_t>(sizeof...(A));
    [[maybe_unused]] std::size_t i = 0;
    ((shape.argumentTypes[i++] = argumentTypeOf<A>()), ...);
    return shape;
}

// The generator class as C++ spells it: "Generator2<MatrixMixer, unsigned int, bool>".
std::string generatorClassName(std::string_view moduleClass, const GeneratorShape& shape);

// The constant arguments of one generator, first argument first.
struct ConstantArguments
{
    std::uint8_t count = 0;
    std::array<ConstantArgument, maxGeneratorArguments> values{};

    constexpr const ConstantArgument* begin() const { return values.data(); }
    constexpr const ConstantArgument* end() const { return values.data() + count; }
    constexpr const ConstantArgument& operator[](std::size_t i) const { return values[i]; }

    constexpr GeneratorShape shape() const
    {
        GeneratorShape result;
        result.argumentCount = count;
        for (std::size_t i = 0; i < count; ++i)
            result.argumentTypes[i] = values[i].type;
        return result;
    }
};

template <typename... A> constexpr ConstantArguments arguments(A... values)
{
    static_assert(sizeof...(A) <= maxGeneratorArguments, "generators keep at most three arguments");
    static_assert((std::is_same_v<A, ConstantArgument> && ...), "use intArgument, boolArgument, ...");
    ConstantArguments result;
    result.count = static_cast<std::uint8_t>(sizeof...(A));
    [[maybe_unused]] std::size_t i = 0;
    ((result.values[i++] = values), ...);
    return result;
}

} // namespace zentor
