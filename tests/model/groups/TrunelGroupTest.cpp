// Groups: children, links and their refusals, listeners, sync-following
// children, the operations passed on to children, and destruction.

#include "model/GroupFixture.h"

#include "foundation/Constants.h"
#include "model/parameters/Parameter.h"
#include "support/FakeEditorHost.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Follows a sync source: capability flag 0x02.
class FollowerModule : public GainModule
{
public:
    // The default flags are kept and the sync flag is added to them. Both are set in the
    // constructor, so the module is a follower before any group can take it in and count it.
    FollowerModule() { setCapabilityFlags(TrunelFlags::Default | TrunelFlags::FollowsSync); }
};

// Records whether the graph lock was held whenever one of its channels got
// its first link or lost its last.
class LockWatchingModule : public GainModule
{
public:
    // Both arguments are held by reference, so the context and the list must outlive the last
    // channel change this module reports.
    LockWatchingModule(const LockingContext& context, std::vector<std::string>& changes)
        : context(context), changes(changes)
    {
    }
    // An entry reads sign, direction, index, lock state. A disconnect on direction 1, index 0
    // while the lock is held gives "-1:0 locked"; the tests below show direction 0 to be the input
    // side. The lock is asked about inside the callback, so the entry tells the state at the
    // moment of the change, not after it.
    void channelConnectionChange(int32_t direction, int32_t index, bool disconnected) override
    {
        changes.push_back(std::string(disconnected ? "-" : "+") + std::to_string(direction) + ":" +
                          std::to_string(index) + (context.isHeld() ? " locked" : " unlocked"));
    }
    const LockingContext& context;
    std::vector<std::string>& changes;
};

// Keeps the ids as text rather than the source pointers, so the record can still be read once a
// source has been deleted.
class SourceRegistrations : public SyncSourceListener
{
public:
    void sourceAdded(SyncSource* source) override { events.push_back("added " + source->getUID()); }
    void sourceRemoved(SyncSource* source) override { events.push_back("removed " + source->getUID()); }
    std::vector<std::string> events;
};

using GroupChildren = GroupTest;

TEST_F(GroupChildren, AddAndRemoveTellListenersAndKeepByteWiseIdOrder)
{
    auto group = makeGroup();
    RecordingGroupListener listener;
    group->addListener(&listener);
    // The same listener is registered twice on purpose. The events below hold one entry per added
    // child, so a repeated registration has no effect.
    group->addListener(&listener);
    // Drops whatever building the group posted, so the kinds taken below come from the two
    // additions alone.
    context.takeEvents();

    // Created with plain new because a successful addTrunel hands the module to the group. It
    // comes back to the test only through removeTrunel.
    auto* nine = new GainModule;
    nine->setUID("UID_9");
    nine->applyName("nine");
    auto* ten = new GainModule;
    ten->setUID("UID_10");
    ten->applyName("ten");
    ASSERT_TRUE(group->addTrunel(nine));
    ASSERT_TRUE(group->addTrunel(ten));
    // A null child is refused with false and leaves no trace: the listener and the context both
    // hold exactly two entries afterwards.
    EXPECT_FALSE(group->addTrunel(nullptr));

    EXPECT_EQ(nine->getParentGroup(), group.get());
    EXPECT_EQ(listener.events, (std::vector<std::string>{"0 nine", "0 ten"}));
    EXPECT_EQ(listener.groups.front(), group.get());
    EXPECT_EQ(context.takeKinds(),
              (std::vector<int32_t>{InstanceEventPatchModified, InstanceEventPatchModified}));

    // The list starts with an entry of its own to show that getTrunelIds appends and does not
    // clear what the caller passes in.
    std::vector<std::string> ids{"first"};
    group->getTrunelIds(ids);
    // Ids are compared byte by byte, not as numbers: at the fifth character '1' sorts before '9',
    // so UID_10 precedes UID_9 although it was added later.
    EXPECT_EQ(ids, (std::vector<std::string>{"first", "UID_10", "UID_9"}));
    EXPECT_EQ(group->findTrunel("UID_9"), nine);
    EXPECT_EQ(group->findTrunel("UID_8"), nullptr);

    // Removal unlinks the child from its parent and returns it undeleted. From here the caller
    // owns it and has to delete it.
    Trunel* removed = group->removeTrunel("UID_9", true, true);
    EXPECT_EQ(removed, nine);
    EXPECT_EQ(nine->getParentGroup(), nullptr);
    EXPECT_EQ(listener.events.back(), "1 nine");
    // Removing an id that is no longer there returns null and tells nobody: the listener stays at
    // three events, two additions and one removal.
    EXPECT_EQ(group->removeTrunel("UID_9", true, true), nullptr);
    EXPECT_EQ(listener.events.size(), 3u);
    delete removed;

    // One removeListener undoes both registrations, so the removal that follows adds no fourth
    // event.
    group->removeListener(&listener);
    group->removeTrunel("UID_10", true, true);
    EXPECT_EQ(listener.events.size(), 3u);
    // The pointer returned by the removal was ignored, but the module is still alive and now
    // belongs to the test.
    delete ten;
}

TEST_F(GroupChildren, SearchesReachIntoSubGroups)
{
    auto group = makeGroup();
    group->applyName("outer");
    auto* inner = addChild<TrunelGroup>(*group, "inner");
    auto* deep = addChild<GainModule>(*inner, "deep gain");
    addChild<GainModule>(*group, "plain");

    // With false only direct children are looked at; with true the search goes down into
    // sub-groups, which is the only way to find the deep module from here.
    EXPECT_TRUE(group->containsTrunel(inner->getUID(), false));
    EXPECT_FALSE(group->containsTrunel(deep->getUID(), false));
    EXPECT_TRUE(group->containsTrunel(deep->getUID(), true));
    // The text search covers the group's own name ("outer"), names inside sub-groups ("deep gain")
    // and matches in the middle of a name ("lain" in "plain").
    EXPECT_TRUE(group->containsText("out"));
    EXPECT_TRUE(group->containsText("deep"));
    EXPECT_TRUE(group->containsText("lain"));
    EXPECT_FALSE(group->containsText("absent"));
}

// An id that a child has already: the first child stays linked and owned,
// the second is refused and stays the caller's.
TEST_F(GroupChildren, AnIdTakenAlreadyIsRefused)
{
    auto group = makeGroup(1, 1);
    auto* first = addChild<GainModule>(*group, "first");
    ASSERT_TRUE(group->linkTrunels(link(*group, 0, *first, 0), true));

    // The unique_ptr keeps ownership throughout, which is right only because the addition is
    // refused. Had the group accepted the module, it would have had two owners.
    auto second = std::make_unique<GainModule>();
    second->init(&context, &dsp);
    second->setUID(first->getUID());
    LogCapture log;
    EXPECT_FALSE(group->addTrunel(second.get()));
    EXPECT_TRUE(log.text().find("already in the group") != std::string::npos);
    EXPECT_EQ(group->findTrunel(first->getUID()), first);
    EXPECT_EQ(second->getParentGroup(), nullptr);
    // The refusal comes before anything is replaced: the first child is still found under the id,
    // and its link from the group's input is intact.
    EXPECT_EQ(first->getInputLinks().size(), 1u);
}

using GroupLinks = GroupTest;

// Each refusal leaves both modules unchanged and writes exactly its lines.
TEST_F(GroupLinks, RefusalsLogTheirLines)
{
    auto group = makeGroup(1, 1);
    auto* gain = addChild<GainModule>(*group, "gain");
    // This module gets an input and an output of different kinds, so linking it to itself passes
    // the index check and is refused for the kinds alone. The counts have to be set before
    // createChannels builds the channels from them.
    auto* spectral = addChild<ThroughModule>(*group, "spectral", 0, 0);
    spectral->setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, 1);
    spectral->setChannelCount(ChannelDirectionOutput, ChannelKindFrequency, 1);
    spectral->createChannels();
    // The one link that succeeds. The first case repeats it, and the checks after the loop expect
    // it to be the only one left.
    ASSERT_TRUE(group->linkTrunels(link(*group, 0, *gain, 0), true));

    struct Case
    {
        const char* what;
        TrunelLink link;
        // The messages expected, compared as a whole list. An empty list means that the refusal
        // must be silent, so an extra line fails the case too.
        std::vector<std::string> lines;
    };
    // In the index lines the second number is the last valid index, not the count: "dst: 1vs 0"
    // means channel 1 was asked for where only channel 0 exists. An unknown source is reported as
    // a missing callee, while an unknown destination is refused without any message.
    const Case cases[] = {
        {"again", link(*group, 0, *gain, 0), {"linkTrunels - link already exist"}},
        {"index",
         link(*gain, 0, *gain, 1),
         {"linkTrunels - invalid channel index 4", "src: 0vs 0", "dst: 1vs 0"}},
        {"index into the group",
         link(*gain, 1, *group, 0),
         {"linkTrunels - invalid channel index 2", "src: 1vs 0", "dst: 0vs 0"}},
        {"kinds",
         link(*spectral, 0, *spectral, 0),
         {"linkTrunels - non-matching channel types 4", "src: 3 dst: 2"}},
        {"callee", TrunelLink{"UID_nobody", 0, gain->getUID(), 0}, {"linkTrunels - no callee"}},
        {"no destination", TrunelLink{gain->getUID(), 0, "UID_nobody", 0}, {}},
    };
    for (const Case& c : cases)
    {
        // Names the case in a failure message, since the checks in the loop share the same lines.
        // The capture is made anew in each round, so messages of one case cannot spill into the
        // next.
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(group->linkTrunels(c.link, true));
        EXPECT_EQ(log.messages(), c.lines);
    }
    EXPECT_EQ(group->getLinks().size(), 1u);
    EXPECT_EQ(gain->getInputLinks().size(), 1u);
    // Several refused cases named this output as their source. Its link count must still be zero,
    // so nothing is counted before a link is accepted.
    EXPECT_EQ(gain->getChannelList(ChannelDirectionOutput)[0].links, 0);

    // Without inputs there is no input connector to link from.
    auto closed = makeGroup(0, 1);
    auto* inside = addChild<GainModule>(*closed, "inside");
    LogCapture log;
    // The group has no inputs, so the link fails for want of a source inside it, and this refusal
    // writes no message either.
    EXPECT_FALSE(closed->linkTrunels(link(*closed, 0, *inside, 0), true));
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(GroupLinks, LinkAndUnlinkCountAndRecordUnderTheGraphLock)
{
    auto group = makeGroup(1, 1);
    std::vector<std::string> changes;
    auto* first = new LockWatchingModule(context, changes);
    first->init(&context, &dsp);
    group->addTrunel(first);
    auto* second = addChild<GainModule>(*group, "second");

    // Together the three links make one path: group input, first, second, group output. Only the
    // first two touch the watching module.
    const TrunelLink in = link(*group, 0, *first, 0);
    const TrunelLink middle = link(*first, 0, *second, 0);
    const TrunelLink out = link(*second, 0, *group, 0);
    for (const TrunelLink& l : {in, middle, out})
        ASSERT_TRUE(group->linkTrunels(l, true));
    // The first link connects the module's input (direction 0), the second its output (direction
    // 1). The third link does not involve it and adds nothing. Both changes were reported while
    // the graph lock was held.
    EXPECT_EQ(changes, (std::vector<std::string>{"+0:0 locked", "+1:0 locked"}));
    EXPECT_EQ(group->getLinks(), (TrunelGroup::LinkList{in, middle, out}));
    EXPECT_TRUE(group->hasLink(middle));

    // The group's id stands for the connectors in the list, not in the record.
    ASSERT_EQ(first->getInputLinks().size(), 1u);
    EXPECT_EQ(first->getInputLinks()[0]->source, group->getInputConnector());
    EXPECT_EQ(group->getOutputConnector()->getInputLinks()[0]->source, second);
    EXPECT_EQ(group->getInputConnector()->getChannelList(ChannelDirectionOutput)[0].links, 1);

    TrunelGroup::LinkList ofFirst;
    // A link belongs to a module if the module is at either end, so the result holds the link into
    // it and the link out of it, in list order.
    group->getLinksOf(first->getUID(), ofFirst);
    EXPECT_EQ(ofFirst, (TrunelGroup::LinkList{in, middle}));

    // Dropping the links of one module must clean up at the far ends as well: the second module
    // loses its input link, and the count on the input connector goes back to zero. The link from
    // second to the group's output stays.
    group->unlinkAllOf(first->getUID(), true);
    EXPECT_EQ(group->getLinks(), (TrunelGroup::LinkList{out}));
    EXPECT_TRUE(first->getInputLinks().empty());
    EXPECT_TRUE(second->getInputLinks().empty());
    EXPECT_EQ(group->getInputConnector()->getChannelList(ChannelDirectionOutput)[0].links, 0);
    EXPECT_EQ(changes.back(), "-1:0 locked");
    // The lock depth is back at zero, so each lock taken by linking and unlinking was given back.
    EXPECT_EQ(context.held, 0);
}

TEST_F(GroupLinks, TheLinkListKeepsItsOrderThroughRemovalsAndAModuleLinkedToItself)
{
    // a -> b (0 and 1), b -> a, a -> a: removed from the middle, made again
    // (at the end), and every link of a dropped at once.
    auto group = makeGroup(0, 0);
    // Both modules need two inputs, because links go to input 1 of each as well as to input 0.
    auto* a = addChild<SumModule>(*group, "a", 2);
    auto* b = addChild<SumModule>(*group, "b", 2);
    const TrunelLink ab0 = link(*a, 0, *b, 0);
    const TrunelLink ab1 = link(*a, 0, *b, 1);
    const TrunelLink ba = link(*b, 0, *a, 0);
    const TrunelLink aa = link(*a, 0, *a, 1);
    for (const TrunelLink& l : {ab0, ab1, ba, aa})
        ASSERT_TRUE(group->linkTrunels(l, true));
    EXPECT_FALSE(group->linkTrunels(ab1, true));

    // Taking the second of four entries out must not reorder the rest: ab0, ab1, ba, aa becomes
    // ab0, ba, aa. Filling the gap with the last entry would fail here.
    group->unlinkTrunels(ab1, true);
    EXPECT_FALSE(group->hasLink(ab1));
    EXPECT_EQ(group->getLinks(), (TrunelGroup::LinkList{ab0, ba, aa}));
    ASSERT_TRUE(group->linkTrunels(ab1, true));
    EXPECT_EQ(group->getLinks(), (TrunelGroup::LinkList{ab0, ba, aa, ab1}));
    TrunelGroup::LinkList ofB;
    group->getLinksOf(b->getUID(), ofB);
    // The link of a to itself has no end at b and is left out. The others follow list order, so
    // ab1 comes last after being made again.
    EXPECT_EQ(ofB, (TrunelGroup::LinkList{ab0, ba, ab1}));

    // This link has the same module at both ends, so it must vanish for a both as source and as
    // destination. The list of a's links afterwards must not hold it even once.
    group->unlinkTrunels(aa, true);
    TrunelGroup::LinkList ofA;
    group->getLinksOf(a->getUID(), ofA);
    EXPECT_EQ(ofA, (TrunelGroup::LinkList{ab0, ba, ab1}));
    // The three links left all have b at one end, so dropping b's links empties the list and
    // leaves a without links too.
    group->unlinkAllOf(b->getUID(), true);
    EXPECT_TRUE(group->getLinks().empty());
    for (const TrunelLink& l : {ab0, ab1, ba, aa})
        EXPECT_FALSE(group->hasLink(l));
    ofA.clear();
    group->getLinksOf(a->getUID(), ofA);
    EXPECT_TRUE(ofA.empty());
    EXPECT_TRUE(a->getInputLinks().empty());
    EXPECT_TRUE(b->getInputLinks().empty());
}

TEST_F(GroupLinks, AFailedLockIsLoggedAndTheChangeStillMade)
{
    auto group = makeGroup(1, 1);
    auto* gain = addChild<GainModule>(*group, "gain");
    // Makes the context refuse the lock. Linking and unlinking log the failure with the result 3
    // and carry on, so callers get the change but not the protection.
    context.failLock = true;
    LogCapture log;
    EXPECT_TRUE(group->linkTrunels(link(*group, 0, *gain, 0), true));
    EXPECT_TRUE(log.contains("linkTrunels mutex lock failed 3"));
    EXPECT_EQ(gain->getInputLinks().size(), 1u);
    group->unlinkTrunels(link(*group, 0, *gain, 0), true);
    EXPECT_TRUE(log.contains("unlinkTrunels mutex lock failed 3"));
    EXPECT_TRUE(gain->getInputLinks().empty());
    // Locking works again before the group goes out of scope, so its destruction runs under normal
    // conditions.
    context.failLock = false;

    // Without an instance the link is made without the lock.
    RecordingContext plain(&dsp);
    TrunelGroup bare;
    // A group set up by hand with a context that offers no instance. It gets one input and one
    // output, enough for a link from itself to itself.
    bare.init(&plain, &dsp);
    bare.setChannels(1, 1, 0, 0, 0, 0, 0, 0);
    log.clear();
    EXPECT_TRUE(bare.linkTrunels(link(bare, 0, bare, 0), true));
    // The missing instance is the only thing reported; the link itself still succeeds.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"linkTrunels - no instance!"}));
}

// Unlinking into a sink takes the lock even when the caller did not ask.
TEST_F(GroupLinks, UnlinkIntoASinkAlwaysLocks)
{
    auto group = makeGroup(1, 0);
    auto* sink = addChild<SinkModule>(*group, "sink");
    auto* gain = addChild<GainModule>(*group, "gain");
    ASSERT_TRUE(group->linkTrunels(link(*group, 0, *gain, 0), true));
    ASSERT_TRUE(group->linkTrunels(link(*gain, 0, *sink, 0), true));
    // Read after the links are made, since making them with true takes the lock as well and would
    // blur the count.
    const int before = context.locks;
    // The caller passes false, yet the lock count rises by one because the destination is a sink.
    // The next unlink goes into an ordinary module, honours the false and leaves the count alone.
    group->unlinkTrunels(link(*gain, 0, *sink, 0), false);
    EXPECT_EQ(context.locks, before + 1);
    group->unlinkTrunels(link(*group, 0, *gain, 0), false);
    EXPECT_EQ(context.locks, before + 1);
}

//   input ──> [input connector] ──> [output connector] ──> output
TEST_F(GroupLinks, AGroupToItselfLinkPassesTheInputThrough)
{
    auto group = makeGroup(1, 1);
    ConstantModule outside(0.25f);
    outside.init(&context, &dsp);
    linkModules(outside, 0, *group, 0);
    ASSERT_TRUE(group->linkTrunels(link(*group, 0, *group, 0), true));
    // The same id means a different connector at each end: as a source it is the input connector,
    // as a destination the output connector. That is why this link joins two modules instead of
    // closing a loop.
    EXPECT_EQ(group->getOutputConnector()->getInputLinks()[0]->source, group->getInputConnector());

    const float* out = pullAudio(*group, 0, 1);
    for (uint32_t j = 0; j < dsp.blockSize; ++j)
        ASSERT_EQ(out[j], 0.25f);

    group->unlinkTrunels(link(*group, 0, *group, 0), true);
    EXPECT_TRUE(group->getOutputConnector()->getInputLinks().empty());
    EXPECT_EQ(group->getInputConnector()->getChannelList(ChannelDirectionOutput)[0].links, 0);
    // The outside module is declared after the group and so is destroyed before it. Its link is
    // taken off first, because an input link keeps a pointer to its source.
    unlinkModules(outside, 0, *group, 0);
}

// A source that is gone must not stay behind in the destination's links.
TEST_F(GroupLinks, UnlinkingFromASourceThatIsGoneClearsTheDestination)
{
    auto group = makeGroup(0, 1);
    auto* gain = addChild<GainModule>(*group, "gain");
    auto* source = addChild<GainModule>(*group, "source");
    const TrunelLink inner = link(*source, 0, *gain, 0);
    ASSERT_TRUE(group->linkTrunels(inner, true));

    // A module outside the group feeds the group's output, then is deleted.
    auto outside = std::make_unique<ConstantModule>(1.0f);
    outside->init(&context, &dsp);
    const TrunelLink fromOutside = link(*outside, 0, *group, 0);
    // The source need not be a child of the group: linking accepts a live module from outside by
    // its id.
    ASSERT_TRUE(group->linkTrunels(fromOutside, true));
    outside.reset();
    // The id no longer leads to a module, so there is no source whose count could be lowered. The
    // destination's input link and the list entry must go all the same, or the output connector
    // would keep a pointer to a deleted module.
    group->unlinkTrunels(fromOutside, true);
    EXPECT_TRUE(group->getOutputConnector()->getInputLinks().empty());
    EXPECT_FALSE(group->hasLink(fromOutside));

    // The inner source is renamed away: no live module has the linked id.
    source->setUID("UID_elsewhere");
    // Here the source module still exists but cannot be found under the linked id. The destination
    // side is cleared as before, including its own link count.
    group->unlinkTrunels(inner, true);
    EXPECT_TRUE(gain->getInputLinks().empty());
    EXPECT_EQ(gain->getChannelList(ChannelDirectionInput)[0].links, 0);
    EXPECT_FALSE(group->hasLink(inner));

    // Without a destination nothing can be cleared and the record stays.
    const TrunelLink toNobody{gain->getUID(), 0, "UID_nobody", 0};
    group->unlinkTrunels(toNobody, true);
    EXPECT_TRUE(group->getLinks().empty());
}

using GroupSync = GroupTest;

TEST_F(GroupSync, FollowingChildrenRegisterTheGroupOnce)
{
    SyncSourceManager manager;
    SourceRegistrations registrations;
    manager.addSourceListener(&registrations);
    // The manager has to be in place before followers are added, because the group registers with
    // it during the addition.
    context.manager = &manager;

    auto root = makeGroup();
    auto* group = addChild<TrunelGroup>(*root, "group");
    // A copy, since the id is compared again at the end, when the group has been destroyed.
    const std::string uid = group->getUID();
    // An empty group does not follow sync. This flag depends on the number of following children,
    // unlike the flags that an empty group reports as set.
    EXPECT_FALSE(group->hasFlags(TrunelFlags::FollowsSync));

    auto* a = addChild<FollowerModule>(*group, "a");
    auto* b = addChild<FollowerModule>(*group, "b");
    // Two followers are counted, but only the step from zero to one registers the group, so there
    // is one event.
    EXPECT_EQ(group->getSyncChildCount(), 2);
    EXPECT_EQ(registrations.events, (std::vector<std::string>{"added " + uid}));
    EXPECT_TRUE(group->hasFlags(TrunelFlags::FollowsSync));
    // The root counts the group but is never a source itself.
    EXPECT_EQ(root->getSyncChildCount(), 1);
    EXPECT_FALSE(manager.contains(root.get()));

    // Removing the first of two followers takes the count from 2 to 1 and reports nothing.
    // Removing the second brings it to 0, which unregisters the group, clears its flag and lowers
    // the root's count as well.
    delete group->removeTrunel(a->getUID(), true, true);
    EXPECT_EQ(registrations.events.size(), 1u);
    delete group->removeTrunel(b->getUID(), true, true);
    EXPECT_EQ(registrations.events, (std::vector<std::string>{"added " + uid, "removed " + uid}));
    EXPECT_FALSE(group->hasFlags(TrunelFlags::FollowsSync));
    EXPECT_EQ(root->getSyncChildCount(), 0);

    // A module that became syncable says so with a command.
    auto* late = addChild<GainModule>(*group, "late");
    // The command makes the group look at the module's flags. This one does not follow sync, so
    // the count stays at zero.
    late->handleCommand(stringCommand(TrunelCommands::syncable_state_change), "");
    EXPECT_EQ(group->getSyncChildCount(), 0);
    auto* follower = addChild<FollowerModule>(*group, "follower");
    follower->handleCommand(stringCommand(TrunelCommands::syncable_state_change), "");
    // The addition counted the follower once and the command counts it again, so the number goes
    // from 0 to 1 to 2 with a single module.
    EXPECT_EQ(group->getSyncChildCount(), 2);
    root.reset();
    // Destroying the tree unregisters the group even though its count was still 2. It happens
    // while the manager and the listener are alive, both being declared before the root.
    EXPECT_EQ(registrations.events.back(), "removed " + uid);
    std::vector<SyncSource*> left;
    manager.getSources(left);
    EXPECT_TRUE(left.empty());
}

// A group relays the transport it follows, and gives none while it follows
// nothing.
TEST_F(GroupSync, TheGroupRelaysWhatItFollows)
{
    auto root = makeGroup();
    auto* group = addChild<TrunelGroup>(*root, "group");
    auto* inner = addChild<FollowerModule>(*group, "inner");
    inner->setSource(group);
    // The qualified name selects the list of sync listeners; a group also has listeners of its
    // own, which are told about children.
    group->SyncSource::addListener(inner);

    // A minimal source: it supplies a fixed id and takes the rest, including the time position,
    // from the base class.
    class Transport : public SyncSource
    {
    public:
        const std::string& getUID() const override { return uid; }
        std::string uid = "UID_transport";
    } transport;
    group->setSource(&transport);
    transport.addListener(group);
    transport.connectListeners();
    // Only the transport was told to connect, and the module inside the group already has its
    // position. The group passes the connection on to its own listeners with the transport's
    // position, not one of its own.
    EXPECT_EQ(inner->getPosition(), &transport.getTimePosition());
    group->connectListeners();
    EXPECT_EQ(inner->getPosition(), &transport.getTimePosition());

    // Once the transport drops the group, the group has no position to relay, and connecting again
    // resets the inner module to null rather than leaving the old pointer.
    transport.removeListener(group);
    group->connectListeners();
    EXPECT_EQ(inner->getPosition(), nullptr);
}

using GroupOperations = GroupTest;

TEST_F(GroupOperations, ActivityAndFlagsComeFromTheChildren)
{
    auto group = makeGroup();
    // The qualified call sets the group's own state and passes by the group's version, which would
    // go to the children. The group still reports active, so its own state does not count, and
    // being empty does not make it inactive.
    group->Trunel::setActive(false);
    EXPECT_TRUE(group->isActive());
    // A flag holds if no child lacks it, so an empty group has both of these.
    EXPECT_TRUE(group->hasFlags(TrunelFlags::Offline));
    EXPECT_TRUE(group->hasFlags(TrunelFlags::OneSampleBlock));

    auto* gain = addChild<GainModule>(*group, "gain");
    EXPECT_TRUE(group->hasFlags(TrunelFlags::Offline));
    EXPECT_FALSE(group->hasFlags(TrunelFlags::OneSampleBlock));
    // Asking for two flags at once requires both. The child has Offline but lacks OneSampleBlock,
    // so the combination fails although one half would pass.
    EXPECT_FALSE(group->hasFlags(TrunelFlags::Offline | TrunelFlags::OneSampleBlock));
    gain->setActive(false);
    EXPECT_FALSE(group->isActive());
    // Activation is passed down: the child becomes active, and the group reports active again
    // because of it.
    group->setActive(true);
    EXPECT_TRUE(gain->isActive());
    EXPECT_TRUE(group->isActive());
}

TEST_F(GroupOperations, MutingReachesSubGroupsAndSinksOnly)
{
    auto group = makeGroup();
    auto* sub = addChild<TrunelGroup>(*group, "sub");
    auto* sink = addChild<SinkModule>(*group, "sink");
    auto* gain = addChild<GainModule>(*group, "gain");
    auto* deepSink = addChild<SinkModule>(*sub, "deep sink");

    group->setMode(ProcessingModeMute, false);
    EXPECT_EQ(group->getProcessingMode(), ProcessingModeMute);
    EXPECT_EQ(sub->getProcessingMode(), ProcessingModeMute);
    EXPECT_EQ(sink->getProcessingMode(), ProcessingModeMute);
    EXPECT_EQ(deepSink->getProcessingMode(), ProcessingModeMute);
    // An ordinary module keeps processing. Muting goes to the sinks, where the signal leaves, and
    // through sub-groups to the sinks inside them.
    EXPECT_EQ(gain->getProcessingMode(), ProcessingModeProcess);

    // Walks through sub-groups to reach their sinks but leaves the mode of the sub-groups alone,
    // so the sub-group stays muted while the sink in it is bypassed.
    group->setSinksBypassed();
    EXPECT_EQ(sink->getProcessingMode(), ProcessingModeBypass);
    EXPECT_EQ(deepSink->getProcessingMode(), ProcessingModeBypass);
    EXPECT_EQ(sub->getProcessingMode(), ProcessingModeMute);
    group->setSinksProcessing();
    EXPECT_EQ(sink->getProcessingMode(), ProcessingModeProcess);
    EXPECT_EQ(deepSink->getProcessingMode(), ProcessingModeProcess);
}

// A mode set on a chain of groups reaches each group once: the events it
// posts grow with the depth, not twice per level.
TEST_F(GroupOperations, ModeThroughNestedGroupsCostsLinearInTheDepth)
{
    const auto postedFor = [&](int depth, int32_t mode)
    {
        auto root = makeGroup();
        TrunelGroup* inner = root.get();
        // The root counts as the first level, so a depth of 8 means seven groups nested below it,
        // with the sink in the innermost.
        for (int level = 1; level < depth; ++level)
            inner = addChild<TrunelGroup>(*inner, "level " + std::to_string(level));
        auto* sink = addChild<SinkModule>(*inner, "sink");
        // Building the chain posts events too. They are dropped so that only those caused by the
        // mode changes are counted.
        context.takeEvents();
        root->setMode(mode, false);
        EXPECT_EQ(inner->getProcessingMode(), mode) << depth;
        EXPECT_EQ(sink->getProcessingMode(), mode) << depth;
        size_t posted = context.takeEvents().size();

        // As the editor sets it: the parameter, then its listeners.
        Parameter* parameter = root->getParameter(BuiltinParameter::Mode);
        EXPECT_NE(parameter, nullptr);
        // The lambda returns a value, so an ASSERT, which returns without one, cannot be used in
        // it. The check is followed by a plain guard instead.
        if (parameter != nullptr)
        {
            root->setParameterInt(parameter, ProcessingModeProcess);
            root->fireParameterUpdate(parameter, true);
        }
        EXPECT_EQ(sink->getProcessingMode(), ProcessingModeProcess) << depth;
        posted += context.takeEvents().size();
        return posted;
    };
    const size_t shallow = postedFor(8, ProcessingModeMute);
    const size_t deep = postedFor(16, ProcessingModeBypass);
    // With no events at all the bound below would hold as 0 <= 0 and prove nothing.
    EXPECT_GT(shallow, 0u);
    // Twice the depth may cost at most twice the events. If each level passed the mode on twice,
    // eight more levels would multiply the events by about 256.
    EXPECT_LE(deep, 2 * shallow) << shallow << " events at depth 8";
}

TEST_F(GroupOperations, GeometryAndSetAsCurrent)
{
    auto group = makeGroup();
    EXPECT_EQ(group->getGeometry(0), Geometry::unset());
    group->addGeometry(Geometry{1, 2, 3, 4});
    // The group keeps one rectangle. A second one neither replaces the first nor appears at index
    // 1, which reads as unset.
    group->addGeometry(Geometry{5, 6, 7, 8});
    EXPECT_EQ(group->getGeometry(0), (Geometry{1, 2, 3, 4}));
    EXPECT_EQ(group->getGeometry(1), Geometry::unset());

    Parameter* current = group->getParameter(GroupParameter::SetAsCurrent);
    ASSERT_NE(current, nullptr);
    EXPECT_FALSE(current->isSaved());
    EXPECT_TRUE(group->getParameter(GroupParameter::ReadOnly)->isSaved());
    context.takeEvents();
    // Setting the value and firing the update are separate steps. The two rounds give two events:
    // true asks to show this group and carries its id, false asks for the top group.
    group->setParameterBool(current, true);
    group->fireParameterUpdate(current, true);
    group->setParameterBool(current, false);
    group->fireParameterUpdate(current, true);
    const std::vector<InstanceEvent> events = context.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, InstanceEventShowGroup);
    EXPECT_EQ(events[0].getTrunelId(), group->getUID());
    EXPECT_EQ(events[1].kind, InstanceEventShowTopGroup);
    EXPECT_EQ(events[1].getTrunelId(), "");
}

// Before a patch is replaced: shown editors keep their rectangles and are
// listed, sub-groups first; every editor is closed.
TEST_F(GroupOperations, RefreshEditorsCollectsTheShownOnesAndClosesAll)
{
    // Declared before the group so that it outlives the editors whose containers it provides.
    FakeEditorHost host;
    auto group = makeGroup();
    auto* sub = addChild<TrunelGroup>(*group, "sub");
    auto* deep = addChild<GainModule>(*sub, "deep");
    auto* shown = addChild<GainModule>(*group, "shown");
    auto* hidden = addChild<GainModule>(*group, "hidden");
    // Made first, the sub-group has the lowest id and is walked first.
    for (Trunel* module :
         {static_cast<Trunel*>(deep), static_cast<Trunel*>(shown), static_cast<Trunel*>(hidden)})
        module->showGUI(nullptr);
    // Hiding keeps the editor's container alive. The module must therefore be missing from the
    // list of shown editors and still have its container closed.
    hidden->hideGUI();
    FakeEditorHost::of(shown->getEditorContainer())->rect = Geometry{10, 20, 300, 200};

    std::vector<Trunel*> reopened;
    group->refreshEditors(reopened);
    EXPECT_EQ(reopened.size(), 2u);
    EXPECT_EQ(reopened.front(), deep);
    EXPECT_NE(std::find(reopened.begin(), reopened.end(), shown), reopened.end());
    // The rectangle was copied from the container into the module before the container was closed,
    // so it can be read after the container is gone.
    EXPECT_EQ(shown->getWindowRect(), (Geometry{10, 20, 300, 200}));
    EXPECT_EQ(host.liveContainers(), 0u);
}

// A sink fed by a chain: the sink goes first, under the graph lock.
TEST_F(GroupOperations, DestructionRemovesSinksFirstUnderTheLock)
{
    auto group = makeGroup(1, 0);
    auto* sink = new SinkModule;
    sink->applyName("sink");
    sink->init(&context, &dsp);
    std::vector<std::string> changes;
    auto* chain = new LockWatchingModule(context, changes);
    chain->applyName("chain");
    chain->init(&context, &dsp);
    // The chain's id sorts first, so only the sink rule puts the sink ahead.
    chain->setUID("UID_0");
    group->addTrunel(sink);
    group->addTrunel(chain);
    ASSERT_TRUE(group->linkTrunels(link(*group, 0, *chain, 0), true));
    ASSERT_TRUE(group->linkTrunels(link(*chain, 0, *sink, 0), true));
    RecordingGroupListener listener;
    group->addListener(&listener);

    // Destroyed here and not at the end of the scope, where the listener and the list of changes,
    // declared after the group, would already be gone when it reports to them.
    group.reset();
    EXPECT_EQ(listener.events, (std::vector<std::string>{"1 sink", "1 chain"}));
    // The chain's output went with the sink, under the lock; its input link
    // went without.
    EXPECT_EQ(changes,
              (std::vector<std::string>{"+0:0 locked", "+1:0 locked", "-1:0 locked", "-0:0 unlocked"}));
}

// Whatever was built can be closed: a chain of groups far deeper than any
// reader accepts, each holding a module, is destroyed without running out
// of stack, and every module leaves the registry.
TEST_F(GroupOperations, AGroupNestedNineThousandDeepCloses)
{
    // The registry is shared by the whole process, so the test compares with the number found at
    // the start instead of expecting zero.
    const size_t before = Trunel::getTrunelRegistry().size();
    auto top = makeGroup();
    TrunelGroup* level = top.get();
    for (int depth = 0; depth < 9000; ++depth)
    {
        addChild<GainModule>(*level, "gain");
        auto* inner = new TrunelGroup(level);
        inner->init(&context, &dsp);
        ASSERT_TRUE(level->addTrunel(inner));
        level = inner;
    }
    // 9000 modules, 9000 nested groups and the top group make 18001 entries. The connectors of the
    // groups are not among them.
    EXPECT_EQ(Trunel::getTrunelRegistry().size(), before + 18001);
    top.reset();
    EXPECT_EQ(Trunel::getTrunelRegistry().size(), before);
    EXPECT_FALSE(context.isHeld());
}

TEST_F(GroupOperations, DestructionIsLogged)
{
    auto group = makeGroup();
    group->applyName("Mixer");
    // The capture starts after the group is built and named, so only the destructor's lines are in
    // it. The name has to be readable up to the last of them.
    LogCapture log;
    group.reset();
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Group *Mixer* dtor in", "Group *Mixer* dtor out"}));
}

} // namespace
} // namespace zentor::test
