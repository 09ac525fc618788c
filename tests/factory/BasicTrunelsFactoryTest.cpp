/*
 * Runs the factory on a small table of rows and fake module classes, so listing, creating and
 * naming can be checked without the real modules. A row becomes a type only if its class is bound,
 * and only once the descriptions have been listed, so tests call list() before they create. A new
 * module asks for its name, made of its type name and a count per identifier, through a rename
 * event that the recording context collects. The tests read that event to learn the count, which
 * also goes up when a create fails.
 */
#include "factory/BasicTrunelsFactory.h"
#include "factory/InstantiationException.h"
#include "model/module/Trunel.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// Sets its own type name, which is what instance names are built from. The display name in the row
// may differ from it.
class NamedModule : public Trunel
{
public:
    NamedModule(const std::string& identifier, const std::string& typeName)
    {
        setTypeId(identifier);
        setTypeName(typeName);
    }
    void process() override {}
};

class FakeDelayLine : public NamedModule
{
public:
    explicit FakeDelayLine(int version = 0)
        : NamedModule(version == 1 ? "com.zentor.DelayLine2" : "com.zentor.DelayLine",
                      version == 1 ? "Delay Line 2" : "Delay Line")
    {
    }
};

class FakeGate : public NamedModule
{
public:
    FakeGate() : NamedModule("com.zentor.Gate", "Gate") {}
};

// Throws on every construction while `fail` is set.
class FakeTrigger : public NamedModule
{
public:
    FakeTrigger() : NamedModule("com.zentor.Trigger", "Trigger")
    {
        if (fail)
            throw InstantiationException("Trigger unavailable");
    }
    // Static, so a test can set it before the factory constructs the object. The fixture's
    // destructor clears it, so it does not leak into the next test.
    static bool fail;
};

bool FakeTrigger::fail = false;

class LongNamedModule : public NamedModule
{
public:
    // 200 characters, well above the limit of 127 for an instance name.
    LongNamedModule() : NamedModule("com.zentor.Smoother", std::string(200, 'n')) {}
};

// clang-format off
constexpr BuiltinModuleRow testRows[] = {
    {"Test\t", "com.zentor.DelayLine", "Delay Line", "DelayLine", arguments()},
    {"Test\tSub\t", "com.zentor.DelayLine2", " Delay Line 2 ", "DelayLine", arguments(intArgument(1))},
    {"Test\t", "com.zentor.Gate", "Gate", "Gate", arguments()},
    // Its class is not bound: not registered.
    {"Test\t", "com.zentor.Counter", "Counter", "Counter", arguments()},
    {"Test\t", "com.zentor.Trigger", "Trigger", "Trigger", arguments()},
    {"Test\t", "com.zentor.Smoother", "Smoother", "Smoother", arguments()},
};
// clang-format on

BuiltinModuleBinder testBinder()
{
    BuiltinModuleBinder binder;
    // Bound with two argument lists, none and one int, to match the two rows that name this class.
    // "Counter" is left out on purpose, so its row has no class.
    binder.bind<FakeDelayLine, BuiltinModuleBinder::Arguments<>, BuiltinModuleBinder::Arguments<int>>(
        "DelayLine");
    binder.bind<FakeGate>("Gate");
    binder.bind<FakeTrigger>("Trigger");
    binder.bind<LongNamedModule>("Smoother");
    return binder;
}

class BasicTrunelsFactoryTest : public ::testing::Test
{
protected:
    BasicTrunelsFactoryTest() : factory(BuiltinModuleRows(testRows, std::size(testRows)), testBinder()) {}
    ~BasicTrunelsFactoryTest() override { FakeTrigger::fail = false; }

    // Listing is also what registers the types, so several tests call this and ignore the result.
    std::vector<TrunelDescription> list()
    {
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        return descriptions;
    }

    // The name the module asked for: the text of its rename event.
    std::string requestedName(Trunel& module)
    {
        // Takes the events out of the context, so the next call sees just what came after. There
        // must be exactly one, so each create has to be followed by one call; otherwise the marker
        // text fails the comparison.
        std::vector<InstanceEvent> events = context.takeEvents();
        if (events.size() != 1 || events[0].kind != InstanceEventRenameTrunel)
            return "<no single rename event>";
        EXPECT_EQ(events[0].getTrunelId(), module.getUID());
        // Copied into a string, because the event ends with this method.
        return std::string(events[0].getText());
    }

    std::unique_ptr<Trunel> create(const std::string& identifier)
    {
        return std::unique_ptr<Trunel>(factory.createTrunel(&context, identifier));
    }

    test::RecordingContext context;
    BasicTrunelsFactory factory;
};

TEST_F(BasicTrunelsFactoryTest, ListsTheBoundRowsInRegistrationOrderAfterWhatTheListHeld)
{
    test::LogCapture log;
    std::vector<TrunelDescription> descriptions{TrunelDescription("earlier", "Earlier", "X\tEarlier", "", 1)};
    factory.getDescriptions(descriptions);

    // The entry that was there before plus the five bound rows out of six.
    ASSERT_EQ(descriptions.size(), 6u);
    EXPECT_EQ(descriptions[0].identifier, "earlier");
    struct Expected
    {
        const char* identifier;
        const char* displayName;
        const char* menuPath;
    };
    const Expected expected[] = {
        {"com.zentor.DelayLine", "Delay Line", "Test\tDelay Line"},
        {"com.zentor.DelayLine2", " Delay Line 2 ", "Test\tSub\t Delay Line 2 "},
        {"com.zentor.Gate", "Gate", "Test\tGate"},
        {"com.zentor.Trigger", "Trigger", "Test\tTrigger"},
        {"com.zentor.Smoother", "Smoother", "Test\tSmoother"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(expected[i].identifier);
        const TrunelDescription& d = descriptions[i + 1];
        EXPECT_EQ(d.identifier, expected[i].identifier);
        EXPECT_EQ(d.displayName, expected[i].displayName);
        EXPECT_EQ(d.menuPath, expected[i].menuPath);
        EXPECT_EQ(d.reference, "");
        EXPECT_EQ(d.kind, 0);
    }

    // Every call logs the count and lists the same.
    std::vector<TrunelDescription> again;
    factory.getDescriptions(again);
    // Five and not ten: listing again does not register the rows a second time.
    EXPECT_EQ(again.size(), 5u);
    EXPECT_EQ(again[4].identifier, "com.zentor.Smoother");
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
    {
        // rfind with position 0 tests how the line begins. This message starts with I, the one for
        // an unknown type further down with E.
        EXPECT_EQ(line.rfind("I:0x", 0), 0u) << line;
        EXPECT_EQ(test::messageOf(line), "TrunelFactory size: 5");
    }
}

TEST_F(BasicTrunelsFactoryTest, NamesEachModuleWithItsTypeNameAndACountPerIdentifier)
{
    list();
    const char* const expectedNames[] = {"Delay Line_0", "Delay Line_1", "Delay Line_2"};
    std::vector<std::unique_ptr<Trunel>> modules;
    for (const char* name : expectedNames)
    {
        modules.push_back(create("com.zentor.DelayLine"));
        ASSERT_TRUE(modules.back());
        EXPECT_EQ(modules.back()->getContext(), &context);
        // The rename goes through the context, so the context was set first.
        EXPECT_EQ(requestedName(*modules.back()), name);
    }
    // Counts are per identifier and ignore what became of earlier modules.
    modules.clear();
    std::unique_ptr<Trunel> second = create("com.zentor.DelayLine2");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getTypeId(), "com.zentor.DelayLine2");
    // Starts at 0 although three delay lines came before, as the identifier is another one. The
    // name follows the module's type name, so it lacks the spaces of the display name.
    EXPECT_EQ(requestedName(*second), "Delay Line 2_0");
    std::unique_ptr<Trunel> fourth = create("com.zentor.DelayLine");
    // The first three modules are destroyed by now, yet the count goes on from 3 and no name is
    // used again.
    EXPECT_EQ(requestedName(*fourth), "Delay Line_3");

    // Without a context the module takes the name at once.
    std::unique_ptr<Trunel> gate(factory.createTrunel(nullptr, "com.zentor.Gate"));
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->getName(), "Gate_0");
}

TEST_F(BasicTrunelsFactoryTest, CutsTheInstanceNameTo127Characters)
{
    list();
    std::unique_ptr<Trunel> module = create("com.zentor.Smoother");
    ASSERT_TRUE(module);
    // The whole name would be 200 letters and "_0". The cut falls within the letters, so the count
    // is lost as well.
    EXPECT_EQ(requestedName(*module), std::string(127, 'n'));
}

TEST_F(BasicTrunelsFactoryTest, AnUnknownIdentifierGivesNullAnErrorLineAndStillCounts)
{
    list();
    struct Case
    {
        const char* identifier;
        const char* why;
    };
    const Case cases[] = {
        {"com.zentor.Nothing", "no row"},
        {"com.zentor.Counter", "row whose class is not bound"},
        {"com.zentor.gate", "identifiers compare case and all"},
        {"", "empty"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        test::LogCapture log;
        EXPECT_EQ(create(c.identifier).get(), nullptr);
        std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("E:0x", 0), 0u) << lines[0];
        EXPECT_EQ(test::messageOf(lines[0]),
                  std::string("new instance of *") + c.identifier + "* unknown type!");
    }
    // A failed create must not leave a rename event behind for a module that does not exist.
    EXPECT_TRUE(context.takeEvents().empty());
}

TEST_F(BasicTrunelsFactoryTest, RegistersOnlyWhenListedSoAnEarlierCreateFailsButCounts)
{
    test::LogCapture log;
    EXPECT_EQ(create("com.zentor.Gate").get(), nullptr);
    EXPECT_TRUE(log.contains("new instance of *com.zentor.Gate* unknown type!"));

    list();
    std::unique_ptr<Trunel> gate = create("com.zentor.Gate");
    ASSERT_TRUE(gate);
    // The failed create used up number 0, so the first real module gets 1.
    EXPECT_EQ(requestedName(*gate), "Gate_1");
}

TEST_F(BasicTrunelsFactoryTest, AConstructorExceptionPassesThroughAndTheTypeStaysUsable)
{
    list();
    FakeTrigger::fail = true;
    EXPECT_THROW(create("com.zentor.Trigger"), InstantiationException);
    // The exception comes before any name is asked for, but the number is spent: the next trigger
    // is called "Trigger_1".
    EXPECT_TRUE(context.takeEvents().empty());

    FakeTrigger::fail = false;
    std::unique_ptr<Trunel> trigger = create("com.zentor.Trigger");
    ASSERT_TRUE(trigger);
    EXPECT_EQ(requestedName(*trigger), "Trigger_1");
}

TEST_F(BasicTrunelsFactoryTest, ClearForgetsEverythingAndTheNextListRegistersAgain)
{
    list();
    // The modules are deleted at once, as the results are not kept, but the count for the gate is
    // now 2.
    create("com.zentor.Gate");
    create("com.zentor.Gate");
    // Drops the two rename events, since requestedName accepts exactly one.
    context.takeEvents();

    factory.clear();
    test::LogCapture log;
    std::vector<TrunelDescription> descriptions = list();
    EXPECT_EQ(descriptions.size(), 5u);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"TrunelFactory size: 5"});
    std::unique_ptr<Trunel> gate = create("com.zentor.Gate");
    ASSERT_TRUE(gate);
    // Without clear() this would be "Gate_2", so the counts were forgotten along with the types.
    EXPECT_EQ(requestedName(*gate), "Gate_0");

    factory.clear();
    EXPECT_EQ(create("com.zentor.Gate").get(), nullptr) << "nothing registered until the next list";
}

TEST_F(BasicTrunelsFactoryTest, DeclaresTheMixerAliasAndKeepsTheOtherDefaults)
{
    std::map<std::string, TypeAlias> aliases = factory.getTypeAliases();
    ASSERT_EQ(aliases.size(), 1u);
    EXPECT_EQ(aliases.begin()->first, "com.zentor.Mixer");
    EXPECT_EQ(aliases.begin()->second.identifier, "com.zentor.MonoMixer8");
    // The alias points back to the factory that declared it, so it must not be used after that
    // factory is gone.
    EXPECT_EQ(aliases.begin()->second.owner, &factory);

    list();
    // The type is registered by now, so the null result is this method's default and not an
    // unknown identifier.
    EXPECT_EQ(factory.createDeviceTrunel(&context, "Gate", "com.zentor.Gate"), nullptr);
    EXPECT_TRUE(factory.refresh());
}

} // namespace
} // namespace zentor
