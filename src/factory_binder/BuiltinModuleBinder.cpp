/*
 * Keeps, per module class name, the generator makers a module family hands in, and turns registry
 * rows into generators. bind() admits a class only when its makers match the registry's class
 * table exactly; a refusal is logged and counted and leaves the stored bindings as they were.
 * makeGenerator() later picks the maker whose shape equals the row's and wraps its result, so that
 * each module made carries the row's identifier. The query methods read the same map, and since
 * nothing here removes an entry, a class once bound stays bound for the binder's life.
 */
#include "factory_binder/BuiltinModuleBinder.h"

#include "factory_binder/BuiltinModuleClasses.h"
#include "foundation/Log.h"

namespace zentor
{

namespace
{

// A row's generator: the bound class's generator, and the row's identifier
// given to every module it makes.
class RowGenerator : public Generator
{
public:
    RowGenerator(std::unique_ptr<Generator> classGenerator, std::string_view identifier)
        : classGenerator(std::move(classGenerator)), identifier(identifier)
    {
    }

    // The module is held by a unique_ptr while its identifier is set, so an exception there cannot
    // leak it. release() then hands ownership to the caller. A null from the class generator is
    // passed on as null.
    Trunel* create() override
    {
        std::unique_ptr<Trunel> module(classGenerator->create());
        if (module)
            module->setTypeId(identifier);
        return module.release();
    }
    uint64_t reservedBytes() const override { return classGenerator->reservedBytes(); }

private:
    const std::unique_ptr<Generator> classGenerator;
    // An own copy of the text, so the generator does not depend on the storage behind the view it
    // was made from.
    const std::string identifier;
};

} // namespace

// The checks run from cheap to detailed and the map is touched only at the end, so a refused call
// changes nothing but the refusal count. The makers may come in any order.
bool BuiltinModuleBinder::bind(std::string_view moduleClass, std::vector<GeneratorMaker> makers)
{
    // Returns false so that each check can count, log and leave in one statement.
    auto refuse = [&](const char* reason)
    {
        ++refused;
        logErrorLine() << "BuiltinModuleBinder: " << moduleClass << " not bound: " << reason;
        return false;
    };

    const BuiltinModuleClass* known = findBuiltinModuleClass(moduleClass);
    if (!known)
        return refuse("no registry row names this class");
    // The first binding wins; a second call for the same name is refused even when its makers are
    // identical.
    if (bindings.find(moduleClass) != bindings.end())
        return refuse("bound before");
    if (makers.empty())
        return refuse("no generator class given");
    for (const GeneratorMaker& maker : makers)
    {
        // Must come before the type comparison below, which dereferences both pointers. The first
        // pass checks the front maker itself, so later passes can rely on its moduleType.
        if (!maker.make || !maker.moduleType)
            return refuse("incomplete generator maker");
        // Compares the type_info objects, not their addresses, because one type may have more than
        // one type_info object in a program.
        if (*maker.moduleType != *makers.front().moduleType)
            return refuse("generators of different module classes");
    }

    // Exactly the registry's generator classes, each once.
    bool sameShapes = makers.size() == known->generators.count;
    // With equal counts, every shape known and none repeated, the two sets must be equal. For a
    // class with three registry shapes, makers of shapes X, X, Y pass the count and the membership
    // test but stop at i = 1, j = 0, where the repeat shows.
    for (std::size_t i = 0; sameShapes && i < makers.size(); ++i)
    {
        sameShapes = known->hasGenerator(makers[i].shape);
        for (std::size_t j = 0; sameShapes && j < i; ++j)
            sameShapes = makers[j].shape != makers[i].shape;
    }
    if (!sameShapes)
        return refuse("the generator classes differ from the registry's");

    // Only a non-empty, fully checked list gets here, which is what lets boundType() call front()
    // without a test.
    bindings.emplace(std::string(moduleClass), std::move(makers));
    return true;
}

bool BuiltinModuleBinder::isBound(std::string_view moduleClass) const
{
    return bindings.find(moduleClass) != bindings.end();
}

// Any maker of the class would give the same answer, because bind() refuses makers of differing
// module types; the first is used.
const std::type_info* BuiltinModuleBinder::boundType(std::string_view moduleClass) const
{
    auto found = bindings.find(moduleClass);
    return found == bindings.end() ? nullptr : found->second.front().moduleType;
}

// The order comes from the map, which sorts its std::string keys.
std::vector<std::string> BuiltinModuleBinder::boundClasses() const
{
    std::vector<std::string> names;
    names.reserve(bindings.size());
    for (const auto& entry : bindings)
        names.push_back(entry.first);
    return names;
}

// The row's argument types, not only their number, choose the maker. For example,
// com.zentor.Dummy_8 passes one int and com.zentor.DummyTerminal_8 an unsigned int and a bool, so
// the two AudioDummy rows go through different generator classes. The caller owns the result and
// has to handle null.
std::unique_ptr<Generator> BuiltinModuleBinder::makeGenerator(const BuiltinModuleRow& row) const
{
    auto found = bindings.find(row.moduleClass);
    // An unbound class is an ordinary outcome and is not logged, unlike a missing shape further
    // down.
    if (found == bindings.end())
        return nullptr;
    const GeneratorShape shape = row.generatorShape();
    for (const GeneratorMaker& maker : found->second)
        if (maker.shape == shape)
        {
            // The shapes are equal at this point, so the row holds the arguments that the maker
            // reads by index and converts to its own types.
            std::unique_ptr<Generator> classGenerator = maker.make(row.arguments);
            if (!classGenerator)
                return nullptr;
            return std::make_unique<RowGenerator>(std::move(classGenerator), row.identifier);
        }
    // Reached only when the class is bound but none of its makers has the row's shape.
    logErrorLine() << "BuiltinModuleBinder: " << row.moduleClass << " has no "
                   << generatorClassName(row.moduleClass, shape) << " for " << row.identifier;
    return nullptr;
}

} // namespace zentor
