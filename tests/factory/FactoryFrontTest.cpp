// The factory front over injected sub-factories: a built-in factory over a
// few test rows, listed fakes in the places of the VST 2, VST 3 and group
// factories, the device factories over table directories and the plug-in
// factory over an empty program folder.

#include "FactoryFakes.h"

#include "factory/AudioDeviceFactory.h"
#include "factory/Factory.h"
#include "factory/FactoryEnvironment.h"
#include "factory/MIDIDeviceFactory.h"
#include "factory/PluginFactory.h"
#include "factory/ReWireDeviceFactory.h"
#include "factory/SlaveDeviceFactory.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/module/UnknownTrunel.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace zentor
{
namespace
{

using test::describe;
using test::FakeModule;
using test::Journal;
using test::JournalListener;
using test::ListedFactory;

// The defaulted int gives this class two ways to be built, with no argument and with an int.
// makeBuiltinFactory binds both argument lists under one class name, so the default has to stay as
// long as the empty list is bound.
class BuiltinDelayLine : public FakeModule
{
public:
    explicit BuiltinDelayLine(int = 0) : FakeModule("com.zentor.DelayLine", "Delay Line") {}
};

// Cannot run offline.
class BuiltinGate : public FakeModule
{
public:
    BuiltinGate() : FakeModule("com.zentor.Gate", "Gate", false) {}
};

// The type id is put together from the arguments: inputs 8 and channels 1 give
// "com.zentor.MonoMixer8", the identifier of the mixer row. Any channel count other than 1 reads
// "Stereo". A row added for this class needs an identifier that matches what its arguments yield
// here, or a module's type id will differ from the identifier it was asked for by.
class BuiltinMixer : public FakeModule
{
public:
    BuiltinMixer(unsigned short inputs, unsigned short channels)
        : FakeModule("com.zentor." + std::string(channels == 1 ? "Mono" : "Stereo") + "Mixer" +
                         std::to_string(inputs),
                     "Mixer")
    {
    }
};

// clang-format off
constexpr BuiltinModuleRow builtinRows[] = {
    {"Building Blocks\t", "com.zentor.DelayLine", "Delay Line", "DelayLine", arguments()},
    {"Building Blocks\t", "com.zentor.Gate", "Gate", "Gate", arguments()},
    {"Mixing\t", "com.zentor.MonoMixer8", "Mono Mixer 08", "MixerStereoOut",
     arguments(unsignedShortArgument(8), unsignedShortArgument(1))},
};
// clang-format on

// The sub-factories of other subsystems are listed fakes the test reaches
// through raw pointers; the front owns the VST ones, this environment the
// group factory.
class TestEnvironment : public FactoryEnvironment
{
public:
    // The raw pointers are taken from the owning pointers while these still hold the fakes, so the
    // owning members have to be declared before vst, vst3 and group. In the initializers the name
    // journal means the parameter, which is why the member of that name may come last.
    explicit TestEnvironment(Journal* journal)
        : vstToMake(std::make_unique<ListedFactory>("vst", journal)),
          vst3ToMake(std::make_unique<ListedFactory>("vst3", journal)),
          groupToMake(std::make_unique<ListedFactory>("group", journal)), vst(vstToMake.get()),
          vst3(vst3ToMake.get()), group(groupToMake.get()), journal(journal)
    {
    }

    bool isReWireMode() override { return slaveMode; }
    // With no offline instance set the answer is false even for a null context, because the
    // pointer is tested before it is compared.
    bool isOfflineInstance(TrunelContext* context) override
    {
        return offlineInstance && context == offlineInstance;
    }
    // Rows and binder meet in the class name: the fourth column of a row, such as
    // "MixerStereoOut", is the name a class is bound under here. The argument types must fit too,
    // so the row with two unsigned short arguments goes with the binding for two unsigned shorts.
    std::unique_ptr<BasicTrunelsFactory> makeBuiltinFactory() override
    {
        BuiltinModuleBinder binder;
        binder.bind<BuiltinDelayLine, BuiltinModuleBinder::Arguments<>, BuiltinModuleBinder::Arguments<int>>(
            "DelayLine");
        binder.bind<BuiltinGate>("Gate");
        binder.bind<BuiltinMixer, BuiltinModuleBinder::Arguments<unsigned short, unsigned short>>(
            "MixerStereoOut");
        // The row view gets a pointer and a length into the table, which has static storage and so
        // outlives every factory built over it. The binder is a local and is moved in.
        return std::make_unique<BasicTrunelsFactory>(BuiltinModuleRows(builtinRows, std::size(builtinRows)),
                                                     std::move(binder));
    }
    // Ownership leaves with the first call, and a second call returns null. The raw pointer vst
    // still reaches the fake afterwards, but only until the front that took it is deleted.
    std::unique_ptr<TrunelFactory> makeVSTFactory() override { return std::move(vstToMake); }
    // The map is read anew on each call, so a test changes the aliases by assigning vstAliases
    // before the operation that should pick them up. The factory passed in is recorded as the
    // owner of each alias.
    void addVSTTypeAliases(TrunelFactory& factory, std::map<std::string, TypeAlias>& table) override
    {
        for (const auto& alias : vstAliases)
            table[alias.first] = TypeAlias{alias.second, &factory};
    }
    std::unique_ptr<TrunelFactory> makeVST3Factory() override { return std::move(vst3ToMake); }
    // Unlike the two VST factories, this one is lent: the environment keeps ownership until
    // destroyGroupFactory. After that call this returns null and the raw pointer group must no
    // longer be used.
    TrunelFactory* getGroupFactory() override { return groupToMake.get(); }
    // The journal line is written before the fake goes, so a test can check where the group
    // factory's end falls among the clears of the other factories.
    void destroyGroupFactory() override
    {
        journal->push_back("group destroyed");
        groupToMake.reset();
    }

    std::unique_ptr<ListedFactory> vstToMake;
    std::unique_ptr<ListedFactory> vst3ToMake;
    std::unique_ptr<ListedFactory> groupToMake;
    ListedFactory* vst;
    ListedFactory* vst3;
    ListedFactory* group;
    // Replaced VST identifier to replacing one.
    std::map<std::string, std::string> vstAliases;
    bool slaveMode = false;
    TrunelContext* offlineInstance = nullptr;

private:
    Journal* journal;
};

// Members are destroyed in reverse order of declaration, and several hold pointers to earlier
// ones: environment and palette write to journal. Keep journal ahead of both, and front last,
// since it uses nearly everything above it.
class FactoryFrontTest : public ::testing::Test
{
protected:
    FactoryFrontTest() : environment(&journal)
    {
        // The first module of the process logs the settings it loads.
        FakeModule first("first", "first");
        // The setting points to a fresh temporary folder with nothing in it, so the plug-in
        // factory adds no entries and the expected totals do not depend on the machine.
        Prefs::writeString(SettingsKeys::Application_baseDir_x64, programFolder.path());

        using test::audioDevice;
        devices.audio = {audioDevice(2, "Card(duplex)", "ALSA", 2, 2),
                         audioDevice(1, "Out(out)", "ALSA", 0, 2)};
        devices.addMIDIPort(0, 0, "Keys");
        setDeviceDirectory(&devices);
        setReWireDirectory(nullptr);
        setDeviceModuleMaker(&deviceModules);

        // Shared is listed by both fakes under different menu paths: two descriptions but one
        // identifier, which the tests use to see which factory wins. Null is listed by the VST 3
        // fake and also put in its nullFor set, so a request for it is accepted and yields no
        // module.
        environment.vst->add("com.test.Shared", "VST\tShared");
        environment.vst->add("com.test.VstOnly", "VST\tVstOnly");
        environment.vst3->add("com.test.Shared", "VST3\tShared");
        environment.vst3->add("com.test.Null", "VST3\tNull");
        environment.vst3->nullFor.insert("com.test.Null");
        environment.group->add("com.zentor.groups.Mine", "Groups\tMine");
    }
    // The front goes first, while the environment and the device tables it works with are still in
    // place. The singleton is destroyed only if a test left one, for instance after a failed
    // assertion returned early. The global pointers are cleared last because they point into this
    // fixture, which is about to end.
    ~FactoryFrontTest() override
    {
        front.reset();
        if (Singleton<Factory>::exists())
            Singleton<Factory>::destroy();
        setFactoryEnvironment(nullptr);
        setDeviceDirectory(nullptr);
        setDeviceModuleMaker(nullptr);
    }

    // The journal is cleared after the palette is registered, so whatever construction wrote is
    // dropped and a test starts from an empty journal. Assigning to front constructs the new
    // factory before it deletes an old one, so a test that builds again has to reset front first.
    Factory& build()
    {
        front = std::make_unique<Factory>(environment);
        front->addFactoryListener(&palette);
        journal.clear();
        return *front;
    }

    // The front hands back a raw pointer that the caller owns, or null. An empty uniqueId states
    // no wish, and the module gets an id of its own.
    std::unique_ptr<Trunel> create(const std::string& identifier, const std::string& uniqueId = "")
    {
        return std::unique_ptr<Trunel>(front->createTrunel(&context, identifier, uniqueId));
    }

    // The identifier a placeholder keeps; empty for any other module.
    static std::string placeholderOf(const Trunel& module)
    {
        // The cast fails for all other classes, so comparing the result with an empty string is
        // also the check that a real module was made.
        auto* placeholder = dynamic_cast<const UnknownTrunel*>(&module);
        return placeholder ? placeholder->getOriginalTypeId() : std::string();
    }

    test::TempFolder programFolder;
    Journal journal;
    TestEnvironment environment;
    test::TableDeviceDirectory devices;
    test::RecordingDeviceModuleMaker deviceModules;
    JournalListener palette{"palette", &journal};
    test::RecordingContext context;
    std::unique_ptr<Factory> front;
};

// Each row sends one identifier through createTrunel and checks four things together: the module,
// its unique id, the notice to listeners and which fake was asked. Checking the fakes matters for
// com.test.Shared, where the module alone would not tell whether the VST or the VST 3 factory made
// it.
TEST_F(FactoryFrontTest, CreatesByTheFirstFactoryThatListsAnIdentifierAndMapsWhatNobodyLists)
{
    build();
    enum Made
    {
        Listed,      // by the factory that lists it
        Placeholder, // a placeholder keeping the identifier asked for
        Nothing,
    };
    struct Case
    {
        const char* identifier;
        const char* uniqueId;
        Made made;
        const char* typeId;    // of the module made
        bool requestedId;      // it carries the unique id asked for
        const char* notice;    // the identifier told to listeners, or null
        ListedFactory* madeBy; // the fake asked, or null
    };
    ListedFactory* vst = environment.vst;
    ListedFactory* vst3 = environment.vst3;
    // The notice column holds the identifier finally made, not the one requested: asking for
    // AudioOutput_5 announces AudioDuplex_0. Placeholders, the alias com.zentor.Mixer and the null
    // result announce nothing, so their notice is null.
    const Case cases[] = {
        {"com.zentor.DelayLine", "", Listed, "com.zentor.DelayLine", false, "com.zentor.DelayLine", nullptr},
        {"com.test.Shared", "UID_front_1", Listed, "com.test.Shared", true, "com.test.Shared", vst},
        {"com.test.Null", "UID_front_2", Nothing, "", false, nullptr, vst3},
        // An absent output maps to the first duplex device, keeping the id asked for.
        {"AudioOutput_5", "UID_front_3", Listed, "AudioDuplex_0", true, "AudioDuplex_0", nullptr},
        {"AudioDuplex_7", "UID_front_4", Placeholder, "com.zentor.UnknownTrunel", true, nullptr, nullptr},
        // Outside slave mode the slave duplex maps to the audio duplex with an id of its own.
        {"SlaveDuplex_0", "UID_front_5", Listed, "AudioDuplex_0", false, "AudioDuplex_0", nullptr},
        // A replaced type is made by its successor, silently.
        {"com.zentor.Mixer", "", Listed, "com.zentor.MonoMixer8", false, nullptr, nullptr},
        {"com.nobody.Knows", "UID_front_6", Placeholder, "com.zentor.UnknownTrunel", true, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        // Every round starts with empty records, because the checks below compare whole lists and
        // a leftover entry from the previous row would fail them.
        journal.clear();
        vst->created.clear();
        vst3->created.clear();
        devices.holders.clear(); // one audio device per instance
        // The context is declared before the module, so the module is destroyed first and does not
        // outlive the context it points to.
        test::RecordingContext caseContext;
        std::unique_ptr<Trunel> module(front->createTrunel(&caseContext, c.identifier, c.uniqueId));

        if (c.made == Nothing)
        {
            EXPECT_FALSE(module);
        }
        else
        {
            ASSERT_TRUE(module);
            EXPECT_EQ(module->getTypeId(), c.typeId);
            EXPECT_EQ(module->getContext(), &caseContext);
            EXPECT_EQ(placeholderOf(*module), c.made == Placeholder ? c.identifier : "");
            // For a row with an empty id the inequality shows that an id was generated. For
            // SlaveDuplex_0 it shows that UID_front_5 was not passed on to the substitute.
            if (c.requestedId)
                EXPECT_EQ(module->getUID(), c.uniqueId);
            else
                EXPECT_NE(module->getUID(), c.uniqueId);
            // A reverse search from position 0 can match only at the very start, so a result of 0
            // means the id begins with "UID_".
            EXPECT_EQ(module->getUID().rfind("UID_", 0), 0u);
        }
        EXPECT_EQ(journal, c.notice ? Journal{std::string("palette created ") + c.notice} : Journal{});
        for (ListedFactory* fake : {vst, vst3})
        {
            // The fake named in the row must have been asked exactly once with the identifier as
            // requested, and the other one not at all. A row without a fake expects both lists to
            // stay empty.
            const std::vector<std::string> expected =
                fake == c.madeBy ? std::vector<std::string>{c.identifier} : std::vector<std::string>{};
            EXPECT_EQ(fake->created, expected) << fake->name;
        }
    }
}

// The holder keeps UID_taken in use for the whole test, while each of the four ways to make a
// module asks for it again: a listed type, an unlisted one, an explicit placeholder and a device
// by name.
TEST_F(FactoryFrontTest, ARequestedUniqueIdThatIsTakenIsReplacedByAFreshOne)
{
    build();
    std::unique_ptr<Trunel> holder = create("com.zentor.DelayLine", "UID_taken");
    ASSERT_EQ(holder->getUID(), "UID_taken");

    // The modules are kept alive together, so the lookups below find each of them under its new id
    // and the new ids have to differ from one another.
    std::vector<std::unique_ptr<Trunel>> made;
    made.emplace_back(front->createTrunel(&context, "com.zentor.DelayLine", "UID_taken"));
    made.emplace_back(front->createTrunel(&context, "com.nobody.Knows", "UID_taken"));
    made.emplace_back(front->createUnknownTrunel(&context, "com.nobody.Knows", "UID_taken"));
    made.emplace_back(front->createDeviceTrunel(&context, "Card(duplex)", "AudioDuplex_0", "UID_taken"));
    for (const std::unique_ptr<Trunel>& module : made)
    {
        ASSERT_TRUE(module);
        SCOPED_TRACE(module->getTypeId());
        EXPECT_NE(module->getUID(), "UID_taken");
        EXPECT_EQ(module->getUID().rfind("UID_", 0), 0u);
        EXPECT_EQ(Trunel::findTrunelById(module->getUID()), module.get());
    }
    EXPECT_EQ(Trunel::findTrunelById("UID_taken"), holder.get());

    // A placeholder made on request tells nobody.
    journal.clear();
    // The identifier belongs to a type that is listed and could be made. A placeholder comes back
    // all the same, because this call does not consult the listing.
    std::unique_ptr<Trunel> unknown(
        front->createUnknownTrunel(&context, "com.zentor.DelayLine", "UID_free_1"));
    EXPECT_EQ(placeholderOf(*unknown), "com.zentor.DelayLine");
    EXPECT_EQ(unknown->getUID(), "UID_free_1");
    EXPECT_EQ(unknown->getContext(), &context);
    EXPECT_TRUE(journal.empty());
}

TEST_F(FactoryFrontTest, WhileTheInstanceIsOfflineAModuleThatCannotRunOfflineIsRefused)
{
    environment.vst3->throwMessage.clear();
    build();
    test::RecordingContext instance;
    environment.offlineInstance = &instance;

    // The count is taken before the attempt, so finding it unchanged afterwards means that the
    // refused module left no live object behind. The lookup by id below checks the same for the
    // registration.
    const int alive = FakeModule::alive;
    try
    {
        // If creation succeeds, FAIL leaves the test function at once, and the unique pointer
        // still frees the module on the way out.
        std::unique_ptr<Trunel> gate(front->createTrunel(&instance, "com.zentor.Gate", "UID_offline_1"));
        FAIL() << "an online-only module was made offline";
    }
    catch (const InstantiationException& refused)
    {
        EXPECT_STREQ(refused.what(), "This trunel cannot be used in offline mode");
    }
    EXPECT_EQ(FakeModule::alive, alive) << "the refused module is destroyed";
    EXPECT_EQ(Trunel::findTrunelById("UID_offline_1"), nullptr);
    EXPECT_TRUE(journal.empty()) << "nobody is told";

    // Modules that run offline, and placeholders, are not refused.
    std::unique_ptr<Trunel> delay(front->createTrunel(&instance, "com.zentor.DelayLine", ""));
    EXPECT_TRUE(delay);
    std::unique_ptr<Trunel> unknown(front->createTrunel(&instance, "com.nobody.Knows", ""));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(placeholderOf(*unknown), "com.nobody.Knows");
    // A context that is not the offline instance is not asked.
    std::unique_ptr<Trunel> gate = create("com.zentor.Gate");
    EXPECT_TRUE(gate);

    // A sub-factory's refusal reaches the caller unchanged, and nobody is told.
    journal.clear();
    // A non-empty message makes the fake throw when it is asked to create. com.test.Shared goes to
    // the VST fake first, so the exception comes from there, and the VST 3 fake that also lists
    // the type does not step in.
    environment.vst->throwMessage = "Plug-in refused";
    EXPECT_THROW(create("com.test.Shared"), InstantiationException);
    EXPECT_TRUE(journal.empty());
}

// Each mode is built over an environment of its own, and the fixture's front stays empty
// throughout. The log, the factory order, the descriptions and the order of deletion are then
// checked on that one front.
TEST_F(FactoryFrontTest, ConstructionLogsItsStepsAndOrdersTheSubFactoriesByMode)
{
    struct Case
    {
        bool slaveMode;
        std::vector<const std::type_info*> order;
        int contentsSize;
    };
    // Slave mode leaves out the audio and ReWire device factories and puts the slave device
    // factory after the MIDI one. That gives 3 built-in, 3 plug-in, 1 MIDI, 1 slave and 1 group
    // entry, 9 in all.
    const Case cases[] = {
        {false,
         {&typeid(BasicTrunelsFactory), &typeid(ListedFactory), &typeid(ListedFactory),
          &typeid(AudioDeviceFactory), &typeid(MIDIDeviceFactory), &typeid(ReWireDeviceFactory),
          &typeid(ListedFactory), &typeid(PluginFactory)},
         // 3 built-in, VstOnly, Shared, Null, 2 audio, 1 MIDI, 1 group
         10},
        {true,
         {&typeid(BasicTrunelsFactory), &typeid(ListedFactory), &typeid(ListedFactory),
          &typeid(MIDIDeviceFactory), &typeid(SlaveDeviceFactory), &typeid(ListedFactory),
          &typeid(PluginFactory)},
         // the slave duplex in place of the two audio devices
         9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slaveMode ? "slave mode" : "normal mode");
        // The fakes of an environment can be handed out only once, so a second front needs a new
        // environment. The lists are copied from the fixture's fakes to give both modes the same
        // entries.
        TestEnvironment modeEnvironment(&journal);
        modeEnvironment.slaveMode = c.slaveMode;
        modeEnvironment.vst->list = environment.vst->list;
        modeEnvironment.vst3->list = environment.vst3->list;
        modeEnvironment.group->list = environment.group->list;
        devices.slaves = c.slaveMode ? std::vector<SlaveDeviceEntry>{test::slaveDuplex()}
                                     : std::vector<SlaveDeviceEntry>{};

        // Capturing starts just before construction, so the expected list begins with the front's
        // own first line.
        test::LogCapture log;
        auto made = std::make_unique<Factory>(modeEnvironment);
        // The same lines are expected in both modes, so they name the steps passed and not the
        // factories made: the slave step is logged in normal mode, and the audio step in slave
        // mode, although neither adds a factory there.
        const std::vector<std::string> expectedLog = {
            "Factory init",
            "TrunelFactory size: 3",
            "Factory init VSTFactory",
            "Factory init VST3Factory",
            "Factory init AudioDeviceFactory",
            "Factory init MIDIDeviceFactory",
            "Factory init RewireDeviceFactory",
            "Factory init SlaveDeviceFactory",
            "Factory init GroupFactory1",
            "Factory init GroupFactory2",
            "Factory init PluginFactory",
            "contents size: " + std::to_string(c.contentsSize),
            "Factory init out",
        };
        EXPECT_EQ(log.messages(), expectedLog);
        for (const std::string& line : log.lines())
            EXPECT_EQ(line.rfind("I:0x", 0), 0u) << line;

        const std::vector<TrunelFactory*>& factories = made->getFactories();
        ASSERT_EQ(factories.size(), c.order.size());
        for (std::size_t i = 0; i < factories.size(); ++i)
            EXPECT_EQ(typeid(*factories[i]), *c.order[i]) << i;
        // The three fakes share one class, so the type check above cannot tell them apart.
        // Comparing addresses settles which is which, and counting from the end finds the group
        // factory in either mode.
        EXPECT_EQ(factories[1], modeEnvironment.vst);
        EXPECT_EQ(factories[2], modeEnvironment.vst3);
        EXPECT_EQ(factories[factories.size() - 2], modeEnvironment.group);

        // Every description listed, in description order.
        std::vector<TrunelDescription> list;
        made->getDescriptions(list);
        // The contents count identifiers, while this list holds descriptions. com.test.Shared is
        // one identifier with two descriptions, so 10 contents give 11 descriptions, and 9 give
        // 10.
        EXPECT_EQ(list.size(), static_cast<std::size_t>(c.contentsSize) + 1) << "Shared twice";
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));

        // Deletion: in creation order, the group and MIDI factories through
        // their singletons, the others cleared first.
        journal.clear();
        made.reset();
        EXPECT_EQ(journal, (Journal{"vst clear", "vst3 clear", "group destroyed"}));
        EXPECT_FALSE(Singleton<MIDIDeviceFactory>::exists());
    }
}

// One front is taken through a rescan, a refresh, a reload and a rescan of the groups. Each part
// starts from the lists the previous one left, so the parts cannot be reordered or dropped on
// their own.
TEST_F(FactoryFrontTest, RescansRefreshesAndReloadsTellTheDifferencesInOrder)
{
    environment.vstAliases = {{"old.VstOnly", "com.test.VstOnly"}};
    build();
    JournalListener catalog("catalog", &journal);
    front->addFactoryListener(&catalog);
    ListedFactory& vst = *environment.vst;
    ListedFactory& vst3 = *environment.vst3;
    ListedFactory& group = *environment.group;

    // The VST factory loses VstOnly, gains Fresh and renames Shared (same key:
    // no notice); the VST 3 factory enters Shared anew under another path.
    vst.willList({{"com.test.Shared", "Shared renamed", "VST\tShared", "", 0},
                  {"com.test.Fresh", "Fresh", "VST\tFresh", "", 0}});
    // The new list takes effect when the fake rescans, refreshes or reloads. Until then the old
    // one is reported, which is why "list" appears both before and after each operation in the
    // journal.
    vst3.willList({{"com.test.Null", "com.test.Null", "VST3\tNull", "", 0},
                   {"com.test.Shared", "Shared", "VST3\tLater\tShared", "", 0}});
    environment.vstAliases = {{"old.Fresh", "com.test.Fresh"}};
    // The front compares the lists from before and after, one factory at a time, by identifier and
    // menu path. For the VST factory {Shared, VstOnly} becomes {Shared, Fresh}: VstOnly is
    // removed, then Fresh added, and the new display name of Shared goes unnoticed. For VST 3 a
    // changed path alone counts as one removal and one addition. Each notice reaches the listeners
    // in the order they registered.
    front->rescanPlugins();
    EXPECT_EQ(journal, (Journal{
                           "vst list",
                           "vst rescan",
                           "vst list",
                           "palette removed com.test.VstOnly@VST\tVstOnly",
                           "catalog removed com.test.VstOnly@VST\tVstOnly",
                           "palette added com.test.Fresh@VST\tFresh",
                           "catalog added com.test.Fresh@VST\tFresh",
                           "vst3 list",
                           "vst3 rescan",
                           "vst3 list",
                           "palette removed com.test.Shared@VST3\tShared",
                           "catalog removed com.test.Shared@VST3\tShared",
                           "palette added com.test.Shared@VST3\tLater\tShared",
                           "catalog added com.test.Shared@VST3\tLater\tShared",
                       }));
    // The VST aliases were renewed; the built-in one stays.
    const std::map<std::string, TypeAlias>& aliases = front->getTypeAliases();
    EXPECT_EQ(aliases.count("old.VstOnly"), 0u);
    ASSERT_EQ(aliases.count("old.Fresh"), 1u);
    EXPECT_EQ(aliases.at("old.Fresh").owner, &vst);
    EXPECT_EQ(aliases.count("com.zentor.Mixer"), 1u);
    // Entered anew by the later factory, it is made by that one now.
    vst.created.clear();
    EXPECT_TRUE(create("com.test.Shared"));
    EXPECT_TRUE(vst.created.empty());
    EXPECT_EQ(vst3.created, (std::vector<std::string>{"com.test.Shared"}));
    // The old name is not listed by any factory. It resolves through the renewed alias to
    // com.test.Fresh, and the module carries that type id and not the name asked for.
    std::unique_ptr<Trunel> fresh = create("old.Fresh");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->getTypeId(), "com.test.Fresh");

    // Refresh: group, VST 2, VST 3 and plug-in factories in creation order;
    // the aliases stay as they are.
    front->removeFactoryListener(&catalog);
    // Only the group fake gets a new list here. The VST and VST 3 fakes are refreshed with
    // unchanged lists, so their lines appear without notices between them.
    journal.clear();
    group.willList({{"com.zentor.groups.Other", "Other", "Groups\tOther", "", 1}});
    environment.vstAliases.clear();
    front->updatePluginsAndGroups();
    EXPECT_EQ(journal, (Journal{
                           "vst list",
                           "vst refresh",
                           "vst list",
                           "vst3 list",
                           "vst3 refresh",
                           "vst3 list",
                           "group list",
                           "group refresh",
                           "group list",
                           "palette removed com.zentor.groups.Mine@Groups\tMine",
                           "palette added com.zentor.groups.Other@Groups\tOther",
                       }));
    // The environment offers no aliases any more, yet the entry is still there: a refresh does not
    // read them again, whereas a rescan does.
    EXPECT_EQ(front->getTypeAliases().count("old.Fresh"), 1u);

    // Reload: all of the VST factory's list out in one notice, all back in another.
    journal.clear();
    // A reload is not a comparison. Fresh is in the old and the new list and is still reported as
    // removed and then as added, and the removal is told before the fake reloads.
    vst.willList({{"com.test.Fresh", "Fresh", "VST\tFresh", "", 0}});
    front->reloadVSTPlugins();
    EXPECT_EQ(journal, (Journal{
                           "vst list",
                           "palette removed com.test.Shared@VST\tShared,com.test.Fresh@VST\tFresh",
                           "vst reload",
                           "vst list",
                           "palette added com.test.Fresh@VST\tFresh",
                       }));
    TrunelDescription description;
    EXPECT_FALSE(front->getDescription("com.test.VstOnly", description));
    // The VST factory no longer lists Shared, so the description that remains is the VST 3 one.
    // Without that second factory the identifier would be gone, like VstOnly above.
    ASSERT_TRUE(front->getDescription("com.test.Shared", description));
    EXPECT_EQ(description.menuPath, "VST3\tLater\tShared");

    // Groups alone.
    journal.clear();
    group.willList({});
    front->rescanGroups();
    EXPECT_EQ(journal, (Journal{"group list", "group rescan", "group list",
                                "palette removed com.zentor.groups.Other@Groups\tOther"}));
}

TEST_F(FactoryFrontTest, ListenersAreKeptOnceAndRemovalsOfUnknownEntriesAreStillTold)
{
    build();
    JournalListener catalog("catalog", &journal);
    // Adding palette and catalog again changes neither their number nor their order: below, each
    // is told once, palette first. Removing a listener that was not registered does nothing.
    front->addFactoryListener(&catalog);
    front->addFactoryListener(&palette);
    front->addFactoryListener(&catalog);
    JournalListener stranger("stranger", &journal);
    front->removeFactoryListener(&stranger);
    EXPECT_TRUE(journal.empty()) << "registering tells nobody";

    const TrunelDescription unknown("com.nobody.Knows", "Knows", "Nowhere\tKnows", "", 0);
    front->removeTrunelEntry(unknown);
    EXPECT_EQ(journal, (Journal{"palette removed com.nobody.Knows@Nowhere\tKnows",
                                "catalog removed com.nobody.Knows@Nowhere\tKnows"}));

    // A listener that leaves while it is told is not told again.
    class Leaving : public JournalListener
    {
    public:
        Leaving(Factory& front, Journal* journal) : JournalListener("leaving", journal), front(front) {}
        // It records the notice first and then unregisters while the front is still going through
        // its listeners. The front has to cope with its list changing during that walk.
        void trunelCreated(const std::string& identifier) override
        {
            JournalListener::trunelCreated(identifier);
            front.removeFactoryListener(this);
        }
        Factory& front;
    };
    front->removeFactoryListener(&catalog);
    Leaving leaving(*front, &journal);
    front->addFactoryListener(&leaving);
    journal.clear();
    // The returned module is not kept and is destroyed at the end of the statement. Both creations
    // notify, so the missing second "leaving" line is due to the removal alone.
    create("com.zentor.DelayLine");
    create("com.zentor.DelayLine");
    EXPECT_EQ(journal,
              (Journal{"palette created com.zentor.DelayLine", "leaving created com.zentor.DelayLine",
                       "palette created com.zentor.DelayLine"}));
}

TEST_F(FactoryFrontTest, AMappingOfAbsentDevicesInSlaveModeEndsInAPlaceholder)
{
    // The mode has to be set before build, because the front chooses its device factories while it
    // is constructed.
    environment.slaveMode = true;
    struct Case
    {
        const char* identifier;
        bool slaveDeviceListed;
        const char* typeId; // made; null: a placeholder of the identifier
        bool requestedId;
    };
    // AudioDuplex_0 is absent here even though the card is still in the device table, since slave
    // mode has no audio device factory. The last row asks for a slave duplex that does not exist
    // and gets the one that does, with an id of its own and not the requested one.
    const Case cases[] = {
        // Without a slave duplex device every mapping would lead back to itself.
        {"AudioOutput_3", false, nullptr, true},
        {"AudioDuplex_2", false, nullptr, true},
        {"SlaveDuplex_1", false, nullptr, true},
        {"AudioDuplex_0", false, nullptr, true},
        // With one, every absent device ends at it.
        {"AudioOutput_3", true, "SlaveDuplex_0", true},
        {"AudioDuplex_2", true, "SlaveDuplex_0", true},
        {"SlaveDuplex_1", true, "SlaveDuplex_0", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.identifier) + (c.slaveDeviceListed ? " with" : " without") +
                     " slave device");
        devices.slaves = c.slaveDeviceListed ? std::vector<SlaveDeviceEntry>{test::slaveDuplex()}
                                             : std::vector<SlaveDeviceEntry>{};
        devices.holders.clear();
        // The old front must be gone before the next is constructed. The environment has by then
        // given away its VST fakes and dropped its group factory, so later rounds run without
        // them, and the raw pointers vst, vst3 and group must not be used in this loop.
        front.reset();
        build();
        std::unique_ptr<Trunel> module = create(c.identifier, "UID_slave_1");
        ASSERT_TRUE(module);
        if (c.typeId)
            EXPECT_EQ(module->getTypeId(), c.typeId);
        else
            EXPECT_EQ(placeholderOf(*module), c.identifier);
        // Comparing the two truth values covers both directions: the id must be kept where the row
        // says so and must differ where it does not. The module ends with each round, which frees
        // UID_slave_1 for the next.
        EXPECT_EQ(module->getUID() == "UID_slave_1", c.requestedId);
    }
}

TEST_F(FactoryFrontTest, RemovingOneFactorysEntryLeavesATypeAnotherFactoryListsCreatable)
{
    // Same has an identical identifier and path in both fakes, so the two factories stand behind
    // one key. Shared has two paths and therefore two keys. The test needs both situations, and
    // the additions have to come before build.
    environment.vst->add("com.test.Same", "Both\tSame");
    environment.vst3->add("com.test.Same", "Both\tSame");
    build();

    // The earlier factory drops a type the later one lists under another path.
    environment.vst->willList({{"com.test.VstOnly", "com.test.VstOnly", "VST\tVstOnly", "", 0},
                               {"com.test.Same", "com.test.Same", "Both\tSame", "", 0}});
    front->rescanPlugins();
    // Index 3 follows the "list", "rescan" and "list" lines of the VST fake, which makes it the
    // first notice of the rescan.
    EXPECT_EQ(journal.at(3), "palette removed com.test.Shared@VST\tShared");
    std::unique_ptr<Trunel> shared = create("com.test.Shared");
    ASSERT_TRUE(shared);
    EXPECT_EQ(placeholderOf(*shared), "");
    EXPECT_EQ(environment.vst3->created, (std::vector<std::string>{"com.test.Shared"}));

    // The later factory drops a key the earlier one entered for both: the
    // entry stays, silently.
    journal.clear();
    environment.vst3->willList({{"com.test.Shared", "com.test.Shared", "VST3\tShared", "", 0},
                                {"com.test.Null", "com.test.Null", "VST3\tNull", "", 0}});
    // The VST 3 list has lost Same, but the VST factory still lists that key. Reporting a removal
    // would tell listeners that a type is gone which can still be made.
    front->updatePluginsAndGroups();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& line)
                            { return line.find("removed") != std::string::npos; }),
              0);
    environment.vst->created.clear();
    std::unique_ptr<Trunel> same = create("com.test.Same");
    ASSERT_TRUE(same);
    EXPECT_EQ(environment.vst->created, (std::vector<std::string>{"com.test.Same"}));

    // A device that goes is removed with its own description only.
    const TrunelDescription keys("MidiInput_0", "Keys", "MIDI Devices\tInput\tKeys", "Keys(in)", 0);
    // The description matches the MIDI input exactly, but the factory named as its owner is the
    // VST one. The entry belongs to the MIDI factory, so it must survive.
    front->removeTrunelEntry(keys, environment.vst);
    TrunelDescription description;
    EXPECT_TRUE(front->getDescription("MidiInput_0", description)) << "listed by another factory";
}

// A built-in identifier is claimed in three ways: by the group's list at construction, by direct
// calls to addTrunelEntry and by a rescan. In each case creation has to stay with the built-in
// factory.
TEST_F(FactoryFrontTest, AGroupFileCannotTakeOverABuiltinIdentifier)
{
    environment.group->add("com.zentor.Gate", "Groups\tGate");
    build();
    ListedFactory& group = *environment.group;
    // builtinKey repeats both the identifier and the menu path of the built-in row, while ownPath
    // shares only the identifier. The two go through different cases, a key already present and a
    // new key for a known type.
    const TrunelDescription builtinKey("com.zentor.DelayLine", "Delay Line", "Building Blocks\tDelay Line",
                                       "", 0);
    const TrunelDescription ownPath("com.zentor.DelayLine", "My Delay", "Groups\tMy Delay", "", 1);

    test::LogCapture log;
    front->addTrunelEntry(&group, ownPath);
    front->addTrunelEntry(&group, builtinKey);
    // Listeners are told of both additions although neither changes who makes the type. The log
    // line, expected once per call, is what records that the built-in one was kept.
    EXPECT_EQ(journal, (Journal{"palette added com.zentor.DelayLine@Groups\tMy Delay",
                                "palette added com.zentor.DelayLine@Building Blocks\tDelay Line"}));
    EXPECT_EQ(log.count("Factory: com.zentor.DelayLine is a built-in type and stays built in"), 2u);

    // The same through a rescan of the groups.
    group.willList({{"com.zentor.groups.Mine", "Mine", "Groups\tMine", "", 1},
                    {"com.zentor.Gate", "Gate", "Groups\tGate", "", 1},
                    {"com.zentor.Mixer", "Mixer", "Groups\tMixer", "", 1},
                    {"com.zentor.MonoMixer8", "Mine 8", "Groups\tMine 8", "", 1}});
    front->rescanGroups();

    struct Case
    {
        const char* identifier;
        const char* typeId;
    };
    const Case cases[] = {
        {"com.zentor.DelayLine", "com.zentor.DelayLine"},
        {"com.zentor.Gate", "com.zentor.Gate"},
        {"com.zentor.MonoMixer8", "com.zentor.MonoMixer8"},
        // A group may take an identifier that only an alias stood for.
        {"com.zentor.Mixer", "com.zentor.Mixer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        group.created.clear();
        std::unique_ptr<Trunel> module = create(c.identifier);
        ASSERT_TRUE(module);
        // For com.zentor.Mixer this shows that the alias no longer applies: while no factory lists
        // that name, it yields com.zentor.MonoMixer8. Now the group lists it, and the type asked
        // for is the type made.
        EXPECT_EQ(module->getTypeId(), c.typeId);
        const bool byGroup = std::string(c.identifier) == "com.zentor.Mixer";
        EXPECT_EQ(group.created.size(), byGroup ? 1u : 0u);
    }

    // The group's descriptions are listed beside the built-in ones, and
    // removing them leaves the built-in types as they were.
    std::vector<TrunelDescription> list;
    // The two descriptions of the delay line are the built-in one and the one under "Groups".
    // builtinKey has the same identifier and path as the built-in one and so adds no third.
    front->getDescriptions(list);
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                            [](const TrunelDescription& d)
                            { return d.identifier == "com.zentor.DelayLine"; }),
              2);
    // Removal is tried with the group as owner and with no owner given, for both paths. None of
    // these calls may take away the built-in entry, whose own menu path is what getDescription has
    // to return afterwards.
    front->removeTrunelEntry(ownPath, &group);
    front->removeTrunelEntry(builtinKey, &group);
    front->removeTrunelEntry(builtinKey);
    front->removeTrunelEntry({"com.zentor.Gate", "Gate", "Groups\tGate", "", 1});
    TrunelDescription description;
    ASSERT_TRUE(front->getDescription("com.zentor.DelayLine", description));
    EXPECT_EQ(description.menuPath, "Building Blocks\tDelay Line");
    ASSERT_TRUE(front->getDescription("com.zentor.Gate", description));
    EXPECT_EQ(description.menuPath, "Building Blocks\tGate");
    EXPECT_EQ(create("com.zentor.DelayLine")->getTypeId(), "com.zentor.DelayLine");
}

// The name decides, not the recorded identifier: "Card(duplex)" recorded as AudioDuplex_3 yields
// AudioDuplex_0. In the other direction, "Nobody" yields nothing although its AudioDuplex_0 is
// present. Unlike createTrunel, this call does not fall back to a placeholder but returns null.
TEST_F(FactoryFrontTest, ADeviceRecordedByNameIsFoundByDisplayNameThenAlternateName)
{
    build();
    struct Case
    {
        const char* deviceName;
        const char* identifier;
        const char* typeId; // null: none
    };
    const Case cases[] = {
        {"Card(duplex)", "AudioDuplex_3", "AudioDuplex_0"},
        {"Keys(in)", "MidiInput_4", "MidiInput_0"},
        {"Keys", "MidiInput_4", "MidiInput_0"},
        // A display name whose factory makes no device modules.
        {"Delay Line", "AudioDuplex_0", nullptr},
        {"Nobody", "AudioDuplex_0", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.deviceName);
        journal.clear();
        // Without this the card would still count as held by an earlier round, and the next module
        // on it could not be made.
        devices.holders.clear();
        test::RecordingContext caseContext;
        std::unique_ptr<Trunel> module(
            front->createDeviceTrunel(&caseContext, c.deviceName, c.identifier, "UID_device_1"));
        if (!c.typeId)
        {
            EXPECT_FALSE(module);
            EXPECT_TRUE(journal.empty());
            continue;
        }
        ASSERT_TRUE(module);
        EXPECT_EQ(module->getTypeId(), c.typeId);
        EXPECT_EQ(module->getUID(), "UID_device_1");
        EXPECT_EQ(journal, (Journal{std::string("palette created ") + c.typeId}));
    }
}

TEST_F(FactoryFrontTest, TheMIDIFactoryQueuesPortChangesUntilTheFrontExistsThenTellsIt)
{
    // The singleton getter takes no arguments, so the front it creates has to find its environment
    // through this global. The fixture's destructor clears it again.
    setFactoryEnvironment(&environment);
    MIDIDeviceFactory* midi = Singleton<MIDIDeviceFactory>::get();
    ASSERT_TRUE(midi);
    devices.addMIDIPort(7, 1, "Drums");
    std::string identifier;
    // The port is announced before any front exists. It still gets its identifier at once, as the
    // first output, and the notice waits in the factory together with the removal of port 0.
    midi->deviceAdded(7, identifier);
    EXPECT_EQ(identifier, "MidiOutput_0");
    midi->deviceRemoved(0);

    // Creating the front takes in the waiting changes: the added output is listed, the removed
    // input is not, and both queues are empty afterwards.
    Factory* made = Singleton<Factory>::get();
    ASSERT_TRUE(made);
    TrunelDescription description;
    EXPECT_TRUE(made->getDescription("MidiOutput_0", description));
    EXPECT_FALSE(made->getDescription("MidiInput_0", description));
    std::vector<TrunelDescription> pending;
    midi->getPendingAdded(pending);
    midi->getPendingRemoved(pending);
    EXPECT_TRUE(pending.empty());

    // A rename keeps the identifier: the old description out, the new one in.
    made->addFactoryListener(&palette);
    journal.clear();
    // The table is changed before the factory is told, because the call passes only the new name.
    // The new reference, "Drum Kit(out)", has to come from the table entry.
    devices.midi[7].name = "Drum Kit";
    devices.midi[7].key = "Drum Kit(out)";
    midi->deviceRenamed(7, "Drum Kit");
    EXPECT_EQ(journal, (Journal{"palette removed MidiOutput_0@MIDI Devices\tOutput\tDrums",
                                "palette added MidiOutput_0@MIDI Devices\tOutput\tDrum Kit"}));
    ASSERT_TRUE(made->getDescription("MidiOutput_0", description));
    EXPECT_EQ(description.displayName, "Drum Kit");
    EXPECT_EQ(description.reference, "Drum Kit(out)");
    // The recorded name is the alternate one, so this finds the device only if the rename replaced
    // the reference as well as the display name.
    std::unique_ptr<Trunel> drums(made->createDeviceTrunel(&context, "Drum Kit(out)", "MidiOutput_0", ""));
    ASSERT_TRUE(drums);
    EXPECT_EQ(drums->getTypeId(), "MidiOutput_0");

    journal.clear();
    devices.addMIDIPort(8, 0, "Pads");
    // MidiInput_0 went with port 0, yet the new input becomes MidiInput_1. Reusing the number
    // would let an identifier saved for the old device lead to a different one.
    midi->deviceAdded(8, identifier);
    midi->deviceRemoved(7);
    EXPECT_EQ(journal, (Journal{"palette added MidiInput_1@MIDI Devices\tInput\tPads",
                                "palette removed MidiOutput_0@MIDI Devices\tOutput\tDrum Kit"}));
    EXPECT_EQ(identifier, "MidiInput_1") << "counters never go back";

    // Deleting the front deletes the MIDI factory, so the device manager stops forwarding.
    Singleton<Factory>::destroy();
    EXPECT_FALSE(Singleton<MIDIDeviceFactory>::exists());
}

} // namespace
} // namespace zentor
