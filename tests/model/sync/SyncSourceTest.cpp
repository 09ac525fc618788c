#include "model/sync/SyncSource.h"
#include "model/sync/SyncSourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace zentor
{
namespace
{

// A transport: advances its record one block per pass.
class FakeTransport : public SyncSource
{
public:
    explicit FakeTransport(const std::string& uid) : uid(uid) { setName(uid); }

    void connectListeners() override
    {
        ++passes;
        position.playing = 1;
        position.ppqPos = passes * 0.25;
        position.update(256, 48000.0, getName());
        SyncSource::connectListeners();
    }
    const std::string& getUID() const override { return uid; }
    TimePosition& record() { return position; }

    int passes = 0;

private:
    std::string uid;
};

class FakeModule : public SyncListener
{
};

// A group: follows a source and relays it to its own followers, or gives
// them no transport while it follows nothing.
class FakeGroup : public SyncListener, public SyncSource
{
public:
    explicit FakeGroup(const std::string& uid) : uid(uid)
    {
        setName(uid);
        setOwner(this);
        setRelaySource(this);
    }

    void connectListeners() override
    {
        if (getSource())
            SyncSource::connectListeners();
        else
            disconnectListeners();
    }
    const std::string& getUID() const override { return uid; }

private:
    std::string uid;
};

void link(SyncListener& follower, SyncSource& source)
{
    follower.setSource(&source);
    source.addListener(&follower);
}

void unlink(SyncListener& follower, SyncSource& source)
{
    follower.clearSource();
    source.removeListener(&follower);
}

class RecordingSourceListener : public SyncSourceListener
{
public:
    void sourceAdded(SyncSource* source) override { calls.push_back("added " + source->getUID()); }
    void sourceRemoved(SyncSource* source) override { calls.push_back("removed " + source->getUID()); }
    std::vector<std::string> calls;
};

TEST(SyncRelay, ModuleInsideAGroupReadsTheTransportsRecord)
{
    //   T (transport) --> G (group) --> M (module inside G)
    for (bool transportFirst : {true, false})
    {
        FakeTransport t("UID_T");
        FakeGroup g("UID_G");
        FakeModule m;
        SyncSourceManager manager;
        if (transportFirst)
            manager.addSource(&t), manager.addSource(&g);
        else
            manager.addSource(&g), manager.addSource(&t);
        link(g, t);
        link(m, g);
        EXPECT_EQ(m.getPosition(), nullptr); // nothing before the first pass

        manager.updateSources();
        EXPECT_EQ(g.getPosition(), &t.getTimePosition());
        EXPECT_EQ(m.getPosition(), &t.getTimePosition()) << transportFirst;
        EXPECT_EQ(m.getPosition()->ppqPos, 0.25);
        EXPECT_EQ(m.getPosition()->playing, 1);

        // The group stops following: its followers see no transport.
        unlink(g, t);
        manager.updateSources();
        EXPECT_EQ(m.getSource(), &g);
        EXPECT_EQ(m.getPosition(), nullptr);
        EXPECT_EQ(g.getPosition(), &t.getTimePosition()); // unlinking leaves the old pointer
    }
}

TEST(SyncRelay, GroupFollowingNothingClearsItsFollowersEveryPass)
{
    FakeGroup g("UID_G");
    FakeTransport t("UID_T");
    FakeModule a, b;
    SyncSourceManager manager;
    manager.addSource(&g);
    link(a, g);
    link(b, t); // b follows T directly: untouched by G
    t.connectListeners();
    ASSERT_EQ(b.getPosition(), &t.getTimePosition());

    // Even a pointer a listener got from elsewhere is cleared.
    link(a, t);
    t.connectListeners();
    unlink(a, t);
    link(a, g);
    ASSERT_NE(a.getPosition(), nullptr);
    manager.updateSources();
    EXPECT_EQ(a.getPosition(), nullptr);
    EXPECT_EQ(b.getPosition(), &t.getTimePosition());
}

TEST(SyncRelay, SourceWhoseOwnerFollowsAnotherSourceLeavesPointersAlone)
{
    FakeTransport t("UID_T");
    FakeGroup g("UID_G");
    FakeModule m;
    link(g, t);
    link(m, g);
    t.connectListeners();
    ASSERT_EQ(m.getPosition(), &t.getTimePosition());

    // G's own base pass changes nothing while G follows T.
    g.SyncSource::connectListeners();
    EXPECT_EQ(m.getPosition(), &t.getTimePosition());

    // Following nothing, the base pass hands out G's own record.
    unlink(g, t);
    g.SyncSource::connectListeners();
    EXPECT_EQ(m.getPosition(), &g.getTimePosition());
}

TEST(SyncRelay, ThreeLevelChainAndDisconnectReachTheBottom)
{
    //   T --> G1 --> G2 --> M
    FakeTransport t("UID_T");
    FakeGroup g1("UID_G1"), g2("UID_G2");
    FakeModule m;
    link(g1, t);
    link(g2, g1);
    link(m, g2);
    SyncSourceManager manager;
    manager.addSource(&g2);
    manager.addSource(&g1);
    manager.addSource(&t);
    manager.updateSources();
    EXPECT_EQ(m.getPosition(), &t.getTimePosition());

    unlink(g1, t);
    manager.updateSources();
    EXPECT_EQ(g2.getPosition(), nullptr);
    EXPECT_EQ(m.getPosition(), nullptr);
}

// A module that takes its relay after being linked, as a module that becomes
// a relay when loaded does.
class LateRelay : public SyncListener, public SyncSource
{
public:
    LateRelay() { setName("UID_L"); }
    const std::string& getUID() const override { return uid; }

private:
    std::string uid = "UID_L";
};

// The relay reaches a follower whichever was set first (relay, the relay's
// follower, the relay's own source) and stops once its last follower left;
// a follower added again is reached again.
TEST(SyncRelay, RelayReachesFollowersWhateverTheOrderOfLinking)
{
    enum Step
    {
        SetRelay,
        LinkFollower,
        LinkToTransport
    };
    const std::vector<std::vector<Step>> orders = {
        {SetRelay, LinkFollower, LinkToTransport},
        {LinkFollower, SetRelay, LinkToTransport},
        {LinkToTransport, LinkFollower, SetRelay},
        {LinkFollower, LinkToTransport, SetRelay},
    };
    for (size_t o = 0; o < orders.size(); ++o)
    {
        FakeTransport t("UID_T");
        LateRelay r;
        r.setOwner(&r);
        FakeModule m;
        for (Step step : orders[o])
        {
            if (step == SetRelay)
                r.setRelaySource(&r);
            else if (step == LinkFollower)
                link(m, r);
            else
                link(r, t);
        }
        t.connectListeners();
        EXPECT_EQ(m.getPosition(), &t.getTimePosition()) << o;

        unlink(m, r);
        t.disconnectListeners();
        EXPECT_EQ(m.getPosition(), &t.getTimePosition()) << o << ": a follower that left is not reached";

        link(m, r);
        t.disconnectListeners();
        EXPECT_EQ(m.getPosition(), nullptr) << o;
        t.connectListeners();
        EXPECT_EQ(m.getPosition(), &t.getTimePosition()) << o;

        // A relay given up forwards nothing more.
        r.setRelaySource(nullptr);
        t.disconnectListeners();
        EXPECT_EQ(m.getPosition(), &t.getTimePosition()) << o;
    }
}

// The relay's source part and its listener part may go in either order; the
// one left behind forwards nothing through the other (the address sanitizer
// sees a touch of the one gone).
TEST(SyncRelay, RelayAndItsListenerPartMayGoInEitherOrder)
{
    for (bool sourceGoesFirst : {true, false})
    {
        FakeTransport t("UID_T");
        FakeModule m;
        auto listener = std::make_unique<FakeModule>();
        auto relay = std::make_unique<FakeTransport>("UID_R");
        listener->setRelaySource(relay.get());
        link(*listener, t);
        link(m, *relay);
        t.connectListeners();
        ASSERT_EQ(m.getPosition(), &t.getTimePosition());
        if (sourceGoesFirst)
        {
            relay.reset();
            EXPECT_EQ(listener->getRelaySource(), nullptr);
            EXPECT_EQ(m.getSource(), nullptr);
            t.disconnectListeners();
            EXPECT_EQ(listener->getPosition(), nullptr);
            listener.reset();
        }
        else
        {
            listener.reset();
            EXPECT_TRUE(t.getListeners().empty());
            relay->connectListeners();
            EXPECT_EQ(m.getPosition(), &relay->getTimePosition());
            relay.reset();
        }
        t.connectListeners();
    }
}

// A module's own word mirrors whether it follows a source through every way
// a link is made or undone.
TEST(SyncLinks, MirroredWordTracksTheSource)
{
    FakeTransport a("UID_A");
    auto b = std::make_unique<FakeTransport>("UID_B");
    FakeModule m;
    std::atomic<bool> follows{true};
    m.mirrorFollowing(&follows);
    EXPECT_FALSE(follows.load()) << "taken from the listener when mirrored";

    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"setSource", [&] { link(m, a); }, true},
        {"clearSource", [&] { m.clearSource(); }, false},
        {"setSource again", [&] { m.setSource(&a); }, true},
        {"removeListener", [&] { a.removeListener(&m); }, false},
        {"moved to another source", [&] { link(m, a), link(m, *b); }, true},
        {"source destroyed", [&] { b.reset(); }, false},
        {"setSource(nullptr)", [&] { link(m, a), m.setSource(nullptr); }, false},
    };
    for (const Case& c : cases)
    {
        c.act();
        EXPECT_EQ(follows.load(), c.expected) << c.what;
        EXPECT_EQ(follows.load(), m.getSource() != nullptr) << c.what;
    }

    // Mirrored after linking: the word starts from the listener's source.
    FakeModule late;
    link(late, a);
    std::atomic<bool> lateFollows{false};
    late.mirrorFollowing(&lateFollows);
    EXPECT_TRUE(lateFollows.load());
}

TEST(SyncLinks, SourceAndListenerBookkeeping)
{
    FakeTransport a("UID_A"), b("UID_B");
    FakeModule m;
    link(m, a);
    a.addListener(&m); // already there
    EXPECT_EQ(a.getListeners().size(), 1u);

    // Moving to B: leaves A's list at once, joins B's only when added.
    m.setSource(&b);
    EXPECT_TRUE(a.getListeners().empty());
    EXPECT_EQ(m.getSource(), &b);
    EXPECT_TRUE(b.getListeners().empty());
    b.addListener(&m);
    EXPECT_EQ(b.getListeners().size(), 1u);

    // Removing from a source it is not in leaves the listener alone.
    a.removeListener(&m);
    EXPECT_EQ(m.getSource(), &b);

    // Removing where it is clears its source but keeps the old record.
    b.connectListeners();
    b.removeListener(&m);
    EXPECT_EQ(m.getSource(), nullptr);
    EXPECT_EQ(m.getPosition(), &b.getTimePosition());

    // A listener leaves its source's list when destroyed.
    {
        FakeModule temporary;
        link(temporary, a);
        EXPECT_EQ(a.getListeners().size(), 1u);
    }
    EXPECT_TRUE(a.getListeners().empty());
}

TEST(SyncLinks, DestroyedSourceReleasesItsFollowers)
{
    FakeModule x, y;
    auto source = std::make_unique<FakeTransport>("UID_S");
    link(x, *source);
    link(y, *source);
    source->connectListeners();
    const TimePosition* old = x.getPosition();
    source.reset();
    EXPECT_EQ(x.getSource(), nullptr);
    EXPECT_EQ(y.getSource(), nullptr);
    EXPECT_EQ(x.getPosition(), old); // not touched

    FakeTransport fresh("UID_F");
    EXPECT_TRUE(fresh.getListeners().empty());
}

TEST(SyncLinks, SourceNumbersAreConsecutiveAndNeverReused)
{
    auto first = std::make_unique<FakeTransport>("UID_1");
    FakeTransport second("UID_2");
    first.reset();
    FakeTransport third("UID_3");
    const int n = second.getNumber();
    EXPECT_EQ(third.getNumber(), n + 1);
    FakeTransport fourth("UID_4");
    EXPECT_EQ(fourth.getNumber(), n + 2);
}

TEST(SyncSourceManager, RegistrationNotifiesOncePerChange)
{
    FakeTransport a("UID_A"), b("UID_B");
    RecordingSourceListener watcher;
    SyncSourceManager manager;
    manager.addSourceListener(nullptr);
    manager.addSourceListener(&watcher);

    manager.addSource(&a);
    manager.addSource(&a);
    manager.addSource(nullptr);
    manager.addSource(&b);
    std::vector<SyncSource*> listed{&b};
    manager.getSources(listed);
    EXPECT_EQ(listed, (std::vector<SyncSource*>{&b, &a, &b}));
    EXPECT_EQ(manager.getActiveSources(), (std::vector<SyncSource*>{&a, &b}));
    EXPECT_EQ(watcher.calls, (std::vector<std::string>{"added UID_A", "added UID_B"}));
    EXPECT_TRUE(manager.contains(&a));

    // Deactivated and added again: still registered, so it stays off the active list.
    EXPECT_TRUE(manager.deactivateSource(&a));
    EXPECT_FALSE(manager.deactivateSource(&a));
    manager.addSource(&a);
    EXPECT_EQ(manager.getActiveSources(), (std::vector<SyncSource*>{&b}));
    manager.activateSource(&a);
    manager.activateSource(&a);
    EXPECT_EQ(manager.getActiveSources(), (std::vector<SyncSource*>{&b, &a}));

    // Removing a deactivated source still unregisters and notifies.
    manager.deactivateSource(&a);
    EXPECT_TRUE(manager.removeSource(&a));
    EXPECT_FALSE(manager.removeSource(&a));
    EXPECT_FALSE(manager.contains(&a));
    EXPECT_EQ(manager.getActiveSources(), (std::vector<SyncSource*>{&b}));
    EXPECT_EQ(watcher.calls.back(), "removed UID_A");
    EXPECT_EQ(watcher.calls.size(), 3u);

    // A listener added twice hears twice; removal takes one occurrence.
    manager.addSourceListener(&watcher);
    manager.removeSourceListener(&watcher);
    manager.removeSource(&b);
    EXPECT_EQ(watcher.calls.size(), 4u);
}

TEST(SyncSourceManager, PassVisitsSourcesInRegistrationOrder)
{
    std::vector<std::string> order;
    class OrderedSource : public SyncSource
    {
    public:
        OrderedSource(std::vector<std::string>& order, std::string uid) : order(order), uid(std::move(uid)) {}
        void connectListeners() override { order.push_back(uid); }
        const std::string& getUID() const override { return uid; }
        std::vector<std::string>& order;
        std::string uid;
    };
    OrderedSource x(order, "x"), y(order, "y"), z(order, "z");
    SyncSourceManager manager;
    manager.addSource(&y);
    manager.addSource(&x);
    manager.addSource(&z);
    manager.removeSource(&x);
    manager.addSource(&x);
    manager.updateSources();
    EXPECT_EQ(order, (std::vector<std::string>{"y", "z", "x"}));
}

// A relay whose block marks its next pass as having nothing to do: the
// manager's pass then skips it, only while its owner follows a source and
// its record hint is off, and consumes the mark.
TEST(SyncSourceManager, PassSkipsASourceMarkedIdleWhileItFollows)
{
    class MarkingRelay : public SyncListener, public SyncSource
    {
    public:
        MarkingRelay() : uid("UID_M")
        {
            setOwner(this);
            setRelaySource(this);
            mirrorFollowing(&ownerFollowing);
        }
        void connectListeners() override { ++passes; }
        const std::string& getUID() const override { return uid; }
        void block(bool idle, bool writes)
        {
            markPassIdle(idle);
            setWritesRecord(writes);
        }
        bool marked() const { return passIdleMarked(); }
        int passes = 0;
        std::string uid;
    };
    struct Case
    {
        const char* what;
        bool follows, idle, writes;
        bool skipped;
    } cases[] = {
        {"marked, following, no record", true, true, false, true},
        {"marked, following nothing", false, true, false, false},
        {"marked, writing its record", true, true, true, false},
        {"not marked", true, false, false, false},
    };
    for (const Case& c : cases)
    {
        FakeTransport transport("UID_T");
        MarkingRelay relay;
        if (c.follows)
            link(relay, transport);
        SyncSourceManager manager;
        manager.addSource(&relay);
        relay.block(c.idle, c.writes);
        manager.updateSources();
        EXPECT_EQ(relay.passes, c.skipped ? 0 : 1) << c.what;
        EXPECT_EQ(relay.marked(), c.idle && !c.skipped) << c.what;
        // The mark is taken once: the next pass calls the source.
        manager.updateSources();
        EXPECT_EQ(relay.passes, c.skipped ? 1 : 2) << c.what;
        manager.removeSource(&relay);
    }
    // Unlinked after the block marked the pass: the pass calls the source.
    FakeTransport transport("UID_T");
    MarkingRelay relay;
    link(relay, transport);
    SyncSourceManager manager;
    manager.addSource(&relay);
    relay.block(true, false);
    unlink(relay, transport);
    manager.updateSources();
    EXPECT_EQ(relay.passes, 1);
    manager.removeSource(&relay);
}

// A relay of its own following whose block sets the pass mark the manager
// gave it; it counts its passes.
class MarkedRelay : public SyncListener, public SyncSource
{
public:
    explicit MarkedRelay(std::string id) : uid(std::move(id))
    {
        setOwner(this);
        setRelaySource(this);
        mirrorFollowing(&ownerFollowing);
    }
    void connectListeners() override { ++passes; }
    const std::string& getUID() const override { return uid; }
    void passMarkAssigned(std::atomic<uint8_t>* given) override { mark = given; }
    void block() const { mark->store(1); }
    bool marked() const { return mark->load() != 0; }
    std::atomic<uint8_t>* mark = nullptr;
    int passes = 0;
    std::string uid;
};

// A relay that sets the pass mark the manager gave it: the next pass skips
// it and clears the mark, unless the registry or a link changed since the
// last pass, which then clears every mark and calls every source.
TEST(SyncSourceManager, PassSkipsASourceByItsMarkUntilTheRegistryOrALinkChanges)
{
    FakeTransport transport("UID_T");
    MarkedRelay a("UID_A"), b("UID_B"), c("UID_C");
    SyncSourceManager manager;
    for (MarkedRelay* relay : {&a, &b, &c})
    {
        link(*relay, transport);
        manager.addSource(relay);
        ASSERT_NE(relay->mark, nullptr) << relay->uid;
    }
    EXPECT_NE(a.mark, b.mark);
    // Each step: what marks its block, a change before the pass, the
    // passes of a, b and c so far.
    struct Step
    {
        const char* what;
        std::vector<MarkedRelay*> blocks;
        std::function<void()> change;
        int a, b, c;
    } steps[] = {
        {"the first pass after the registry changed", {&a, &b, &c}, nullptr, 1, 1, 1},
        {"marked sources are skipped", {&a, &c}, nullptr, 1, 2, 1},
        {"a mark is taken once", {}, nullptr, 2, 3, 2},
        {"a link changed", {&a, &b, &c}, [&] { unlink(c, transport); }, 3, 4, 3},
        {"b skipped again", {&b}, nullptr, 4, 4, 4},
        {"the registry changed", {&a, &b}, [&] { manager.removeSource(&c); }, 5, 5, 4},
        {"marks placed again after a removal", {&b}, nullptr, 6, 5, 4},
    };
    for (const Step& step : steps)
    {
        for (MarkedRelay* relay : step.blocks)
            relay->block();
        if (step.change)
            step.change();
        manager.updateSources();
        EXPECT_EQ(std::make_tuple(a.passes, b.passes, c.passes), std::make_tuple(step.a, step.b, step.c))
            << step.what;
        EXPECT_FALSE(a.marked() || b.marked()) << step.what << ": the pass clears the marks";
    }
    EXPECT_EQ(c.mark, nullptr) << "a source no longer registered has no mark";
    manager.removeSource(&a);
    manager.removeSource(&b);
}

// Many marked sources: whatever the marks of a block, the pass calls just
// the unmarked sources and leaves every mark cleared.
TEST(SyncSourceManager, PassOverManyMarksCallsExactlyTheUnmarked)
{
    constexpr int kCount = 19;
    FakeTransport transport("UID_T");
    std::vector<std::unique_ptr<MarkedRelay>> relays;
    SyncSourceManager manager;
    for (int n = 0; n < kCount; ++n)
    {
        relays.push_back(std::make_unique<MarkedRelay>("UID_" + std::to_string(n)));
        link(*relays.back(), transport);
        manager.addSource(relays.back().get());
    }
    manager.updateSources();
    // Each block's unmarked sources, by number.
    struct Block
    {
        const char* what;
        std::vector<int> unmarked;
    } blocks[] = {
        {"every source marked", {}},
        {"one unmarked in the first eight", {3}},
        {"the first and last of the second eight", {8, 15}},
        {"only the tail unmarked", {16, 17, 18}},
        {"none marked", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {"every source marked again", {}},
    };
    // The blocks of a table, the sources of `gone` no longer registered.
    const auto run = [&](const std::vector<Block>& table, const std::vector<int>& gone)
    {
        for (const Block& block : table)
        {
            std::vector<int> before;
            for (int n = 0; n < kCount; ++n)
            {
                before.push_back(relays[size_t(n)]->passes);
                if (std::find(gone.begin(), gone.end(), n) != gone.end())
                    continue;
                const bool marked =
                    std::find(block.unmarked.begin(), block.unmarked.end(), n) == block.unmarked.end();
                relays[size_t(n)]->mark->store(marked ? 1 : 0);
            }
            manager.updateSources();
            std::vector<int> called;
            for (int n = 0; n < kCount; ++n)
            {
                if (relays[size_t(n)]->passes != before[size_t(n)])
                    called.push_back(n);
                if (relays[size_t(n)]->mark)
                    EXPECT_EQ(relays[size_t(n)]->mark->load(), 0) << block.what << ": mark of " << n;
            }
            EXPECT_EQ(called, block.unmarked) << block.what;
        }
    };
    run(std::vector<Block>(std::begin(blocks), std::end(blocks)), {});
    // A source in the middle goes: the sources after it take the marks of
    // their new places.
    manager.removeSource(relays[5].get());
    EXPECT_EQ(relays[5]->mark, nullptr);
    manager.updateSources();
    run({{"after a removal, every source marked", {}},
         {"after a removal, the one after it unmarked", {6}},
         {"after a removal, one of the second eight unmarked", {12}}},
        {5});
    for (const auto& relay : relays)
        manager.removeSource(relay.get());
}

// A pass that finds nothing changed since the last one leaves the pointers
// alone, yet every listener that joined, every relay that gained followers
// and every record taken away gets the source's record again at the next pass.
TEST(SyncRelay, PassAfterAnyChangeHandsTheRecordAgain)
{
    FakeTransport transport("UID_T");
    FakeModule first;
    link(first, transport);
    transport.connectListeners();
    ASSERT_EQ(first.getPosition(), &transport.record());

    // Added to the list before it follows: the pass between gives it the record.
    FakeModule second;
    transport.addListener(&second);
    transport.connectListeners();
    EXPECT_EQ(second.getPosition(), &transport.record()) << "a listener added to the list";
    second.setSource(&transport);

    // A relay linked after the passes began, its follower linked last.
    FakeGroup group("UID_G");
    link(group, transport);
    transport.connectListeners();
    FakeModule inner;
    link(inner, group);
    transport.connectListeners();
    EXPECT_EQ(inner.getPosition(), &transport.record()) << "a relay's new follower";

    // A record taken away and given back.
    transport.disconnectListeners();
    EXPECT_EQ(first.getPosition(), nullptr);
    transport.connectListeners();
    EXPECT_EQ(first.getPosition(), &transport.record()) << "after the listeners lost the record";
    EXPECT_EQ(inner.getPosition(), &transport.record()) << "down the relay after it lost the record";

    // A relay that follows nothing any more gives its followers none; once
    // it follows again they have the record again.
    unlink(group, transport);
    group.connectListeners();
    EXPECT_EQ(inner.getPosition(), nullptr);
    link(group, transport);
    transport.connectListeners();
    EXPECT_EQ(inner.getPosition(), &transport.record()) << "a relay linked again";
    unlink(inner, group);
    unlink(group, transport);
    unlink(second, transport);
    unlink(first, transport);
}

// Every source of a pass gets the time read when the pass began, even after
// another registry's pass ran inside it; outside a pass the clock is read.
TEST(SyncSourceManager, SourcesOfAPassShareOneClockRead)
{
    class ClockSource : public SyncSource
    {
    public:
        explicit ClockSource(SyncSourceManager* inner = nullptr) : inner(inner) {}
        void connectListeners() override
        {
            if (inner)
                inner->updateSources();
            seen.push_back(SyncSourceManager::passSeconds());
        }
        const std::string& getUID() const override { return uid; }
        SyncSourceManager* inner;
        std::vector<double> seen;
        std::string uid = "UID_C";
    };
    SyncSourceManager inner;
    ClockSource nested;
    inner.addSource(&nested);
    ClockSource first, runsInner(&inner), last;
    SyncSourceManager manager;
    for (ClockSource* source : {&first, &runsInner, &last})
        manager.addSource(source);

    for (int pass = 0; pass < 2; ++pass)
    {
        const double before = SyncSourceManager::passSeconds();
        manager.updateSources();
        const double after = SyncSourceManager::passSeconds();
        const double shared = first.seen.back();
        EXPECT_EQ(runsInner.seen.back(), shared) << pass;
        EXPECT_EQ(last.seen.back(), shared) << pass;
        EXPECT_GE(shared, before);
        EXPECT_GE(nested.seen.back(), shared) << "the inner pass reads the clock itself";
        EXPECT_GE(after, nested.seen.back());
        if (pass == 1)
        {
            EXPECT_GE(shared, first.seen[0]);
        }
    }
    EXPECT_EQ(first.seen.size(), 2u);
}

// While the GUI thread holds the registry (here: inside a notification), the
// processing thread's pass does not wait for it.
TEST(SyncSourceManager, PassSkipsTheBlockWhileTheRegistryIsBusy)
{
    class BlockingWatcher : public SyncSourceListener
    {
    public:
        void sourceAdded(SyncSource*) override
        {
            entered.set_value();
            release.get_future().wait();
        }
        void sourceRemoved(SyncSource*) override {}
        std::promise<void> entered;
        std::promise<void> release;
    };

    FakeTransport running("UID_R"), added("UID_N");
    SyncSourceManager manager;
    manager.addSource(&running);
    BlockingWatcher watcher;
    manager.addSourceListener(&watcher);

    std::thread gui([&] { manager.addSource(&added); });
    watcher.entered.get_future().wait();
    manager.updateSources();
    EXPECT_EQ(running.passes, 0);
    watcher.release.set_value();
    gui.join();

    manager.updateSources();
    EXPECT_EQ(running.passes, 1);
    EXPECT_EQ(added.passes, 1);
}

} // namespace
} // namespace zentor
