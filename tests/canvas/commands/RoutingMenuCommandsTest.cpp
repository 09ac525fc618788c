// The engine and routing entries of the selection menu over the real scene
// and the menus' own tables: worker assignment, sync, MIDI feedback, OSC
// sending and control from MIDI.

#include "MenuDoubles.h"
#include "SceneGestureFixture.h"

#include "canvas/menus/MenuModel.h"
#include "canvas/menus/ModuleMenuCommands.h"
#include "canvas/menus/OSCTargetList.h"
#include "canvas/menus/PatchMenus.h"
#include "engine/DSPWorkerThreadPool.h"
#include "foundation/Singleton.h"
#include "model/midi/MIDIFeedbackModule.h"
#include "model/sync/SyncSource.h"
#include "model/sync/SyncSourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace zentor::test
{

namespace
{

namespace MenuId = canvas::MenuId;

// A group that can be a sync source and a follower at once, which a circle of links needs. The
// flag is added to those the group already has, so its other capabilities stay.
class FollowingGroup : public TrunelGroup
{
public:
    explicit FollowingGroup(TrunelGroup* parent) : TrunelGroup(parent)
    {
        setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);
    }
};

// Records the feedback calls exactly as they come. Nothing filters duplicates, so a handler that
// added the same module twice would leave two entries and fail the comparison with a one-element
// list.
class FeedbackDevice : public BoxModule, public MIDIFeedbackModule
{
public:
    explicit FeedbackDevice(bool input) : input(input) {}
    bool isInputDevice() const override { return input; }
    void getFeedbackDestinations(std::vector<Trunel*>& out) override { out = destinations; }
    void getFeedbackSources(std::vector<Trunel*>& out) override { out = sources; }
    void addFeedbackDestination(Trunel* module) override { destinations.push_back(module); }
    void addFeedbackSource(Trunel* module) override { sources.push_back(module); }
    void removeFeedbackDestination(Trunel* module) override { drop(destinations, module); }
    void removeFeedbackSource(Trunel* module) override { drop(sources, module); }

    std::vector<Trunel*> destinations;
    std::vector<Trunel*> sources;

private:
    static void drop(std::vector<Trunel*>& list, Trunel* module)
    {
        list.erase(std::remove(list.begin(), list.end(), module), list.end());
    }
    bool input;
};

// A MIDI source that can be made as an input or not, to show that only inputs count when a
// controller is looked for.
class LearnSource : public MIDIParamsSource
{
public:
    explicit LearnSource(bool input) : input(input) {}
    void process() override {}
    bool isInput() const override { return input; }

private:
    bool input;
};

// Holds a single target, id 7, and remembers which module ids send to it. Pairs are kept in a set,
// so adding one twice or removing an absent one changes nothing.
class Targets : public canvas::OSCTargetList
{
public:
    void getTargetIds(std::vector<int32_t>& ids) override { ids = {7}; }
    bool getTarget(int32_t id, canvas::OSCTargetInfo& target) override
    {
        target.name = "Server " + std::to_string(id);
        return true;
    }
    bool hasModuleTarget(const std::string& module, int32_t id) override
    {
        return receiving.count({module, id});
    }
    void addModuleTarget(const std::string& module, int32_t id) override { receiving.insert({module, id}); }
    void removeModuleTarget(const std::string& module, int32_t id) override { receiving.erase({module, id}); }
    std::set<std::pair<std::string, int32_t>> receiving;
};

// Joins the real scene and menus to scripted dialogs. The context points at members of the
// fixture, so a handler's messages land in errors, its modal state in modal and its dialog calls
// in dialogs, where the tests read them.
class RoutingMenus : public SceneGestureTest
{
protected:
    RoutingMenus()
    {
        context.scene = scene.get();
        context.instance = &instance;
        context.group = root;
        context.errorBox = [this](const std::string& text) { errors.push_back(text); };
        context.dialogs = &dialogs;
        context.menus = &menus;
        context.setModalDialog = [this](bool open) { modal = open; };
        menus.buildSelectionMenu(selectionMenu, {}, 0);
    }
    ~RoutingMenus() override
    {
        // A test registers a target list that lives on its own stack, so the global pointer is
        // reset before anything else is taken down.
        canvas::setOSCTargetList(nullptr);
        processor().clear();
        history.clear();
        scene.reset();
        rootHandle.reset();
        // The pool is global. Destroying it here keeps one test's worker count from reaching the
        // next, and the check skips tests that never made a pool.
        if (Singleton<DSPWorkerThreadPool>::exists())
            Singleton<DSPWorkerThreadPool>::destroy();
    }

    // Makes a module, adds it to the root group and draws it. Arguments go to the constructor by
    // value, and each module stands 200 to the right of the last: x is 0, then 200, then 400.
    template <typename T, typename... Args> T& adopt(const std::string& name, Args... args)
    {
        auto* module = new T(args...);
        module->setName(name);
        EXPECT_TRUE(module->init(&instance, root->getDSPInfo()));
        EXPECT_TRUE(root->addTrunel(module));
        canvas::createTrunelBodies(scene.get(), module, 100.0, 20.0, Vec3f(static_cast<float>(next), 0, 0));
        next += 200;
        return *module;
    }
    // Selects the modules and sets the menu up for them, as a right click does.
    void select(std::initializer_list<const Trunel*> modules)
    {
        scene->unselectAll();
        for (canvas::GLObject* object : selectionOf(modules))
            object->setSelected(true);
        // The sync sources and OSC targets are handed over at this moment, so a test registers
        // them before it calls select and reads the menu's tables only after it.
        canvas::SelectionMenuContext setup;
        scene->collectSelected(setup.selection);
        setup.shownGroup = root;
        setup.syncSources = instance.getSyncSourceManager();
        setup.oscTargets = canvas::getOSCTargetList();
        menus.prepareSelectionMenu(selectionMenu, setup);
    }
    // Searches the table backwards, from a source's id to the menu entry that stands for it. A
    // source without an entry records a failure, and the 0 returned only lets the test run on.
    int syncEntryOf(const Trunel& source) const
    {
        for (const auto& [id, uid] : menus.getSyncSourceTable())
            if (uid == source.getUID())
                return id;
        ADD_FAILURE() << source.getName();
        return 0;
    }
    static std::string mpError(const char* reason) { return std::string("MP Assign\n") + reason; }

    canvas::PatchMenus menus;
    canvas::MenuModel selectionMenu;
    canvas::MenuCommandContext context;
    ScriptedDialogs dialogs;
    std::vector<std::string> errors;
    bool modal = false;
    int next = 0;
};

// For each kind of module that has to stay on its thread, the command reports exactly one message
// and leaves the worker number at -1, which stands for no worker.
TEST_F(RoutingMenus, MPAssignRefusesModulesThatCannotMove)
{
    struct Case
    {
        const char* type;
        int32_t frequencyOut;
        const char* reason;
    };
    // Groups with no output and with a spectral one; boxes of device types.
    const Case cases[] = {
        {nullptr, 0, "Cannot MP Assign a trunel with no outputs"},
        {nullptr, 1, "Cannot MP Assign a trunel with no audio/MIDI outputs"},
        {"com.zentor.AudioOutput_1", 0, "Cannot MP Assign an audio device"},
        {"com.zentor.SlaveDuplex_1", 0, "Cannot MP Assign an audio device"},
        {"com.zentor.MidiVirtual_1", 0, "Cannot MP Assign a MIDI device"},
    };
    // With three workers the chosen entry, worker 1, exists, so the refusal comes from the module
    // and not from the number.
    Singleton<DSPWorkerThreadPool>::instance().setNumWorkers(3);
    float x = 0.0f;
    for (const Case& c : cases)
    {
        Trunel* module = nullptr;
        if (c.type)
            module = &box(c.type, x, 0, nullptr, c.type);
        else
        {
            TrunelGroup& made = group("Group");
            // Only the sixth count varies: 0 leaves the group without outputs, 1 gives it one
            // output that is neither audio nor MIDI, and the two lead to different messages.
            made.setChannels(0, 0, 0, 0, 0, c.frequencyOut, 0, 0);
            canvas::createTrunelBodies(scene.get(), &made, 100.0, 20.0, Vec3f(x, 0, 0));
            module = &made;
        }
        x += 200.0f;
        // Emptied for each case, since the comparison below expects one message and not those of
        // earlier cases as well.
        errors.clear();
        // A duplex device draws two boxes; the menu is opened on one.
        scene->unselectAll();
        bodiesOf(*module).at(0)->setSelected(true);
        canvas::onMPAssign(MenuId::workerFirst + 1, context);
        EXPECT_EQ(errors, (std::vector<std::string>{mpError(c.reason)})) << c.reason;
        EXPECT_EQ(module->getWorkerNumber(), -1) << c.reason;
    }
}

TEST_F(RoutingMenus, MPAssignTheSameWorkerTwiceRemovesItAnotherMovesIt)
{
    Singleton<DSPWorkerThreadPool>::instance().setNumWorkers(3);
    BoxModule& a = box("A");
    select({&a});
    // An entry is workerFirst plus the worker's number. The calls run 1, 1, 1, 2, and the module
    // goes to 1, back to -1, to 1 again and then straight to 2.
    canvas::onMPAssign(MenuId::workerFirst + 1, context);
    EXPECT_EQ(a.getWorkerNumber(), 1);
    canvas::onMPAssign(MenuId::workerFirst + 1, context);
    EXPECT_EQ(a.getWorkerNumber(), -1);
    canvas::onMPAssign(MenuId::workerFirst + 1, context);
    canvas::onMPAssign(MenuId::workerFirst + 2, context);
    EXPECT_EQ(a.getWorkerNumber(), 2);
    EXPECT_TRUE(errors.empty());

    // Another thread holds the graph lock: the handler waits for it.
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::thread holder(
        [&]
        {
            instance.GraphLock();
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            // Set while the lock is still held. Whoever gets the lock after this thread must
            // therefore see it as true, which is what the check after the command relies on.
            released = true;
            instance.GraphUnlock();
        });
    // The command may start only once the other thread really has the lock; otherwise it could
    // finish first without having waited for anything.
    while (!held)
        std::this_thread::yield();
    canvas::onMPAssign(MenuId::workerFirst, context);
    EXPECT_TRUE(released);
    EXPECT_EQ(a.getWorkerNumber(), 0);
    holder.join();
}

TEST_F(RoutingMenus, SyncRefusesCirclesAndLinksEveryFollower)
{
    SyncSourceManager& sources = *instance.getSyncSourceManager();
    auto& a = adopt<FollowingGroup>("A", root);
    auto& b = adopt<FollowingGroup>("B", root);
    // Registered as sources so that they get entries in the menu, where syncEntryOf looks them up.
    for (TrunelGroup* made : {&a, &b})
        sources.addSource(made);
    // A sync link has two sides, the follower's source and the source's listener list. Both are
    // set by hand here, so that A follows B before the command runs.
    a.setSource(&b);
    b.addListener(&a);

    // B to A closes a circle through A; A to A is A itself.
    select({&a, &b});
    canvas::onSyncTo(syncEntryOf(a), context);
    const std::string circle = "Circular link detected.\nNot Syncing trunels";
    // One message for each refused module, both with the same text: two selected modules, two
    // entries.
    EXPECT_EQ(errors, (std::vector<std::string>{circle, circle}));
    EXPECT_EQ(a.getSource(), &b);
    EXPECT_EQ(b.getSource(), nullptr);

    auto& f1 = adopt<Follower>("F1");
    auto& f2 = adopt<Follower>("F2");
    auto& f3 = adopt<Follower>("F3");
    select({&f1, &f2, &f3});
    canvas::onSyncTo(syncEntryOf(b), context);
    for (Follower* f : {&f1, &f2, &f3})
        EXPECT_EQ(f->getSource(), &b) << f->getName();
    // A, linked by hand above, plus the three followers.
    EXPECT_EQ(b.getListeners().size(), 4u);

    // UnSync leaves only the followers it was chosen for.
    f2.clearSource();
    // With both sides of its link gone, F2 enters the next command without a source, so UnSync
    // also has to cope with a selected module that has nothing to undo.
    b.removeListener(&f2);
    select({&f1, &f2});
    canvas::onSyncTo(MenuId::unsync, context);
    EXPECT_EQ(f1.getSource(), nullptr);
    EXPECT_EQ(f3.getSource(), &b);
    // Of the four listeners F2 was removed by hand and F1 by the command, which leaves A and F3.
    EXPECT_EQ(b.getListeners().size(), 2u);
    // Still the two messages of the refused circle: neither linking the followers nor UnSync
    // reported anything.
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(RoutingMenus, MIDIFeedbackTogglesBothSidesOfThePair)
{
    auto& in = adopt<FeedbackDevice>("In", true);
    auto& out = adopt<FeedbackDevice>("Out", false);
    select({&out});
    // With the output device selected the table offers the input devices, and In is the only one.
    ASSERT_EQ(menus.getFeedbackInputTable().size(), 1u);
    const int entry = menus.getFeedbackInputTable().begin()->first;
    canvas::onMIDIFeedback(entry, context);
    // The pair must appear on both devices. One side alone would leave In sending to a device that
    // does not know its source, or the reverse.
    EXPECT_EQ(in.destinations, (std::vector<Trunel*>{&out}));
    EXPECT_EQ(out.sources, (std::vector<Trunel*>{&in}));
    canvas::onMIDIFeedback(entry, context);
    EXPECT_TRUE(in.destinations.empty());
    EXPECT_TRUE(out.sources.empty());
}

TEST_F(RoutingMenus, SendToOSCTogglesAGroupAndEverythingInside)
{
    Targets targets;
    canvas::setOSCTargetList(&targets);
    TrunelGroup& outer = group("Outer");
    canvas::createTrunelBodies(scene.get(), &outer, 100.0, 20.0, Vec3f());
    BoxModule& inner = box("Inner", 0, 0, &outer);
    TrunelGroup& nested = group("Nested", &outer);
    BoxModule& deep = box("Deep", 0, 0, &nested);
    BoxModule& outside = box("Outside", 300, 0);
    // Modules are known to the target list by their id, not by pointer, so the check asks with the
    // same id as the command.
    auto sent = [&](const Trunel& m) { return targets.hasModuleTarget(m.getUID(), 7); };

    select({&outer});
    // Entry 0 stands for target 7, so the command id is oscFirst + 0. The map keeps the menu's
    // numbering apart from the targets' own ids.
    ASSERT_EQ(menus.getOSCTargetTable(), (std::map<int32_t, int32_t>{{0, 7}}));
    // Only Outer is selected. Deep lies two levels down, so reaching it shows that the command
    // goes through nested groups and not just the direct children.
    canvas::onSendToOSC(MenuId::oscFirst, context);
    for (const Trunel* m : std::initializer_list<const Trunel*>{&outer, &inner, &nested, &deep})
        EXPECT_TRUE(sent(*m)) << m->getName();
    EXPECT_FALSE(sent(outside));
    canvas::onSendToOSC(MenuId::oscFirst, context);
    EXPECT_TRUE(targets.receiving.empty());

    // Each module toggles on its own.
    targets.addModuleTarget(deep.getUID(), 7);
    // Deep is the only one sending before this call. Afterwards Outer sends and Deep does not, so
    // the state of the selected group is not simply copied to its contents.
    canvas::onSendToOSC(MenuId::oscFirst, context);
    EXPECT_TRUE(sent(outer));
    EXPECT_FALSE(sent(deep));
}

TEST_F(RoutingMenus, ControlFromMIDIAsksForASourceOnlyWhenThereAreSeveral)
{
    BoxModule& target = box("Target");
    ParameterList parameters;
    target.collectParameters(parameters);
    const auto level = std::find_if(parameters.begin(), parameters.end(),
                                    [](Parameter* p) { return p->getName() == "Level"; });
    // Ends the test before the position is computed, since an entry built from the end iterator
    // would name no parameter.
    ASSERT_NE(level, parameters.end());
    // Menu entries follow the order of the collected parameters: a parameter at position 2 has the
    // id controlFromMIDIFirst + 2.
    const int entry = MenuId::controlFromMIDIFirst + static_cast<int>(level - parameters.begin());
    adopt<LearnSource>("Not an input", false);

    select({&target});
    canvas::onControlFromMIDI(entry, context);
    EXPECT_EQ(errors, (std::vector<std::string>{"You need at least a MIDI input in the patchbay\n"
                                                " to control a parameter from a MIDI controller"}));

    // The menu is not prepared again after this, yet the new source is found, so the command looks
    // for sources when it runs. With a single input it is taken without a question.
    adopt<LearnSource>("In 1", true);
    canvas::onControlFromMIDI(entry, context);
    EXPECT_TRUE(dialogs.choices.empty());
    EXPECT_EQ(dialogs.learned, (std::vector<std::string>{"Level <- In 1"}));

    adopt<LearnSource>("In 2", true);
    bool modalDuringChoice = false;
    // Samples the modal flag while the choice is open. Reading it after the command would only
    // show that it had been cleared again.
    dialogs.onChoice = [&] { modalDuringChoice = modal; };
    dialogs.choice = 1;
    canvas::onControlFromMIDI(entry, context);
    ASSERT_EQ(dialogs.choices.size(), 1u);
    // The order in which sources are offered is not fixed by the test. The names are therefore
    // compared as a set, and the learned source is read from position 1 of the offered list,
    // matching the scripted choice.
    const std::vector<std::string> names = dialogs.choices[0];
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"In 1", "In 2"}));
    EXPECT_TRUE(modalDuringChoice);
    EXPECT_FALSE(modal);
    ASSERT_EQ(dialogs.learned.size(), 2u);
    EXPECT_EQ(dialogs.learned[1], "Level <- " + names[1]);

    dialogs.choiceResult = canvas::DialogResult::cancel;
    canvas::onControlFromMIDI(entry, context);
    // A cancelled choice starts no learning, so the count stays at the two from before.
    EXPECT_EQ(dialogs.learned.size(), 2u);
}

} // namespace

} // namespace zentor::test
