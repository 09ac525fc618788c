#include "factory_binder/BuiltinModuleBinder.h"
#include "devices/HIDToMIDI.h"
#include "factory/BasicTrunelsFactory.h"
#include "factory_binder/BuiltinModuleClasses.h"
#include "factory_binder/BuiltinModuleFamilies.h"
#include "factory_binder/BuiltinModuleTable.h"
#include "model/module/Trunel.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace zentor
{
namespace
{

using Binder = BuiltinModuleBinder;

// Stands for any built-in class: keeps the arguments it was made with.
class StubModule : public Trunel
{
public:
    explicit StubModule(const ConstantArguments& arguments) : arguments(arguments) {}
    void process() override {}
    const ConstantArguments arguments;
};

class StubGenerator : public Generator
{
public:
    explicit StubGenerator(const ConstantArguments& arguments) : arguments(arguments) {}
    Trunel* create() override { return new StubModule(arguments); }

private:
    const ConstantArguments arguments;
};

std::unique_ptr<Generator> makeStubGenerator(const ConstantArguments& arguments)
{
    return std::make_unique<StubGenerator>(arguments);
}

// Binds every class of the registry to the stub, with the class's own
// generator classes.
Binder stubBinder()
{
    Binder binder;
    for (const BuiltinModuleClass& moduleClass : builtinModuleClasses())
    {
        std::vector<GeneratorMaker> makers;
        for (const GeneratorShape& shape : moduleClass)
            makers.push_back(GeneratorMaker{shape, &typeid(StubModule), &makeStubGenerator});
        EXPECT_TRUE(binder.bind(moduleClass.name, makers)) << moduleClass.name;
    }
    return binder;
}

TEST(BuiltinRegistryBinding, EveryClassBoundListsAll502RowsInTableOrder)
{
    BasicTrunelsFactory factory(builtinModuleRows(), stubBinder());
    test::LogCapture log;
    std::vector<TrunelDescription> descriptions;
    factory.getDescriptions(descriptions);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"TrunelFactory size: 502"});

    ASSERT_EQ(descriptions.size(), 502u);
    const BuiltinModuleRows rows = builtinModuleRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(descriptions[i].identifier, rows[i].identifier) << "row " << i + 1;
        EXPECT_EQ(descriptions[i].menuPath, rows[i].menuPath()) << "row " << i + 1;
    }
    EXPECT_EQ(descriptions.front().identifier, "com.zentor.DelayLine");
    EXPECT_EQ(descriptions.front().displayName, "Delay Line");
    EXPECT_EQ(descriptions.front().menuPath, "Building Blocks\tDelay Line");
    EXPECT_EQ(descriptions.back().identifier, "com.zentor.MagnitudeVariable");
    EXPECT_EQ(descriptions.back().displayName, "Variable");
    EXPECT_EQ(descriptions.back().menuPath, "Spectral\tMagnitude\tVariable");

    // Each row's generator holds that row's arguments.
    test::RecordingContext context;
    for (const BuiltinModuleRow& row : rows)
    {
        std::unique_ptr<Trunel> module(factory.createTrunel(&context, std::string(row.identifier)));
        auto* stub = dynamic_cast<StubModule*>(module.get());
        ASSERT_NE(stub, nullptr) << row.identifier;
        ASSERT_EQ(stub->arguments.count, row.arguments.count) << row.identifier;
        for (std::size_t i = 0; i < row.arguments.count; ++i)
        {
            EXPECT_EQ(stub->arguments[i].type, row.arguments[i].type) << row.identifier;
            EXPECT_EQ(stub->arguments[i].value, row.arguments[i].value) << row.identifier;
        }
    }

    // A registration after a clear gives the same list.
    factory.clear();
    std::vector<TrunelDescription> again;
    factory.getDescriptions(again);
    ASSERT_EQ(again.size(), descriptions.size());
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_TRUE(again[i].identifier == descriptions[i].identifier &&
                    again[i].displayName == descriptions[i].displayName &&
                    again[i].menuPath == descriptions[i].menuPath)
            << "row " << i + 1;
}

// The unknown type itself becomes a placeholder in the factory front; the
// built-in factory's part is to list nothing and answer null.
TEST(BuiltinRegistryBinding, WithoutBindingsNothingIsListedAndNoTypeIsMade)
{
    BasicTrunelsFactory factory(builtinModuleRows(), Binder());
    test::LogCapture log;
    std::vector<TrunelDescription> descriptions;
    factory.getDescriptions(descriptions);
    factory.getDescriptions(descriptions);
    EXPECT_TRUE(descriptions.empty());
    EXPECT_EQ(log.count("TrunelFactory size: 0"), 2u);

    EXPECT_EQ(factory.createTrunel(nullptr, "com.zentor.DelayLine"), nullptr);
    EXPECT_TRUE(log.contains("new instance of *com.zentor.DelayLine* unknown type!"));
}

class Fake : public Trunel
{
public:
    explicit Fake(int = 0, bool = false) { setTypeId("com.zentor.Fake"); }
    void process() override {}
};

class OtherFake : public Fake
{
public:
    using Fake::Fake;
};

TEST(BuiltinModuleBinder, RefusesBindingsThatDisagreeWithTheRegistry)
{
    struct Case
    {
        const char* name;
        bool (*bind)(Binder&);
        const char* refusedClass;
    };
    const Case cases[] = {
        {"a class no row names", [](Binder& b) { return b.bind<Fake>("NoSuchModule"); }, "NoSuchModule"},
        {"class names compare case and all", [](Binder& b) { return b.bind<Fake>("gate"); }, "gate"},
        {"a generator class missing", [](Binder& b) { return b.bind<Fake>("DelayLine"); }, "DelayLine"},
        {"a generator class too many",
         [](Binder& b) { return b.bind<Fake, Binder::Arguments<>, Binder::Arguments<int>>("Gate"); }, "Gate"},
        {"argument types differ",
         [](Binder& b) { return b.bind<Fake, Binder::Arguments<>, Binder::Arguments<bool>>("DelayLine"); },
         "DelayLine"},
        {"one generator class twice",
         [](Binder& b) { return b.bind<Fake, Binder::Arguments<int>, Binder::Arguments<int>>("DelayLine"); },
         "DelayLine"},
        {"bound twice",
         [](Binder& b)
         {
             b.bind<Fake>("Gate");
             return b.bind<OtherFake>("Gate");
         },
         "Gate"},
        {"makers of two classes",
         [](Binder& b) {
             return b.bind("DelayLine", {generatorMaker<Fake>(), generatorMaker<OtherFake, int>()});
         },
         "DelayLine"},
        {"no maker", [](Binder& b) { return b.bind("Gate", {}); }, "Gate"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Binder binder;
        test::LogCapture log;
        EXPECT_FALSE(c.bind(binder));
        EXPECT_EQ(binder.refusedCount(), 1u);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].rfind("E:0x", 0), 0u);
        EXPECT_NE(log.messages()[0].find(c.refusedClass), std::string::npos) << log.messages()[0];
        // A refused class stays unbound, or keeps its first binding.
        const std::type_info* bound = binder.boundType(c.refusedClass);
        EXPECT_TRUE(bound == nullptr || *bound == typeid(Fake));
    }
}

TEST(BuiltinModuleBinder, ARowGetsTheGeneratorOfItsShapeAndAnUnboundRowNone)
{
    Binder binder;
    ASSERT_TRUE((binder.bind<Fake, Binder::Arguments<>, Binder::Arguments<int>>("DelayLine")));
    EXPECT_TRUE(binder.isBound("DelayLine"));
    EXPECT_FALSE(binder.isBound("Gate"));
    EXPECT_EQ(binder.boundClasses(), std::vector<std::string>{"DelayLine"});

    const BuiltinModuleRow delayLine2{"T\t", "com.zentor.DelayLine2", "D", "DelayLine",
                                      arguments(intArgument(1))};
    const BuiltinModuleRow gate{"T\t", "com.zentor.Gate", "G", "Gate", arguments()};
    EXPECT_NE(binder.makeGenerator(delayLine2), nullptr);
    EXPECT_EQ(binder.makeGenerator(gate), nullptr);

    // A row whose arguments fit no bound generator class is not registered.
    const BuiltinModuleRow odd{"T\t", "com.zentor.DelayLine3", "D", "DelayLine",
                               arguments(boolArgument(true))};
    test::LogCapture log;
    EXPECT_EQ(binder.makeGenerator(odd), nullptr);
    EXPECT_TRUE(log.contains("BuiltinModuleBinder: DelayLine has no Generator1<DelayLine, bool> for "
                             "com.zentor.DelayLine3"));
}

// A small family for the family check. Its classes set no identifier: the
// binder gives each made module its row's.
class FamilyFilePlayer : public Trunel
{
public:
    explicit FamilyFilePlayer(int = 0) {}
    void process() override {}
};

class FamilyAudioDummy : public Trunel
{
public:
    explicit FamilyAudioDummy(unsigned int = 2, bool = false) {}
    void process() override {}
};

// Sets one identifier for every count.
class SloppyAudioDummy : public Trunel
{
public:
    explicit SloppyAudioDummy(unsigned int = 2, bool = false) { setTypeId("com.zentor.Dummy"); }
    void process() override {}
};

TEST(BuiltinModuleBinder, EveryModuleMadeHasItsRowsIdentifierWhateverItsClassSets)
{
    Binder binder;
    ASSERT_TRUE((binder.bind<SloppyAudioDummy, Binder::Arguments<>, Binder::Arguments<int>,
                             Binder::Arguments<unsigned int, bool>>("AudioDummy")));
    const BuiltinModuleRow rows[] = {
        {"T\t", "com.zentor.Dummy_8", "8", "AudioDummy", arguments(intArgument(8))},
        {"T\t", "com.zentor.DummyTerminal", "2", "AudioDummy",
         arguments(unsignedArgument(2), boolArgument(true))},
        {"T\t", "com.zentor.Dummy", "2", "AudioDummy", arguments()},
    };
    for (const BuiltinModuleRow& row : rows)
    {
        SCOPED_TRACE(row.identifier);
        std::unique_ptr<Generator> generator = binder.makeGenerator(row);
        ASSERT_NE(generator, nullptr);
        std::unique_ptr<Trunel> first(generator->create());
        std::unique_ptr<Trunel> second(generator->create());
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(first->getTypeId(), row.identifier);
        EXPECT_EQ(second->getTypeId(), row.identifier);
        const Trunel& made = *first;
        EXPECT_TRUE(typeid(made) == typeid(SloppyAudioDummy));
    }
}

// The first class of the registry, in row order, that a test class made
// with an int alone or with no argument can be bound to, and whether it
// takes the int. The program binds it to a class of its own.
const std::pair<std::string, bool>& familyClassAndShape()
{
    static const std::pair<std::string, bool> found = []
    {
        test::LogCapture refusals;
        for (const BuiltinModuleRow& row : builtinModuleRows())
        {
            const std::string moduleClass(row.moduleClass);
            Binder withInt;
            if (withInt.bind<FamilyFilePlayer, Binder::Arguments<int>>(moduleClass))
                return std::make_pair(moduleClass, true);
            Binder plain;
            if (plain.bind<FamilyFilePlayer, Binder::Arguments<>>(moduleClass))
                return std::make_pair(moduleClass, false);
        }
        return std::make_pair(std::string(), false);
    }();
    return found;
}

const std::string& familyClass()
{
    return familyClassAndShape().first;
}

// The first row of a class.
std::string firstRowOf(const std::string& moduleClass)
{
    for (const BuiltinModuleRow& row : builtinModuleRows())
        if (moduleClass == row.moduleClass)
            return "row " + std::string(row.identifier) + " (" + moduleClass + ")";
    return std::string();
}

void bindGoodFamily(Binder& binder)
{
    if (familyClassAndShape().second)
        binder.bind<FamilyFilePlayer, Binder::Arguments<int>>(familyClass());
    else
        binder.bind<FamilyFilePlayer, Binder::Arguments<>>(familyClass());
    binder.bind<FamilyAudioDummy, Binder::Arguments<>, Binder::Arguments<int>,
                Binder::Arguments<unsigned int, bool>>("AudioDummy");
}

void bindRefusedFamily(Binder& binder)
{
    binder.bind<FamilyFilePlayer>("MIDIFilePlayer");
}

void bindNothing(Binder&) {}

std::size_t rowsOfClasses(const std::set<std::string>& classes)
{
    std::size_t count = 0;
    for (const BuiltinModuleRow& row : builtinModuleRows())
        count += classes.count(std::string(row.moduleClass));
    return count;
}

TEST(BuiltinFamilyCheck, PassesAFamilyWhoseRowsMakeTheirOwnTypes)
{
    ASSERT_FALSE(familyClass().empty());
    EXPECT_EQ(test::expectBoundRowsCreateTheirTypes(bindGoodFamily),
              rowsOfClasses({familyClass(), "AudioDummy"}));
}

// The messages of the failures a check reports.
std::vector<std::string> failuresOf(const std::function<void()>& check)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        check();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

std::vector<std::string> checkFailures(void (*bindFamily)(Binder&))
{
    return failuresOf([&] { test::expectBoundRowsCreateTheirTypes(bindFamily); });
}

std::vector<std::string> programFailures(void (*bindFamily)(Binder&))
{
    return failuresOf([&] { test::expectBuiltIntoTheProgram(bindFamily); });
}

bool anyContains(const std::vector<std::string>& messages, const std::string& text)
{
    for (const std::string& message : messages)
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(BuiltinFamilyCheck, FailsAFamilyThatIsRefusedOrBindsNothing)
{
    EXPECT_TRUE(anyContains(checkFailures(bindRefusedFamily), "was refused"));
    const std::vector<std::string> nothing = checkFailures(bindNothing);
    ASSERT_EQ(nothing.size(), 1u);
    EXPECT_NE(nothing[0].find("binds no class"), std::string::npos);
}

// A family whose classes the program binds to other classes fails (the
// families' own tests are the passes).
TEST(BuiltinFamilyCheck, FailsAFamilyThatTheProgramDoesNotBind)
{
    ASSERT_FALSE(familyClass().empty());
    const std::vector<std::string> left = programFailures(bindGoodFamily);
    EXPECT_TRUE(anyContains(left, firstRowOf(familyClass()))) << ::testing::PrintToString(left);
    EXPECT_TRUE(anyContains(left, "row com.zentor.Dummy_8 (AudioDummy)"));
    EXPECT_TRUE(anyContains(left, "made a "));
    EXPECT_TRUE(anyContains(programFailures(bindNothing), "binds no class"));
}

// The program binds the class of every registry row: the default factory
// lists them all, and the last class bound makes a module of its own type.
TEST(BuiltinRegistryBinding, TheProgramBindsEveryRow)
{
    Binder program;
    bindBuiltinModuleFamilies(program);
    std::size_t bound = 0;
    std::vector<std::string> unbound;
    for (const BuiltinModuleRow& row : builtinModuleRows())
    {
        if (program.isBound(std::string(row.moduleClass)))
            ++bound;
        else
            unbound.emplace_back(row.identifier);
    }
    EXPECT_EQ(bound, builtinModuleRows().size()) << ::testing::PrintToString(unbound);
    EXPECT_EQ(bound, 502u);

    BasicTrunelsFactory factory;
    std::vector<TrunelDescription> listed;
    factory.getDescriptions(listed);
    EXPECT_EQ(listed.size(), 502u);
    test::LogCapture log;
    test::RecordingContext context;
    std::unique_ptr<Trunel> module(factory.createTrunel(&context, "com.zentor.ZHIDToMIDI"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->getTypeId(), "com.zentor.ZHIDToMIDI");
    const Trunel& made = *module;
    EXPECT_TRUE(typeid(made) == typeid(ZHIDToMIDI));
    EXPECT_FALSE(log.contains("new instance of *com.zentor.ZHIDToMIDI* unknown type!"));
}

} // namespace
} // namespace zentor
