/*
 * Puts argument types, values and generator shapes into C++ spelling, using only the first
 * argumentCount types of a shape.
 */
#include "factory_binder/GeneratorShape.h"

namespace zentor
{

const char* argumentTypeName(ArgumentType type)
{
    switch (type)
    {
    case ArgumentType::Int:
        return "int";
    case ArgumentType::UnsignedInt:
        return "unsigned int";
    case ArgumentType::Bool:
        return "bool";
    case ArgumentType::UnsignedShort:
        return "unsigned short";
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return "?";
}

std::string argumentText(const ConstantArgument& argument)
{
    if (argument.type == ArgumentType::Bool)
        return argument.value != 0 ? "true" : "false";
    return std::to_string(argument.value);
}

std::string generatorClassName(std::string_view moduleClass, const GeneratorShape& shape)
{
    std::string text = "Generator" + std::to_string(shape.argumentCount) + "<";
    text += moduleClass;
    // Each comma precedes its type, so a shape without arguments gives plain "Generator0<M>".
    for (std::size_t i = 0; i < shape.argumentCount; ++i)
    {
        text += ", ";
        text += argumentTypeName(shape.argumentTypes[i]);
    }
    return text + ">";
}

} // namespace zentor
