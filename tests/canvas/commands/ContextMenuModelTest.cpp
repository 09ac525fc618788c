// The patch window's context menus built into in-memory menus: the module
// type entries from fake descriptions, the selection menu adapted to what
// is selected, and the limits of the id ranges, over the real scene,
// modules and instance of the command fixture.

#include "CommandFixture.h"
#include "ReplaceModules.h"

#include "canvas/commands/DSPAdaptCommands.h"
#include "canvas/menus/MenuModel.h"
#include "canvas/menus/OSCTargetList.h"
#include "canvas/menus/PatchMenus.h"
#include "canvas/menus/TypeMenus.h"
#include "engine_records/DSPInfo.h"
#include "model/polyphony/DSPAdapter.h"
#include "model/sync/SyncSource.h"
#include "model/sync/SyncSourceManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace zentor::test
{

namespace
{

using canvas::MenuModel;
namespace MenuId = canvas::MenuId;

// A separator is shown as "-", so one list checks the labels and the place of the separators
// together.
std::vector<std::string> labelsOf(const MenuModel& menu)
{
    std::vector<std::string> labels;
    for (const MenuModel::Entry& entry : menu.getEntries())
        labels.push_back(entry.kind == MenuModel::Separator ? "-" : entry.label);
    return labels;
}

// Separators are skipped, so a position in this list can be lower than the entry's index in the
// menu.
std::vector<int> idsOf(const MenuModel& menu)
{
    std::vector<int> ids;
    for (const MenuModel::Entry& entry : menu.getEntries())
        if (entry.kind != MenuModel::Separator)
            ids.push_back(entry.id);
    return ids;
}

TEST(TypeMenus, OrderTreeLabelsAndIdsFollowTheDescriptions)
{
    // Index in the factory's list: the id is the range's base plus it.
    const std::vector<TrunelDescription> types = {
        {"com.zentor.KeyA", "Key Sender", "Misc\tKey Sender", "", 0},  // 0
        {"com.zentor.KeyB", "Key Sender", "Other\tKey Sender", "", 0}, // 1
        {"com.zentor.Dup2", "Dup", "Misc\tDup", "", 0},                // 2
        {"com.zentor.Dup1", "Dup", "Misc\tDup", "", 0},                // 3
        {"com.zentor.Lower", "Lower", "Misc\tLower", "", 0},           // 4
        {"com.zentor.Upper", "LOWER", "Misc\tLOWER", "", 0},           // 5: dropped
        {"com.zentor.NoTab", "NoTab", "NoTab", "", 0},                 // 6: no entry
        {"com.zentor.Empty", "", "Misc\t", "", 0},                     // 7: no name, no entry
        {"com.zentor.Amp", "&Foo", "Misc\t&Foo", "", 0},               // 8
        {"com.zentor.Mnemonic", "F&oo", "Misc\tF&oo", "", 0},          // 9
        {"com.zentor.Deep", "N", "A\tB\tN", "", 0},                    // 10
        {"com.zentor.NoVendor", "", "VST\t\t", "", 0},                 // 11: no names, no entry
    };
    struct Case
    {
        canvas::TypeMenuRange range;
    };
    // Both ranges must give the same tree; the ids of the types differ by the base alone.
    for (const Case c : {Case{canvas::canvasTypeRange}, Case{canvas::replaceTypeRange}})
    {
        const int base = c.range.idBase;
        MenuModel root;
        // Must exist before the build, as the messages checked below are written during it.
        LogCapture log;
        canvas::TypeMenuBuilder(root, c.range).build(types);
        // An empty label fails the toolkit's menu check: such types are left out.
        EXPECT_TRUE(log.contains("Module type without a menu name left out of the menu: com.zentor.Empty"));
        EXPECT_TRUE(
            log.contains("Module type without a menu name left out of the menu: com.zentor.NoVendor"));
        // The top level is in alphabetical order, not in the order of the list, where Misc comes
        // first and A near the end.
        EXPECT_EQ(labelsOf(root), (std::vector<std::string>{"A", "Misc", "NoTab", "Other"})) << base;
        // Submenus carry their depth as id and not one from the range: 1 at the top and 2 for B
        // inside A.
        EXPECT_EQ(idsOf(root), (std::vector<int>{1, 1, 1, 1})) << base;

        const MenuModel& misc = *root.getEntries()[1].submenu;
        // A leading ampersand is doubled so that it shows as a character, while the one inside
        // F&oo stays as a mnemonic. Two types with the same name both stay, but of Lower and
        // LOWER, which differ in case alone, the first is kept.
        EXPECT_EQ(labelsOf(misc),
                  (std::vector<std::string>{"&&Foo", "Dup", "Dup", "F&oo", "Key Sender", "Lower"}))
            << base;
        // The ids follow the position in the list, not in the menu: &Foo is number 8 and gets base
        // + 8 although it is shown first. Of the two Dup entries, number 3 stands before number 2.
        // The dropped number 5 leaves a gap.
        EXPECT_EQ(idsOf(misc), (std::vector<int>{base + 8, base + 3, base + 2, base + 9, base, base + 4}))
            << base;
        // A path without a tab names a submenu and no entry in it, so NoTab is there but empty.
        EXPECT_EQ(root.getEntries()[2].submenu->size(), 0u) << base;
        const MenuModel& other = *root.getEntries()[3].submenu;
        // The same name under another submenu is no duplicate: Key Sender is found here as base +
        // 1 and under Misc as base.
        EXPECT_EQ(idsOf(other), (std::vector<int>{base + 1})) << base;

        const MenuModel& a = *root.getEntries()[0].submenu;
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a.getEntries()[0].id, 2);
        EXPECT_EQ(a.getEntries()[0].label, "B");
        EXPECT_EQ(idsOf(*a.getEntries()[0].submenu), (std::vector<int>{base + 10})) << base;
    }
}

TEST(TypeMenus, IdsPastTheRangeAreLoggedAndGetNoEntry)
{
    struct Case
    {
        canvas::TypeMenuRange range;
        const char* message;
    };
    const Case cases[] = {
        {canvas::canvasTypeRange, "Too many trunels, context menu will not work!"},
        {canvas::replaceTypeRange, "Too many replace Trunels, contextual menu will not work"},
    };
    for (const Case& c : cases)
    {
        // Both ends of the range belong to it, hence the plus one.
        const int routed = c.range.highestId - c.range.idBase + 1;
        std::vector<TrunelDescription> types;
        // Two types more than the range has ids for, so that the message is expected twice, once
        // for each type left out.
        for (int k = 0; k < routed + 2; ++k)
        {
            // Starting at 100000 keeps the numbers equally long, so alphabetical order is also
            // numeric order and the last entry is the one with the highest id.
            const std::string name = "T" + std::to_string(100000 + k);
            types.emplace_back("com.zentor." + name, name, "Many\t" + name, "", 0);
        }
        LogCapture log;
        MenuModel root;
        canvas::TypeMenuBuilder(root, c.range).build(types);
        const MenuModel& many = *root.getEntries().at(0).submenu;
        EXPECT_EQ(many.size(), static_cast<size_t>(routed)) << c.message;
        EXPECT_EQ(many.getEntries().back().id, c.range.highestId);
        EXPECT_EQ(log.count(c.message), 2u);
    }
}

// An in-memory list of OSC targets. The names are the targets that can be looked up, while the
// missing ids are listed but fail the lookup, like a target that went away between the two calls.
class FakeTargets : public canvas::OSCTargetList
{
public:
    // Known ids come first, in ascending order because the map is sorted, then the missing ones.
    // The order decides which menu id each target gets.
    void getTargetIds(std::vector<int32_t>& out) override
    {
        for (const auto& [id, name] : names)
            out.push_back(id);
        out.insert(out.end(), missing.begin(), missing.end());
    }
    // Leaves the target untouched and returns false for an id without a name, which is how the
    // missing ids behave.
    bool getTarget(int32_t id, canvas::OSCTargetInfo& target) override
    {
        auto found = names.find(id);
        if (found == names.end())
            return false;
        target.name = found->second;
        target.host = "localhost";
        target.port = 9000 + id;
        return true;
    }
    bool hasModuleTarget(const std::string& moduleId, int32_t targetId) override
    {
        return receiving.count({moduleId, targetId}) > 0;
    }
    void addModuleTarget(const std::string& moduleId, int32_t targetId) override
    {
        receiving.insert({moduleId, targetId});
    }
    void removeModuleTarget(const std::string& moduleId, int32_t targetId) override
    {
        receiving.erase({moduleId, targetId});
    }

    std::map<int32_t, std::string> names;
    std::vector<int32_t> missing;
    // Pairs of module id and target id; these decide which targets are shown as checked.
    std::set<std::pair<std::string, int32_t>> receiving;
};

// A box with a number of parameters of its own (ids from 0).
class ManyParameters : public BoxModule
{
public:
    explicit ManyParameters(int count)
    {
        // Starts at 1 because the box itself already has a parameter 0. The count includes that
        // one, so a count of 5 adds the ids 1 to 4.
        for (int id = 1; id < count; ++id)
            addNumber(id, "P" + std::to_string(id)).range(0.0, 1.0);
    }
};

// Fixture that keeps one selection menu for the whole test. It is built once, for an empty
// selection, and each prepare() then adapts this same menu, so leftovers of an earlier call would
// be seen.
class ContextMenuModel : public CommandTest
{
protected:
    ContextMenuModel() { menus.buildSelectionMenu(selection, {}, 0); }

    // Workers, sync sources and OSC targets default to none, so a test passes just the ones whose
    // submenu it looks at.
    void prepare(canvas::ObjectList selected, int workers = 0, SyncSourceManager* sources = nullptr,
                 canvas::OSCTargetList* targets = nullptr)
    {
        canvas::SelectionMenuContext context;
        context.selection = std::move(selected);
        context.shownGroup = root;
        context.workers = workers;
        context.syncSources = sources;
        context.oscTargets = targets;
        menus.prepareSelectionMenu(selection, context);
    }
    // A missing entry is recorded as a failure and gives false. Without that, expecting an entry
    // to be disabled would also pass when it is not in the menu at all.
    bool enabled(int id) const
    {
        const MenuModel::Entry* entry = selection.find(id);
        EXPECT_NE(entry, nullptr) << id;
        return entry && entry->enabled;
    }
    // Treats a missing entry as enabled() does, so an unchecked entry has to exist.
    bool checked(int id) const
    {
        const MenuModel::Entry* entry = selection.find(id);
        EXPECT_NE(entry, nullptr) << id;
        return entry && entry->checked;
    }
    // For entries that may rightly be absent; it records no failure.
    bool present(int id) const { return selection.has(id); }
    // A group in the root with a body on the scene.
    TrunelGroup& shownGroup(const std::string& name, int32_t audioOut, int32_t midiIn, DSPInfo* dsp = nullptr)
    {
        // The channels are set after the group is in the root. Without settings of its own the
        // group runs on the root's; a caller that passes some must keep them alive as long as the
        // group.
        auto* made = new TrunelGroup(root);
        made->setName(name);
        EXPECT_TRUE(made->init(&instance, dsp ? dsp : root->getDSPInfo()));
        EXPECT_TRUE(root->addTrunel(made));
        made->setChannels(0, audioOut, midiIn, 0, 0, 0, 0, 0);
        canvas::createTrunelBodies(scene.get(), made, 100.0, 20.0, Vec3f(0.0f, 300.0f, 0.0f));
        return *made;
    }
    template <class Module, class... Arguments>
    Module& shownModule(const std::string& name, Arguments... arguments)
    {
        // The arguments go to the module's constructor; the module is named and initialized before
        // it enters the root.
        auto* made = new Module(arguments...);
        made->setName(name);
        EXPECT_TRUE(made->init(&instance, root->getDSPInfo()));
        EXPECT_TRUE(root->addTrunel(made));
        canvas::createTrunelBodies(scene.get(), made, 100.0, 20.0, Vec3f(0.0f, -300.0f, 0.0f));
        return *made;
    }

    canvas::PatchMenus menus;
    MenuModel selection;
};

TEST_F(ContextMenuModel, TwoBodiesAlignAndLeaveOutThePerModuleSubmenus)
{
    BoxModule& a = box("A", -200, 0);
    BoxModule& b = box("B", 200, 0);
    // Four workers are offered, yet the worker submenu is absent below, because it belongs to a
    // single module.
    prepare(selectionOf({&a, &b}), 4);
    EXPECT_TRUE(enabled(MenuId::alignment));
    EXPECT_TRUE(enabled(MenuId::changeColour));
    EXPECT_FALSE(enabled(MenuId::oneSampleAdapter));
    EXPECT_FALSE(enabled(MenuId::sampleRateAdapter));
    EXPECT_TRUE(enabled(MenuId::replace));
    for (int absent : {MenuId::mpAssign, MenuId::controlFromMIDI, MenuId::midiFeedback})
        EXPECT_FALSE(present(absent)) << absent;
    // The boxes have processing modes.
    EXPECT_TRUE(present(MenuId::processingMode));

    // Cables only: nothing to replace, no colours.
    ASSERT_TRUE(root->linkTrunels({a.getUID(), 0, b.getUID(), 0}, true));
    // The cable needs the model link made just above, as link and cable are separate objects.
    auto* cable = new canvas::Cable(scene.get(), {a.getUID(), 0, b.getUID(), 0});
    prepare({cable});
    for (int id : {MenuId::replace, MenuId::reinit, MenuId::replaceWithPaste, MenuId::alignment,
                   MenuId::changeColour, MenuId::resetColour})
        EXPECT_FALSE(enabled(id)) << id;
}

TEST_F(ContextMenuModel, PolyphonicAdapterWantsOneMIDIInputAndTwoAudioOutputs)
{
    struct Case
    {
        int32_t audioOut;
        int32_t midiIn;
        bool enabled;
    };
    // The first case alone fits. The others have one output too few, one MIDI input too many, or
    // the wrong number of both.
    for (const Case c : {Case{2, 1, true}, Case{1, 1, false}, Case{2, 2, false}, Case{3, 0, false}})
    {
        TrunelGroup& made = shownGroup("G", c.audioOut, c.midiIn);
        prepare(selectionOf({&made}));
        EXPECT_EQ(enabled(MenuId::polyphonicAdapter), c.enabled) << c.audioOut << " " << c.midiIn;
        EXPECT_TRUE(enabled(MenuId::saveSelectedGroup));
        EXPECT_TRUE(enabled(MenuId::expand));
        // Takes the group's body off the scene again before the next case; the group itself stays
        // in the root.
        for (canvas::Body* body : bodiesOf(made))
            delete scene->removeChild(body);
    }
}

TEST_F(ContextMenuModel, SampleRateEntriesFollowTheAcceptedRatesAndTheAdapters)
{
    // Outlives the group, which keeps a pointer to it.
    static DSPInfo blocks512(44100, 512, 512, 2, 0, false);
    // Its own settings with 512 frames, so that the factors checked below do not depend on the
    // block size of the fixture's root.
    TrunelGroup& plain = shownGroup("Plain", 1, 0, &blocks512);
    prepare(selectionOf({&plain}));
    EXPECT_TRUE(enabled(MenuId::oneSampleAdapter));
    EXPECT_TRUE(enabled(MenuId::sampleRateAdapter));
    // 1/16x: 2756 Hz is no accepted rate; 1/2x: 22050 Hz and 256 frames; 2x: 88200 Hz and 1024.
    EXPECT_FALSE(enabled(MenuId::factorFirst));
    // The factors are in ascending order from 1/16x, which puts 1/2x at offset 3 and 2x at offset
    // 4.
    EXPECT_TRUE(enabled(MenuId::factorFirst + 3));
    EXPECT_TRUE(enabled(MenuId::factorFirst + 4));
    for (canvas::Body* body : bodiesOf(plain))
        delete scene->removeChild(body);

    struct Case
    {
        bool resampling;
        double factor;
    };
    // The two kinds of adapter exclude each other in the menu: a resampling one disables the
    // one-sample entry and a one-sample one disables the sample rate entry.
    for (const Case c : {Case{true, 4.0}, Case{false, 1.0}})
    {
        TrunelGroup& wrapped = shownGroup("Wrapped", 1, 0);
        auto command =
            std::make_unique<canvas::DSPAdaptCommand>(*root, wrapped, instance, c.resampling, c.factor);
        canvas::DSPAdaptCommand* kept = command.get();
        ASSERT_TRUE(history.submit(std::move(command), true));
        auto* adapter = dynamic_cast<DSPAdapter*>(root->findTrunel(kept->getAdapterId()));
        ASSERT_NE(adapter, nullptr);
        prepare(selectionOf({adapter}));
        if (c.resampling)
        {
            EXPECT_FALSE(enabled(MenuId::oneSampleAdapter));
            EXPECT_TRUE(enabled(MenuId::sampleRateAdapter));
            // 4x is at offset 5, one after 2x, and none of the other seven factors may be checked.
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(checked(MenuId::factorFirst + k), k == 5) << k;
            EXPECT_TRUE(enabled(MenuId::expand));
            EXPECT_TRUE(enabled(MenuId::groupParameters));
        }
        else
        {
            EXPECT_TRUE(enabled(MenuId::oneSampleAdapter));
            EXPECT_FALSE(enabled(MenuId::sampleRateAdapter));
        }
        for (canvas::Body* body : bodiesOf(*adapter))
            delete scene->removeChild(body);
    }
}

TEST_F(ContextMenuModel, OneBodyGetsWorkersModesAndItsParametersInColumns)
{
    BoxModule& a = box("A");
    // Worker numbers count from 0 while the labels count from 1: number 2 is the entry labelled 3,
    // with the id 35050 + 2 = 35052.
    a.setWorkerNumber(2);
    a.setUseFades(false);
    // Mode 1 is the one shown as Mute, so Processing must lose its check mark.
    a.setMode(1, false);
    prepare(selectionOf({&a}), 3);
    const MenuModel* workers = selection.submenuOf(MenuId::mpAssign);
    ASSERT_NE(workers, nullptr);
    EXPECT_EQ(labelsOf(*workers), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(idsOf(*workers), (std::vector<int>{35050, 35051, 35052}));
    EXPECT_TRUE(checked(35052));
    EXPECT_FALSE(checked(35050));
    const MenuModel* modes = selection.submenuOf(MenuId::processingMode);
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(labelsOf(*modes), (std::vector<std::string>{"Processing", "Mute", "Bypass", "Use Fades"}));
    EXPECT_TRUE(checked(MenuId::mute));
    EXPECT_FALSE(checked(MenuId::processing));
    EXPECT_FALSE(checked(MenuId::useFades));
    // Rebuilt at the end of the menu, once each.
    EXPECT_EQ(selection.indexOf(MenuId::processingMode), static_cast<int>(selection.size()) - 2);
    // The same selection is prepared again, to see that the submenus are replaced and do not pile
    // up.
    prepare(selectionOf({&a}), 3);
    EXPECT_EQ(selection.indexOf(MenuId::mpAssign), static_cast<int>(selection.size()) - 3);

    // The built-in parameters of a box: the entries counted with them.
    ParameterList builtins;
    // The list holds the box's own parameter besides the built-in ones, so one is taken off the
    // size below.
    a.collectParameters(builtins);
    const int ownOfBox = 1;
    const int builtin = static_cast<int>(builtins.size()) - ownOfBox;
    struct Case
    {
        int total;
        std::vector<int> columns;
        int entries;
    };
    // 120 parameters are spread over columns, 50 + 51 + 19 = 120. With 600 there is a single
    // column, and 1100 are cut to 1000, whose last id 20999 lies just below the first sync source
    // id, 21000.
    const Case cases[] = {
        {120, {50, 51, 19}, 120},
        {600, {600}, 600},
        {1100, {1000}, 1000},
    };
    for (const Case& c : cases)
    {
        // The built-in parameters are subtracted so that the module has exactly the total of the
        // case.
        ManyParameters& many = shownModule<ManyParameters>("Many", c.total - builtin);
        prepare(selectionOf({&many}));
        const MenuModel* controls = selection.submenuOf(MenuId::controlFromMIDI);
        ASSERT_NE(controls, nullptr) << c.total;
        EXPECT_EQ(controls->columnSizes(), c.columns) << c.total;
        // The separator is not counted, as the number equals that of the parameters shown.
        EXPECT_EQ(static_cast<int>(controls->countAll()), c.entries);
        const std::vector<int> ids = idsOf(*controls);
        EXPECT_EQ(ids.front(), 20000);
        EXPECT_EQ(ids.back(), 20000 + c.entries - 1);
        // One separator, right after the built-in parameters.
        int separators = 0;
        for (size_t n = 0; n < controls->size(); ++n)
            if (controls->getEntries()[n].kind == MenuModel::Separator)
            {
                ++separators;
                // The built-in parameters take the indexes 0 to builtin - 1, so the separator sits
                // at index builtin.
                EXPECT_EQ(static_cast<int>(n), builtin);
            }
        EXPECT_EQ(separators, 1);
        for (canvas::Body* body : bodiesOf(many))
            delete scene->removeChild(body);
    }
}

TEST_F(ContextMenuModel, SyncSourcesOfTheParentShowAsSameAsGroupAndOtherGroupsTakeIdsWithoutEntries)
{
    TrunelGroup& parent = group("Parent");
    TrunelGroup& other = group("Other");
    auto* follower = new Follower();
    follower->setName("Follower");
    ASSERT_TRUE(follower->init(&instance, parent.getDSPInfo()));
    // The follower is put into the parent and not into the root, which is what makes the parent
    // its group for the label below.
    ASSERT_TRUE(parent.addTrunel(follower));
    canvas::createTrunelBodies(scene.get(), follower, 100.0, 20.0, Vec3f());
    BoxModule& plain = box("Plain", 300, 0);
    (void)plain;

    SyncSourceManager sources;
    sources.addSource(&parent);
    sources.addSource(&other);
    TrunelGroup& clock = group("Clock source");
    sources.addSource(&clock);
    // The relation has two sides, the follower's source and the parent's list of listeners, and
    // both are set up by hand.
    follower->setSource(&parent);
    parent.addListener(follower);
    prepare(selectionOf({follower}), 0, &sources);

    const MenuModel* sync = selection.submenuOf(MenuId::syncTo);
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(enabled(MenuId::syncTo));
    // Three sources are known but just the parent gets an entry. The other two are groups outside
    // the follower's own, and they show up in the table alone.
    EXPECT_EQ(labelsOf(*sync), (std::vector<std::string>{"Same as group", "-", "&UnSync"}));
    EXPECT_TRUE(checked(21000));
    EXPECT_TRUE(enabled(MenuId::unsync));
    // The table is keyed by menu id and holds every source in the order it was added, so the ids
    // keep their meaning even where no entry is shown.
    const std::map<int32_t, std::string> table = {
        {21000, parent.getUID()}, {21001, other.getUID()}, {21002, clock.getUID()}};
    EXPECT_EQ(menus.getSyncSourceTable(), table);
    // The listener and the sources are taken out by hand, before the local manager goes out of
    // scope.
    parent.removeListener(follower);
    sources.removeSource(&parent);
    sources.removeSource(&other);
    sources.removeSource(&clock);
}

TEST_F(ContextMenuModel, OSCTargetsAndMIDIFeedbackInputsAreCheckedByWhatTheyAlreadyReceive)
{
    auto& output = shownModule<TestDevice>("Out device", 100, false);
    auto& first = shownModule<TestDevice>("In one", 200, true);
    auto& second = shownModule<TestDevice>("In two", 300, true);
    // Both devices are told of the feedback link, the input about its destination and the output
    // about its source.
    second.addFeedbackDestination(&output);
    output.addFeedbackSource(&second);
    FakeTargets targets;
    targets.names = {{7, "Seven"}, {11, "Eleven"}};
    // Listed but without a target behind it: 9 must get neither an entry nor an id.
    targets.missing = {9};
    targets.receiving = {{output.getUID(), 11}};
    prepare(selectionOf({&output}), 0, nullptr, &targets);

    const MenuModel* servers = selection.submenuOf(MenuId::sendToOSC);
    ASSERT_NE(servers, nullptr);
    EXPECT_EQ(labelsOf(*servers), (std::vector<std::string>{"Seven", "Eleven"}));
    // Ids are given out in the order of the entries shown, so 7 gets 21601 and 11 gets 21602,
    // whatever the numbers of the targets are.
    EXPECT_EQ(idsOf(*servers), (std::vector<int>{21601, 21602}));
    EXPECT_FALSE(checked(21601));
    EXPECT_TRUE(checked(21602));
    // Unlike the sync table, this one is keyed by the offset from the first id: 0 stands for 21601
    // and 1 for 21602.
    EXPECT_EQ(menus.getOSCTargetTable(), (std::map<int32_t, int32_t>{{0, 7}, {1, 11}}));

    const MenuModel* feedback = selection.submenuOf(MenuId::midiFeedback);
    ASSERT_NE(feedback, nullptr);
    // Collected by label, so the check does not depend on the order of the devices in the submenu.
    std::map<std::string, bool> shown;
    for (const MenuModel::Entry& entry : feedback->getEntries())
        shown[entry.label] = entry.checked;
    EXPECT_EQ(shown, (std::map<std::string, bool>{{"In one", false}, {"In two", true}}));
    EXPECT_EQ(menus.getFeedbackInputTable().size(), 2u);
    // An input device offers no feedback submenu.
    prepare(selectionOf({&first}));
    EXPECT_FALSE(present(MenuId::midiFeedback));
}

TEST_F(ContextMenuModel, EntriesPastARangeAreLoggedAndLeftOut)
{
    BoxModule& a = box("A");
    LogCapture log;
    // Workers: 35050-35060.
    prepare(selectionOf({&a}), 13);
    // 35050 to 35060 are 11 ids, so of 13 workers two are left out, each with its own message.
    EXPECT_EQ(selection.submenuOf(MenuId::mpAssign)->size(), 11u);
    EXPECT_EQ(log.count("Too many MP Assigns, contextual menu will not work"), 2u);

    // OSC targets: 21601-21700.
    FakeTargets targets;
    for (int32_t id = 0; id < 102; ++id)
        targets.names[id] = "T" + std::to_string(id);
    // No workers this time, so the count of worker messages stays as it was while the same log
    // goes on.
    prepare(selectionOf({&a}), 0, nullptr, &targets);
    const MenuModel* servers = selection.submenuOf(MenuId::sendToOSC);
    ASSERT_NE(servers, nullptr);
    EXPECT_EQ(servers->size(), 100u);
    // Of 102 targets the first 100 fit, from 21601 to 21700; the remaining two are logged.
    EXPECT_EQ(idsOf(*servers).back(), 21700);
    EXPECT_EQ(log.count("Too many OSC servers, contextual menu will not work"), 2u);

    // MIDI feedback inputs: 21501-21600; the 101st would run "Send to OSC Servers".
    auto& output = shownModule<TestDevice>("Out device", 100, false);
    // Owns the inputs, since they are initialized but not added to the root. They have to stay
    // alive while the menu is prepared.
    std::vector<std::unique_ptr<TestDevice>> inputs;
    for (int n = 0; n < 101; ++n)
    {
        inputs.push_back(std::make_unique<TestDevice>(1000 + 10 * n, true));
        inputs.back()->setName("In " + std::to_string(n));
        ASSERT_TRUE(inputs.back()->init(&instance, root->getDSPInfo()));
    }
    prepare(selectionOf({&output}));
    const MenuModel* feedback = selection.submenuOf(MenuId::midiFeedback);
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(feedback->size(), 100u);
    EXPECT_EQ(idsOf(*feedback).back(), 21600);
    // 101 inputs for 100 ids, so one message.
    EXPECT_EQ(log.count("Too many MIDI feedback inputs, contextual menu will not work"), 1u);

    // Sync sources: 21000-21500; the 502nd would run MIDI feedback.
    auto* follower = new Follower();
    ASSERT_TRUE(follower->init(&instance, root->getDSPInfo()));
    ASSERT_TRUE(root->addTrunel(follower));
    canvas::createTrunelBodies(scene.get(), follower, 100.0, 20.0, Vec3f(0.0f, 500.0f, 0.0f));
    SyncSourceManager sources;
    // These groups have the root as parent but are not added to it, so the test deletes them
    // itself at the end.
    std::vector<TrunelGroup*> groups;
    for (int n = 0; n < 502; ++n)
    {
        auto* source = new TrunelGroup(root);
        source->setName("S" + std::to_string(n));
        ASSERT_TRUE(source->init(&instance, root->getDSPInfo()));
        groups.push_back(source);
        sources.addSource(source);
    }
    // Groups other than the parent take ids without entries: the table
    // shows where the ids stop.
    prepare(selectionOf({follower}), 0, &sources);
    // 21000 to 21500 are 501 ids with both ends counted, so one of the 502 sources is left out.
    EXPECT_EQ(menus.getSyncSourceTable().size(), 501u);
    EXPECT_EQ(menus.getSyncSourceTable().rbegin()->first, 21500);
    EXPECT_EQ(log.count("Too many Sync sources, contextual menu will not work!"), 1u);
    for (TrunelGroup* source : groups)
    {
        // Taken out of the manager before it is deleted, so that the manager does not keep a
        // pointer to a dead group.
        sources.removeSource(source);
        delete source;
    }
}

} // namespace

} // namespace zentor::test
