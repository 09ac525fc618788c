/*
 * Exercises the pool of registered parameters and links through its singleton, with fakes for the
 * sources, the windows, the OSC sink and the error reporter. A link is held twice, in the pool and
 * in the producer's source, so the tests look at both copies after linking, unlinking and removal.
 * Effects are read back as ordered event strings: a window logs into its own list, the OSC sink
 * into the fixture's log. The fixture installs sink and reporter before a test and destroys the
 * pool after it, so links, registrations and window numbers start afresh.
 */
#include "model/ModelFakes.h"

#include "foundation/Translation.h"
#include "model/parameters/VirtualParameter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace zentor
{
namespace
{

using test::EventLog;
using test::FakeSource;
using test::RecordingErrorReporter;
using test::RecordingOsc;
using test::RecordingWindow;

class ParameterPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both are set through free functions and point at fixture members, so TearDown has to
        // clear them before those members die.
        setOscParameterSink(&osc);
        setErrorReporter(&reporter);
    }
    void TearDown() override
    {
        // The pool goes first, while the sink, the reporter and the sources it may still refer to
        // are alive; the fixture's members are destroyed after TearDown.
        ParameterPool::destroy();
        setOscParameterSink(nullptr);
        setErrorReporter(nullptr);
    }

    ParameterPool& pool() { return ParameterPool::instance(); }

    // Counts the links recorded in the source itself. A test that looked at getLinks() alone would
    // miss a copy left behind here.
    size_t linksOf(ParameterSource& source)
    {
        ParameterLinkList links;
        source.getParameterLinks(links);
        return links.size();
    }

    // Declared ahead of osc, which is built from it and writes its events here.
    EventLog oscLog;
    RecordingOsc osc{oscLog};
    RecordingErrorReporter reporter;
    FakeSource modA{"UID_1", "modA"};
    FakeSource modB{"UID_2", "modB"};
    FakeSource modC{"UID_3", "modC"};
    FakeSource modD{"UID_4", "modD"};
    // Initializers run in declaration order, so the sources above exist before they make their
    // parameters. All four parameters have id 0 and are told apart by their owner.
    Parameter* a = modA.number(0, "a", 0.0);
    Parameter* b = modB.number(0, "b", 0.0);
    Parameter* c = modC.number(0, "c", 0.0);
    Parameter* d = modD.number(0, "d", 0.0);
};

TEST_F(ParameterPoolTest, ADuplicateLinkIsRefused)
{
    // The third argument is the window that made the link and is not told of it; the last one,
    // when true, keeps a refusal from the reporter.
    EXPECT_TRUE(pool().linkParameters(a, b, nullptr, false));
    EXPECT_FALSE(pool().linkParameters(a, b, nullptr, false));
    ASSERT_EQ(reporter.shown.size(), 1u);
    EXPECT_EQ(reporter.shown[0].text, "Already linked\nmodA.a to modB.b");
    EXPECT_EQ(reporter.shown[0].kind, 0);
    EXPECT_EQ(reporter.shown[0].style, 2);

    // Refused quietly: the message count stays at one, and neither copy of the link is doubled.
    EXPECT_FALSE(pool().linkParameters(a, b, nullptr, true));
    EXPECT_EQ(reporter.shown.size(), 1u);
    EXPECT_EQ(pool().getLinks().size(), 1u);
    EXPECT_EQ(linksOf(modA), 1u);

    // The single ~ in front shows that the message passes through the hook and that the names are
    // not sent through it on their own. The hook is reset at once because it would outlast this
    // test.
    setTranslationHook([](const std::string& text) { return "~" + text; });
    pool().linkParameters(a, b, nullptr, false);
    setTranslationHook(nullptr);
    EXPECT_EQ(reporter.shown.back().text, "~Already linked\nmodA.a to modB.b");

    // Without a reporter the refusal goes to the log instead.
    setErrorReporter(nullptr);
    test::LogCapture log;
    EXPECT_FALSE(pool().linkParameters(a, b, nullptr, false));
    EXPECT_NE(log.text().find("Already linked"), std::string::npos);
}

// a ──> b ──> c
TEST_F(ParameterPoolTest, ALinkThatClosesACircleIsRefused)
{
    ASSERT_TRUE(pool().linkParameters(a, b, nullptr, true));
    ASSERT_TRUE(pool().linkParameters(b, c, nullptr, true));
    EXPECT_FALSE(pool().linkParameters(c, a, nullptr, false));
    ASSERT_EQ(reporter.shown.size(), 1u);
    EXPECT_EQ(reporter.shown[0].text, "Circular link detected\nWill not link parameters");
    // A second path to the same listener is no circle: a now reaches c directly and through b, but
    // c still does not reach a.
    EXPECT_TRUE(pool().linkParameters(a, c, nullptr, false));
    EXPECT_TRUE(pool().linkParameters(c, d, nullptr, false));
    // A parameter linked to itself is the shortest circle. The next link, d to b, would close the
    // path b, c, d.
    EXPECT_FALSE(pool().linkParameters(a, a, nullptr, true));
    EXPECT_FALSE(pool().linkParameters(d, b, nullptr, true));
    EXPECT_EQ(pool().getLinks().size(), 4u);
    EXPECT_EQ(reporter.shown.size(), 1u);

    EXPECT_TRUE(pool().reaches(a, d));
    // A parameter reaches itself even without a link, which agrees with the refusal of a to a
    // above.
    EXPECT_TRUE(pool().reaches(b, b));
    EXPECT_FALSE(pool().reaches(d, a));
    EXPECT_FALSE(pool().linkParameters(nullptr, a, nullptr, false));
    EXPECT_FALSE(pool().linkParameters(a, nullptr, nullptr, false));
}

// A link made again by the program: one that is there is no error, one that
// would close a circle is lost and told.
TEST_F(ParameterPoolTest, ALinkMadeAgainIsToldOnlyWhenItIsLost)
{
    EXPECT_TRUE(pool().relinkParameters(a, b));
    EXPECT_TRUE(pool().relinkParameters(a, b));
    EXPECT_EQ(pool().getLinks().size(), 1u);
    EXPECT_EQ(linksOf(modA), 1u);
    EXPECT_TRUE(reporter.shown.empty());

    ASSERT_TRUE(pool().linkParameters(b, c, nullptr, true));
    EXPECT_FALSE(pool().relinkParameters(c, a));
    ASSERT_EQ(reporter.shown.size(), 1u);
    EXPECT_EQ(reporter.shown[0].text, "Circular link detected\nWill not link parameters");
    EXPECT_EQ(reporter.shown[0].kind, 0);
    // A null end fails as well; what stays is a to b and b to c.
    EXPECT_FALSE(pool().relinkParameters(nullptr, a));
    EXPECT_EQ(pool().getLinks().size(), 2u);
}

TEST_F(ParameterPoolTest, ACircleThroughAnExportedParameterIsRefused)
{
    FakeSource group("UID_9", "group");
    auto* exported = new VirtualParameter(&group, 100, a, "E", GuiType::Slider);
    group.insert(exported);
    // exported stands for a under another owner and id, so the search treats the two as one place.
    // Linking them is a link to itself, and once exported leads to b, a link from b to a would
    // close the circle.
    EXPECT_FALSE(pool().linkParameters(exported, a, nullptr, true));
    EXPECT_TRUE(pool().linkParameters(exported, b, nullptr, true));
    EXPECT_FALSE(pool().linkParameters(b, a, nullptr, true));
}

TEST_F(ParameterPoolTest, WindowsAreNumberedAndToldOfLinks)
{
    pool().linkParameters(a, b, nullptr, true);
    RecordingWindow w1, w2, w3, w4;
    // Numbers count up from 1 and a freed one is not given out again: w2 leaves with 2, and w4
    // still gets 4. A null window gets 0.
    EXPECT_EQ(pool().addWindow(&w1), 1);
    EXPECT_EQ(pool().addWindow(&w2), 2);
    EXPECT_EQ(pool().addWindow(&w3), 3);
    // A window that joins late is told of the links already there, so it starts with a full list.
    EXPECT_EQ(w1.events, EventLog{"row a>b"});
    pool().removeWindow(&w2);
    EXPECT_EQ(pool().addWindow(&w4), 4);
    EXPECT_EQ(pool().findWindow(2), nullptr);
    EXPECT_EQ(pool().findWindow(4), &w4);
    EXPECT_EQ(pool().addWindow(nullptr), 0);

    w1.events.clear();
    w3.events.clear();
    // w1 made this link and is left out, while w3 hears of it. The unlink below turns the roles
    // round.
    pool().linkParameters(a, c, &w1, true);
    EXPECT_TRUE(w1.events.empty());
    EXPECT_EQ(w3.events, EventLog{"row a>c"});
    pool().unlinkParameters(a, b, &w3);
    EXPECT_EQ(w1.events, EventLog{"unrow a>b"});
    EXPECT_EQ(w3.events, EventLog{"row a>c"});
    EXPECT_EQ(w2.events, EventLog{"row a>b"}) << "gone before the later calls";
    ASSERT_EQ(pool().getLinks().size(), 1u);
    EXPECT_EQ(pool().getLinks()[0].listener, c);
    ParameterLinkList links;
    modA.getParameterLinks(links);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].listener, c);
}

// a ──> b ──> c
TEST_F(ParameterPoolTest, RemovingAParameterDropsBothCopiesOfItsLinks)
{
    RecordingWindow window;
    // b is registered as well as linked, so its removal has to clear the registry, the pool's
    // links and the links in both sources.
    pool().addParameter(b);
    pool().linkParameters(a, b, nullptr, true);
    pool().linkParameters(b, c, nullptr, true);
    pool().addWindow(&window);
    window.events.clear();
    oscLog.clear();

    pool().removeParameter(b);
    EXPECT_TRUE(pool().getLinks().empty());
    EXPECT_EQ(linksOf(modA), 0u);
    EXPECT_EQ(linksOf(modB), 0u);
    EXPECT_FALSE(pool().isRegistered(b));
    // One event covers the removal; the window gets no separate unrow for a>b and b>c.
    EXPECT_EQ(window.events, EventLog{"untree b 1"});
    EXPECT_EQ(oscLog, EventLog{"unaddress b"});
    // A repeated removal and a null must both be harmless; reaching the end of the test is the
    // check.
    pool().removeParameter(b);
    pool().removeParameter(nullptr);
}

TEST_F(ParameterPoolTest, ASecondAddOfTheSameParameterChangesNothing)
{
    RecordingWindow window;
    pool().addWindow(&window);
    pool().addParameter(a);
    pool().addParameter(a);
    EXPECT_EQ(window.events, EventLog{"tree a 1"});
    EXPECT_EQ(oscLog, EventLog{"address a"});
    EXPECT_EQ(pool().getParameters(), std::vector<Parameter*>{a});
}

TEST_F(ParameterPoolTest, RegisteredParametersGoByOwnerIdThenParameterId)
{
    // Owner ids sort as text, so UID_10 comes before UID_2. Parameter ids sort as numbers, so -1
    // comes before 5.
    FakeSource two("UID_2", "two"), ten("UID_10", "ten"), one("UID_1", "one"), twin("UID_1", "twin");
    Parameter* two5 = two.number(5, "two5", 0.0);
    Parameter* twoMinus = two.number(-1, "two-1", 0.0);
    Parameter* ten0 = ten.number(0, "ten0", 0.0);
    Parameter* one3 = one.number(3, "one3", 0.0);
    Parameter* twin3 = twin.number(3, "twin3", 0.0);
    for (Parameter* parameter : {two5, ten0, one3, twoMinus, twin3})
        pool().addParameter(parameter);

    std::vector<Parameter*> order = pool().getParameters();
    ASSERT_EQ(order.size(), 5u) << "an owner with the same id text still registers";
    // one3 and twin3 tie on both keys, so either order will do, but equal keys must not merge them
    // into one entry.
    EXPECT_TRUE((order[0] == one3 && order[1] == twin3) || (order[0] == twin3 && order[1] == one3));
    EXPECT_EQ(order[2], ten0);
    EXPECT_EQ(order[3], twoMinus);
    EXPECT_EQ(order[4], two5);

    // The registry stays sound while an id changes, and takes the new order
    // when told.
    ten.changeUID("UID_3");
    // The owner's id has changed but the registry has not been told. A repeated add must still
    // find ten0 and not enter it twice.
    pool().addParameter(ten0);
    EXPECT_EQ(pool().getParameters().size(), 5u);
    // Only now is ten0 sorted under UID_3, behind both parameters of UID_2.
    pool().sourceUIDChanged(&ten);
    order = pool().getParameters();
    EXPECT_EQ(order[2], twoMinus);
    EXPECT_EQ(order[3], two5);
    EXPECT_EQ(order[4], ten0);
    pool().removeParameter(ten0);
    EXPECT_FALSE(pool().isRegistered(ten0));
    EXPECT_EQ(pool().getParameters().size(), 4u);
}

TEST_F(ParameterPoolTest, AddingAModuleRegistersItsExposedParameters)
{
    FakeSource module("UID_5", "mod", nullptr, true);
    Parameter* p0 = module.number(0, "p0", 0.0);
    Parameter* p1 = module.number(1, "p1", 0.0);
    Parameter* p2 = module.number(2, "p2", 0.0);
    Parameter* hidden = module.number(3, "p3", 0.0);
    hidden->setExposed(false);
    EXPECT_FALSE(pool().isTrunelRegistered(&module));
    // Registered ahead of its module, to show what the bulk call does with a parameter that is
    // already there.
    pool().addParameter(p1);
    RecordingWindow window;
    pool().addWindow(&window);
    oscLog.clear();

    pool().addTrunelParameters(&module);
    // The window hears of the two new parameters, highest id first. The OSC sink gets the
    // addresses of all exposed ones in ascending order, p1 included, and then the methods.
    EXPECT_EQ(window.events, (EventLog{"tree p2 0", "tree p0 0"}));
    EXPECT_EQ(oscLog, (EventLog{"address p0", "address p1", "address p2", "methods mod"}));
    EXPECT_TRUE(pool().isRegistered(p0));
    EXPECT_TRUE(pool().isRegistered(p2));
    EXPECT_FALSE(pool().isRegistered(hidden));
    EXPECT_TRUE(pool().isTrunelRegistered(&module));

    oscLog.clear();
    FakeSource plain("UID_6", "plain");
    plain.number(0, "q", 0.0);
    pool().addTrunelParameters(&plain);
    EXPECT_EQ(oscLog, EventLog{"address q"}) << "no OSC methods for a source that is no module";
    FakeSource empty("UID_7", "empty");
    EXPECT_FALSE(pool().isTrunelRegistered(&empty));
}

TEST_F(ParameterPoolTest, RemovingAModuleDropsItsLinksAndEveryParameterOfIt)
{
    FakeSource module("UID_5", "mod", nullptr, true);
    Parameter* m0 = module.number(0, "m0", 0.0);
    Parameter* m1 = module.number(1, "m1", 0.0);
    pool().addTrunelParameters(&module);
    pool().addParameter(a);
    pool().linkParameters(m0, a, nullptr, true);
    pool().linkParameters(a, m1, nullptr, true);
    pool().linkParameters(b, c, nullptr, true);
    // Unexposed after it was registered: the removal must go by what is registered, not by what is
    // exposed now.
    m1->setExposed(false);
    RecordingWindow window;
    pool().addWindow(&window);
    window.events.clear();
    oscLog.clear();

    // Besides the links this also unregisters the module's parameters, and the window gets one
    // event for the whole module.
    pool().removeLinksOf(&module);
    ASSERT_EQ(pool().getLinks().size(), 1u);
    EXPECT_EQ(pool().getLinks()[0].producer, b);
    EXPECT_EQ(linksOf(module), 0u);
    EXPECT_EQ(linksOf(modA), 0u);
    EXPECT_FALSE(pool().isRegistered(m0));
    EXPECT_FALSE(pool().isRegistered(m1));
    EXPECT_TRUE(pool().isRegistered(a));
    EXPECT_EQ(window.events, EventLog{"untrunel mod"});
    EXPECT_EQ(oscLog, (EventLog{"unmethods mod", "container mod"}));
}

TEST_F(ParameterPoolTest, ADeletedSourceLeavesThePool)
{
    auto doomed = std::make_unique<FakeSource>("UID_8", "doomed");
    Parameter* s0 = doomed->number(0, "s0", 0.0);
    Parameter* s1 = doomed->number(1, "s1", 0.0);
    pool().addTrunelParameters(doomed.get());
    pool().addParameter(a);
    pool().linkParameters(s0, a, nullptr, true);
    pool().linkParameters(a, s1, nullptr, true);
    pool().linkParameters(a, b, nullptr, true);

    // Deleting the source must clear its parameters and its links in both directions, also a>s1,
    // which is recorded in modA and not in the dying source.
    doomed.reset();
    EXPECT_EQ(pool().getParameters(), std::vector<Parameter*>{a});
    ASSERT_EQ(pool().getLinks().size(), 1u);
    EXPECT_EQ(pool().getLinks()[0].listener, b);
    ParameterLinkList links;
    modA.getParameterLinks(links);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].listener, b);
    // The update walks the links of a; an entry for the deleted s1 would be followed into freed
    // memory here.
    modA.fireParameterUpdate(a, true);
}

TEST_F(ParameterPoolTest, LinksOfAModuleOrOfAParameter)
{
    pool().linkParameters(a, b, nullptr, true);
    pool().linkParameters(c, a, nullptr, true);
    pool().linkParameters(c, d, nullptr, true);
    ParameterLinkList links;
    pool().getLinksOfTrunel(&modA, links);
    // Links count whichever end belongs to the module, so c to d is the one left out.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], (ParameterLinkPair{a, b}));
    EXPECT_EQ(links[1], (ParameterLinkPair{c, a}));

    // Matched by id and the owner's id text, not by object.
    FakeSource sameId("UID_1", "other");
    Parameter* standIn = sameId.number(0, "standIn", 0.0);
    links.clear();
    pool().getLinksOfParameter(standIn, links);
    // standIn has id 0 under UID_1, just as a does, so both links of a come back.
    EXPECT_EQ(links.size(), 2u);
    links.clear();
    pool().getLinksOfParameter(d, links);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0], (ParameterLinkPair{c, d}));
}

} // namespace
} // namespace zentor
