#include "factory_binder/Generator.h"
#include "factory/InstantiationException.h"
#include "factory_binder/BuiltinModuleBinder.h"
#include "model/module/Trunel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace zentor
{
namespace
{

struct Received
{
    int first;
    unsigned int second;
    bool third;
    unsigned short fourth;
};

bool operator==(const Received& a, const Received& b)
{
    return a.first == b.first && a.second == b.second && a.third == b.third && a.fourth == b.fourth;
}

std::ostream& operator<<(std::ostream& out, const Received& r)
{
    return out << "{" << r.first << ", " << r.second << ", " << r.third << ", " << r.fourth << "}";
}

// Records what its constructor received; every parameter has a default.
class ArgumentModule : public Trunel
{
public:
    explicit ArgumentModule(int first = 7, unsigned int second = 8, bool third = true,
                            unsigned short fourth = 9)
        : received{first, second, third, fourth}
    {
        setTypeId("com.zentor.test.Arguments_" + std::to_string(first));
    }
    void process() override {}
    const Received received;
};

static_assert(std::is_same_v<GeneratorFor<ArgumentModule>, Generator0<ArgumentModule>>);
static_assert(std::is_same_v<GeneratorFor<ArgumentModule, int, bool>, Generator2<ArgumentModule, int, bool>>);

TEST(Generator, PassesItsValuesFirstFirstAndLeavesTheRestToTheDefaults)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<Generator> generator;
        Received expected;
    };
    const Case cases[] = {
        {"no value", std::make_shared<Generator0<ArgumentModule>>(), {7, 8, true, 9}},
        {"one int", std::make_shared<Generator1<ArgumentModule, int>>(-3), {-3, 8, true, 9}},
        {"int and unsigned",
         std::make_shared<Generator2<ArgumentModule, int, unsigned int>>(0, 4000000000u),
         {0, 4000000000u, true, 9}},
        {"three values",
         std::make_shared<Generator3<ArgumentModule, int, unsigned int, bool>>(1, 2, false),
         {1, 2, false, 9}},
        {"a bool into an int parameter",
         std::make_shared<Generator1<ArgumentModule, bool>>(true),
         {1, 8, true, 9}},
        {"unsigned shorts",
         std::make_shared<Generator2<ArgumentModule, unsigned short, unsigned short>>(65535, 16),
         {65535, 16, true, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Trunel> module(c.generator->create());
        auto* made = dynamic_cast<ArgumentModule*>(module.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->received, c.expected);
        EXPECT_EQ(made->getContext(), nullptr) << "a generator only constructs";
    }
}

TEST(Generator, EveryCreateMakesAnotherModuleOfTheSameType)
{
    Generator2<ArgumentModule, int, bool> generator(4, false);
    std::unique_ptr<Trunel> first(generator.create());
    std::unique_ptr<Trunel> second(generator.create());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->getUID(), second->getUID());
    EXPECT_EQ(first->getTypeId(), "com.zentor.test.Arguments_4");
    EXPECT_EQ(second->getTypeId(), first->getTypeId());
}

// The maker that a binding uses turns a row's typed constants into the
// generator's values.
TEST(GeneratorMaker, BuildsTheGeneratorOfItsShapeFromConstantArguments)
{
    struct Case
    {
        const char* name;
        GeneratorMaker maker;
        ConstantArguments arguments;
        Received expected;
    };
    const Case cases[] = {
        {"none", generatorMaker<ArgumentModule>(), zentor::arguments(), {7, 8, true, 9}},
        {"negative int",
         generatorMaker<ArgumentModule, int>(),
         zentor::arguments(intArgument(-5)),
         {-5, 8, true, 9}},
        {"large unsigned and false",
         generatorMaker<ArgumentModule, int, unsigned int, bool>(),
         zentor::arguments(intArgument(2), unsignedArgument(4000000000u), boolArgument(false)),
         {2, 4000000000u, false, 9}},
        {"unsigned short",
         generatorMaker<ArgumentModule, unsigned short>(),
         zentor::arguments(unsignedShortArgument(65535)),
         {65535, 8, true, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.maker.shape == c.arguments.shape());
        EXPECT_TRUE(*c.maker.moduleType == typeid(ArgumentModule));
        std::unique_ptr<Generator> generator = c.maker.make(c.arguments);
        ASSERT_TRUE(generator);
        std::unique_ptr<Trunel> module(generator->create());
        auto* made = dynamic_cast<ArgumentModule*>(module.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->received, c.expected);
    }
}

// Fails while failuresLeft is above 0, after the base and a member have
// allocated: a leak of either shows under AddressSanitizer.
class FailingModule : public Trunel
{
public:
    explicit FailingModule(int channels) : buffer(std::size_t(channels) * 4096, 0.0f)
    {
        setTypeId("com.zentor.test.Failing");
        if (failuresLeft > 0)
        {
            --failuresLeft;
            throw InstantiationException("The device cannot be had");
        }
    }
    void process() override {}

    static int failuresLeft;
    std::vector<float> buffer;
};

int FailingModule::failuresLeft = 0;

TEST(Generator, AConstructorThatThrowsLeavesNoModuleAndTheGeneratorUsable)
{
    Generator1<FailingModule, int> generator(2);
    const std::size_t liveModules = Trunel::getTrunelRegistry().size();

    FailingModule::failuresLeft = 2;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            std::unique_ptr<Trunel> module(generator.create());
            ADD_FAILURE() << "the constructor did not throw";
        }
        catch (const InstantiationException& failure)
        {
            EXPECT_STREQ(failure.what(), "The device cannot be had");
        }
        EXPECT_EQ(Trunel::getTrunelRegistry().size(), liveModules) << "a half-built module stayed registered";
    }

    std::unique_ptr<Trunel> module(generator.create());
    ASSERT_TRUE(module);
    EXPECT_EQ(module->getTypeId(), "com.zentor.test.Failing");
    EXPECT_EQ(static_cast<FailingModule&>(*module).buffer.size(), 2u * 4096u);
    EXPECT_EQ(Trunel::getTrunelRegistry().size(), liveModules + 1);
}

} // namespace
} // namespace zentor
