// Module and parameter addresses in a running server: names made safe and
// unique, renames, removals, a full registration after a restart, free
// addresses, and the server windows' side (notifications and queries).
//
//   Top (the root "/")
//   +-- G                  a group
//   |   +-- Gain, Gain_1, Gain_2
//   +-- Osc 1              -> /Osc_1
//   +-- Voice              a group
//       +-- Filter 1       -> /Voice/Filter_1 (its parameter "Cut off")

#include "OSCPatchFixture.h"

#include "foundation/Prefs.h"

#include <algorithm>
#include <functional>
#include <map>

namespace
{

using namespace zentor;
using namespace zentor::test;

class RecordingAddressListener : public OSCAddressListener
{
public:
    void onModuleAdded(const std::string& parentId, const std::string& moduleId,
                       const std::string& name) override
    {
        lines.push_back("added " + parentId + " " + moduleId + " " + name);
    }
    void onModuleRemoved(const std::string& moduleId) override { lines.push_back("removed " + moduleId); }
    void onModuleRenamed(const std::string& moduleId, const std::string& name) override
    {
        lines.push_back("renamed " + moduleId + " " + name);
    }
    void onMethodAdded(const std::string& moduleId, const std::string& method) override
    {
        lines.push_back("method added " + moduleId + " " + method);
    }
    void onMethodRemoved(const std::string& moduleId, const std::string& method) override
    {
        lines.push_back("method removed " + moduleId + " " + method);
    }
    void onMethodRenamed(const std::string& moduleId, const std::string& oldName,
                         const std::string& newName) override
    {
        lines.push_back("method renamed " + moduleId + " " + oldName + " " + newName);
    }
    std::vector<std::string> lines;
};

class Callback : public OSCCallback
{
public:
    void oscCallback(const std::string& address, const OSCArgumentList&) override
    {
        heard.push_back(address);
    }
    std::vector<std::string> heard;
};

// Counts, from its own destructor, the handlers its "Level" still reaches:
// the receiving thread calls into a module through them.
class ProbeKnob : public KnobModule
{
public:
    // Runs before the KnobModule part is destroyed, so a handler still counted here would let the
    // receiving thread call into a half-destroyed module. With no count function set, nothing is
    // recorded.
    ~ProbeKnob() override
    {
        if (count)
            reachedWhileDying.push_back(count(address));
    }
    // Static, because the results are read after the modules are gone.
    static std::function<size_t(const std::string&)> count;
    static std::vector<size_t> reachedWhileDying;
    std::string address;
};
std::function<size_t(const std::string&)> ProbeKnob::count;
std::vector<size_t> ProbeKnob::reachedWhileDying;

class OSCModuleAddresses : public OSCPatchTest
{
protected:
    TrunelGroup* addGroup(TrunelGroup& parent, const std::string& name)
    {
        return add<TrunelGroup>(parent, name);
    }
};

TEST_F(OSCModuleAddresses, NamesAreMadeSafeAndUniqueAndAFreedNameIsTakenAgain)
{
    TrunelGroup* g = addGroup(*top, "G");
    KnobModule* first = add(*g, "Gain");
    KnobModule* second = add(*g, "Gain");
    add(*g, "Gain");
    add(*top, "Osc 1");
    TrunelGroup* voice = addGroup(*top, "Voice");
    KnobModule* filter = add(*voice, "Filter 1");
    filter->getParameter(KnobModule::Level)->setName("Cut off");

    // A space becomes an underscore, so "Osc 1" answers at /Osc_1 and its raw name does not. "Cut
    // off" has replaced the parameter's old name, which is why Filter_1 no longer answers at
    // Level.
    const struct
    {
        const char* address;
        size_t handlers;
    } table[] = {
        {"/G/Gain/Level", 1},           {"/G/Gain_1/Level", 1},
        {"/G/Gain_2/Level", 1},         {"/G/Gain_3/Level", 0},
        {"/Osc_1/Cutoff__Hz_", 1},      {"/Osc 1/Level", 0},
        {"/Voice/Filter_1/Cut_off", 1}, {"/Voice/Filter_1/Level", 0},
        {"/G/Gain/name_set", 1},        {"/play", 1},
    };
    for (const auto& row : table)
        EXPECT_EQ(handlersAt(row.address), row.handlers) << row.address;
    (void)first;

    // Removing the second Gain frees the suffix _1 while _2 stays in use. The next Gain takes the
    // lowest free suffix, _1, and doesn't count on to _3.
    remove(*g, second);
    EXPECT_EQ(handlersAt("/G/Gain_1/Level"), 0u);
    add(*g, "Gain");
    EXPECT_EQ(handlersAt("/G/Gain_1/Level"), 1u);
    EXPECT_EQ(handlersAt("/G/Gain_3/Level"), 0u);
}

TEST_F(OSCModuleAddresses, ARenameMovesTheContainerAndAGroupTakesItsSubTreeWithIt)
{
    TrunelGroup* g = addGroup(*top, "G");
    KnobModule* knob = add(*g, "Knob");
    TrunelGroup* inner = addGroup(*g, "Inner");
    add(*inner, "Deep");

    knob->applyName("Other");
    EXPECT_EQ(handlersAt("/G/Knob/Level"), 0u);
    EXPECT_EQ(handlersAt("/G/Other/Level"), 1u);
    knob->getParameter(KnobModule::Level)->setName("Volume");
    EXPECT_EQ(handlersAt("/G/Other/Level"), 0u);
    EXPECT_EQ(handlersAt("/G/Other/Volume"), 1u);
    // A rename onto a sibling's name is made unique.
    knob->applyName("Inner");
    EXPECT_EQ(handlersAt("/G/Inner_1/Volume"), 1u);

    // Confirms that the deep address answers before the removal; without this the zeros below
    // would prove nothing about it.
    ASSERT_EQ(handlersAt("/G/Inner/Deep/Level"), 1u);
    remove(*top, g);
    for (const char* gone : {"/G/Inner_1/Volume", "/G/Inner/Deep/Level", "/G/Inner/Level", "/G/Level"})
        EXPECT_EQ(handlersAt(gone), 0u) << gone;
    // The receiving thread uses the same tree, so it is read under the server lock. Empty children
    // mean the containers are gone too, not just their methods; the built-in commands at the root
    // don't count as children.
    ScopedLock hold(server().getLock());
    EXPECT_TRUE(server().getRoot()->children.empty());
}

TEST_F(OSCModuleAddresses, ModulesDeletedWithTheirGroupAreOutOfReachBeforeTheirOwnDestructorRuns)
{
    ProbeKnob::count = [this](const std::string& address) { return handlersAt(address); };
    ProbeKnob::reachedWhileDying.clear();
    TrunelGroup* g = addGroup(*top, "G");
    TrunelGroup* inner = addGroup(*g, "Inner");
    add<ProbeKnob>(*g, "Outer")->address = "/G/Outer/Level";
    add<ProbeKnob>(*inner, "Deep")->address = "/G/Inner/Deep/Level";
    ASSERT_EQ(handlersAt("/G/Outer/Level"), 1u);
    ASSERT_EQ(handlersAt("/G/Inner/Deep/Level"), 1u);

    // A group deleted whole (as at closing) deletes its modules itself.
    Trunel* taken = top->removeTrunel(g->getUID(), true, true);
    ASSERT_EQ(taken, g);
    // removeTrunel() hands the group back undeleted, so the test has to delete it; that deletes
    // both knobs inside.
    delete taken;
    // Cleared because the function captures this fixture, and a ProbeKnob destroyed after the
    // fixture would still call it.
    ProbeKnob::count = nullptr;
    // Two entries show that both knobs' destructors ran, and the zeros that neither address had a
    // handler left by then.
    EXPECT_EQ(ProbeKnob::reachedWhileDying, (std::vector<size_t>{0, 0}));
}

TEST_F(OSCModuleAddresses, AfterStopAndStartAddressesAnswerOnlyAfterRegisterAll)
{
    TrunelGroup* g = addGroup(*top, "G");
    add(*g, "Knob");
    ASSERT_EQ(handlersAt("/G/Knob/Level"), 1u);

    server().stop();
    server().start();
    EXPECT_EQ(handlersAt("/G/Knob/Level"), 0u);
    // Starting brings back the built-in commands by itself; module and parameter addresses stay
    // silent until registerAll() is called.
    EXPECT_EQ(handlersAt("/play"), 1u);
    server().registerAll();
    EXPECT_EQ(handlersAt("/G/Knob/Level"), 1u);
    EXPECT_EQ(handlersAt("/G/Knob/presets_save"), 1u);
    // A second registration adds nothing twice.
    server().registerAll();
    // handlersAt() counts handlers, so a second registration that doubled them would show as 2.
    EXPECT_EQ(handlersAt("/G/Knob/presets_save"), 1u);
    EXPECT_EQ(handlersAt("/G/Knob/Level"), 1u);
}

TEST_F(OSCModuleAddresses, AFreeAddressMakesItsContainersAndTheyGoWhenLeftEmpty)
{
    Callback a;
    Callback b;
    // Given without a leading slash, the address answers at /synth/freq. Two callbacks can share
    // it, and one message reaches both once.
    EXPECT_TRUE(server().addUserMethod("synth/freq", &a));
    EXPECT_TRUE(server().addUserMethod("synth/freq", &b));
    EXPECT_EQ(handlersAt("/synth/freq"), 2u);
    deliver(lioMessage("/synth/freq", "f", {"440"}));
    EXPECT_EQ(a.heard, (std::vector<std::string>{"/synth/freq"}));
    EXPECT_EQ(b.heard, (std::vector<std::string>{"/synth/freq"}));

    // Removal goes by address and callback together: taking out a leaves b registered, and a
    // second removal of a finds nothing and returns false.
    EXPECT_TRUE(server().removeUserMethod("synth/freq", &a));
    EXPECT_FALSE(server().removeUserMethod("synth/freq", &a));
    EXPECT_EQ(handlersAt("/synth/freq"), 1u);
    EXPECT_TRUE(server().removeUserMethod("synth/freq", &b));
    ScopedLock hold(server().getLock());
    EXPECT_EQ(findChild(server().getRoot(), "synth"), nullptr);
}

TEST_F(OSCModuleAddresses, ListenersAreToldInOrderAndTheQueriesAnswerOnAKnownTree)
{
    RecordingAddressListener listener;
    server().addListener(&listener);
    TrunelGroup* g = addGroup(*top, "G");
    KnobModule* knob = add(*g, "Knob");
    const std::string gid = g->getUID();
    const std::string kid = knob->getUID();
    knob->applyName("Dial");
    knob->getParameter(KnobModule::Level)->setName("Volume");
    // Takes one parameter away and puts it back while its module lives on, which gives the "method
    // removed" and "method added" lines for Steps.
    ParameterPool::instance().removeParameter(knob->getParameter(KnobModule::Steps));
    server().addParameterAddress(knob->getParameter(KnobModule::Steps));
    remove(*g, knob);

    const std::vector<std::string> expected = {
        "added / " + gid + " G",
        "added " + gid + " " + kid + " Knob",
        "method added " + kid + " Level",
        "renamed " + kid + " Dial",
        "method renamed " + kid + " Level Volume",
        "method removed " + kid + " Steps",
        "method added " + kid + " Steps",
        "method removed " + kid + " name_set",
        "removed " + kid,
    };
    size_t at = 0;
    // Looks for the expected lines as a subsequence: other lines in between, such as those of
    // further parameters, are skipped. If "renamed" came before "method added" for Level, it would
    // be passed over, the walk would then wait for it in vain, and at would end at 3 and not 9.
    for (const std::string& line : listener.lines)
        if (at < expected.size() && line == expected[at])
            ++at;
    EXPECT_EQ(at, expected.size()) << "missing or out of order: "
                                   << expected[std::min(at, expected.size() - 1)];
    // The subsequence check tolerates extra lines, so this one makes sure that nothing follows the
    // module's own removal.
    EXPECT_EQ(listener.lines.back(), "removed " + kid);

    knob = add(*g, "Knob");
    const std::string again = knob->getUID();
    std::map<std::string, std::string> children;
    server().getChildModules("/", children);
    EXPECT_EQ(children, (std::map<std::string, std::string>{{gid, "G"}}));
    children.clear();
    server().getChildModules(gid, children);
    EXPECT_EQ(children, (std::map<std::string, std::string>{{again, "Knob"}}));

    std::vector<std::string> rootMethods;
    server().getMethodNames("/", rootMethods);
    // Compared as a list, so the order counts as well as the names; the group G is no method and
    // is not listed.
    EXPECT_EQ(rootMethods, (std::vector<std::string>{"play", "open", "file_import", "file_save",
                                                     "file_saveas", "file_savecopy", "offline_set",
                                                     "mediapool_load", "mediapool_unload"}));
    std::vector<std::string> methods;
    server().getMethodNames(again, methods);
    EXPECT_NE(std::find(methods.begin(), methods.end(), "Cutoff__Hz_"), methods.end());
    EXPECT_NE(std::find(methods.begin(), methods.end(), "name_set"), methods.end());

    // The preset text shows that an unknown id leaves the caller's string as it was.
    std::string address = "unchanged";
    server().getAddress("UID_none", "x", address);
    EXPECT_EQ(address, "unchanged");
    server().getAddress(again, "Level", address);
    EXPECT_EQ(address, "/G/Knob/Level");
    // With "/" as the id and no method name the answer is "/" itself, not a doubled slash.
    server().getAddress("/", "", address);
    EXPECT_EQ(address, "/");

    std::string help;
    EXPECT_TRUE(server().getMethodDescription(again, "name_set", help));
    EXPECT_EQ(help, "Rename this trunel\n: [string]");
    // Level has an address but no help text, so the lookup returns false, as it does for an
    // unknown id.
    EXPECT_FALSE(server().getMethodDescription(again, "Level", help));
    EXPECT_FALSE(server().getMethodDescription("UID_none", "name_set", help));
    // The listener is a local object, and the modules still in the tree outlive it, so the server
    // must let go of it first.
    server().removeListener(&listener);
}

} // namespace
