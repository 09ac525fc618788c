#pragma once
// Binds module classes to the rows of the built-in registry that name them.
//
// The registry names each row's module class as text; the classes themselves
// belong to the module families, which are built separately. Each family
// binds its own classes, one call per class listing the generator classes
// the registry makes it through:
//
//   binder.bind<AudioDummy, BuiltinModuleBinder::Arguments<>,
//               BuiltinModuleBinder::Arguments<int>,
//               BuiltinModuleBinder::Arguments<unsigned int, bool>>("AudioDummy");
//   binder.bind<Gate>("Gate"); // Generator0<Gate> only
//
// The built-in factory registers a row only when its class is bound, so a
// type whose class is not built yet is not listed and a patch naming it gets
// a placeholder that keeps its data. A bound row always gets a generator that
// constructs its class: a binding cannot yield a generator that returns
// nothing. That generator gives every module it makes the row's identifier
// as its type identifier, right after construction; module classes do not
// set one. GUI thread.

#include "factory_binder/BuiltinModuleTable.h"
#include "factory_binder/Generator.h"
#include "factory_binder/GeneratorShape.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace zentor
{

// Makes, for the rows of one generator class, a generator holding the row's
// constant arguments. generatorMaker<M, A...>() gives the maker of a module
// class; a maker written by hand (a test stub) must, like it, give a generator
// whose create() constructs a module.
struct GeneratorMaker
{
    using Make = std::unique_ptr<Generator> (*)(const ConstantArguments& arguments);

    GeneratorShape shape;
    // The module class the generators construct.
    const std::type_info* moduleType = nullptr;
    Make make = nullptr;
};

namespace detail
{
template <typename T> T argumentValue(const ConstantArgument& argument)
{
    if constexpr (std::is_same_v<T, bool>)
        return argument.value != 0;
    else
        return static_cast<T>(argument.value);
}

template <typename M, typename... A, std::size_t... I>
std::unique_ptr<Generator> makeGenerator(const ConstantArguments& arguments, std::index_sequence<I...>)
{
    return std::make_unique<GeneratorFor<M, A...>>(argumentValue<A>(arguments[I])...);
}
} // namespace detail

// The maker of GeneratorN<M, A...>.
template <typename M, typename... A> GeneratorMaker generatorMaker()
{
    static_assert(std::is_base_of_v<Trunel, M>, "generators make modules");
    GeneratorMaker maker;
    maker.shape = generatorShapeOf<A...>();
    maker.moduleType = &typeid(M);
    maker.make = [](const ConstantArguments& arguments)
    { return detail::makeGenerator<M, A...>(arguments, std::index_sequence_for<A...>{}); };
    return maker;
}

class BuiltinModuleBinder
{
public:
    // The argument types of one generator class, for bind().
    template <typename... A> struct Arguments
    {
    };

    // Binds M under its registry class name, with one generator class per
    // Arguments<...> given, or Generator0<M> alone when none is given.
    template <typename M, typename... Signatures> bool bind(std::string_view moduleClass)
    {
        if constexpr (sizeof...(Signatures) == 0)
            return bind(moduleClass, {generatorMaker<M>()});
        else
            return bind(moduleClass, {makerOf<M>(Signatures{})...});
    }

    // Binds the makers under a registry class name. Refused, with an error
    // line and false: a name the registry does not list, a name bound before,
    // makers of different module types, or generator classes other than
    // exactly those the registry lists for the class.
    bool bind(std::string_view moduleClass, std::vector<GeneratorMaker> makers);

    bool isBound(std::string_view moduleClass) const;
    // The C++ class bound under the name; null when none is.
    const std::type_info* boundType(std::string_view moduleClass) const;
    // Bound class names in byte order.
    std::vector<std::string> boundClasses() const;
    // How many bind calls were refused.
    std::size_t refusedCount() const { return refused; }

    // A new generator holding the row's arguments and identifier; null when
    // the row's class is not bound (or, for a row that disagrees with the
    // class table, when the class has no generator of the row's shape, which
    // is logged).
    std::unique_ptr<Generator> makeGenerator(const BuiltinModuleRow& row) const;

private:
    template <typename M, typename... A> static GeneratorMaker makerOf(Arguments<A...>)
    {
        return generatorMaker<M, A...>();
    }

    std::map<std::string, std::vector<GeneratorMaker>, std::less<>> bindings;
    std::size_t refused = 0;
};

} // namespace zentor
