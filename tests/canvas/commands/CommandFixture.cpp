/*
 * Builds and tears down the surroundings in which the command tests run, and offers helpers that
 * put modules, groups and selections into them. The table ties each test type id to a registry
 * class name, and makeBuiltinFactory binds those same names to test classes, so a row and its
 * binding must agree. The constructor goes from process-wide settings and the factory to the
 * instance, root group, skin and scene, and connects the canvas last. The destructor starts with
 * the history and the canvas, so that nothing refers to a scene or module that has gone.
 */
#include "CommandFixture.h"

#include "ReplaceModules.h"

#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "foundation/StartupOptions.h"
#include "support/BuildPaths.h"

namespace zentor::test
{

namespace
{

// The binder takes class names of the registry: the test classes stand in
// for those.
// clang-format off
constexpr BuiltinModuleRow commandRows[] = {
    {"Test\t", kBoxType, "Box", "Gate", arguments()},
    {"Test\t", kMonoType, "Mono", "ADSREnvelope", arguments()},
    {"Test\t", kAudioMidiType, "AudioMidi", "AHDSREnvelope", arguments()},
    {"Test\t", kMidiAudioType, "MidiAudio", "Accum", arguments()},
    {"Test\t", kInputAType, "Input A", "AllpassFilter", arguments()},
    {"Test\t", kInputBType, "Input B", "AudioLevelMeter", arguments()},
    {"Test\t", kOutputType, "Output", "BLITGenerator", arguments()},
    {"Test\t", kThrowingType, "Throwing", "Change", arguments()},
    {"Test\t", kInitFailingType, "InitFailing", "Clip", arguments()},
    {"Test\t", kJournalType, "Journal", "BasicSmoother", arguments()},
    {"Test\t", kOnlineBoxType, "Online Box", "Counter", arguments()},
};
// clang-format on

} // namespace

BoxModule::BoxModule(const std::string& typeId)
{
    setTypeId(typeId);
    setTypeName("Box");
    addAudioInputs(2);
    addAudioOutputs(2);
    addNumber(0, "Level").range(0.0, 10.0).defaultValue(5.0);
}

OnlineBoxModule::OnlineBoxModule() : BoxModule(kOnlineBoxType)
{
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::Offline);
}

void BoxModule::start()
{
    ++starts;
    Trunel::start();
}

std::unique_ptr<BasicTrunelsFactory> CommandEnvironment::makeBuiltinFactory()
{
    // A name bound here reaches a type id through commandRows: kBoxType has the row name Gate, and
    // Gate is bound to BoxModule.
    BuiltinModuleBinder binder;
    binder.bind<BoxModule>("Gate");
    binder.bind<MonoModule>("ADSREnvelope");
    binder.bind<AudioMidiModule>("AHDSREnvelope");
    binder.bind<MidiAudioModule>("Accum");
    binder.bind<InputA>("AllpassFilter");
    binder.bind<InputB>("AudioLevelMeter");
    binder.bind<OutputDevice>("BLITGenerator");
    binder.bind<ThrowingModule>("Change");
    binder.bind<InitFailingModule>("Clip");
    binder.bind<JournalModule>("BasicSmoother");
    binder.bind<OnlineBoxModule>("Counter");
    return std::make_unique<BasicTrunelsFactory>(BuiltinModuleRows(commandRows, std::size(commandRows)),
                                                 std::move(binder));
}

CommandTest::CommandTest()
{
    clearStartupOptions();
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    // Set before the first use of the factory, so that the factory finds the builtin modules of
    // this environment.
    setFactoryEnvironment(&environment);
    Factory::instance();
    instance.init(44100, 256, "", false);
    createRootGroup(rootHandle);
    // A plain copy of the pointer; the handle keeps the ownership, so root is not to be used after
    // the handle is reset.
    root = rootHandle.get();
    root->setName("Root");
    root->init(&instance, instance.getDSPInfo());
    makeSkin();
    scene = std::make_unique<canvas::Scene>(root);
    // A fixed width of 7 per byte keeps text sizes independent of fonts: "Root" measures 28.
    scene->setTextMeasure([](const std::string& text) { return 7.0f * static_cast<float>(text.size()); });
    // Assigned directly and not through setGroup, so shownGroups starts out empty.
    canvas.shown = root;
    canvas.scene = scene.get();
    instance.setPatchbay(&canvas);
}

CommandTest::~CommandTest()
{
    // Commands may refer to modules and the scene, so they go while both still exist.
    history.clear();
    instance.setPatchbay(nullptr);
    scene.reset();
    rootHandle.reset();
    Factory::destroy();
    setFactoryEnvironment(nullptr);
    clearStartupOptions();
}

BoxModule* CommandTest::looseBox(const std::string& name, float x, float y, const std::string& typeId)
{
    auto* made = new BoxModule(typeId);
    made->setName(name);
    made->setGeometry(Geometry{x, y, 0.0f, 0.0f}, 0);
    return made;
}

BoxModule& CommandTest::box(const std::string& name, float x, float y, TrunelGroup* into,
                            const std::string& typeId)
{
    TrunelGroup& target = into ? *into : *root;
    BoxModule* made = looseBox(name, x, y, typeId);
    // These expectations are not fatal: after a failure the test is marked as failed, but the
    // reference is still returned.
    EXPECT_TRUE(made->init(&instance, target.getDSPInfo()));
    EXPECT_TRUE(target.addTrunel(made));
    // A box put into a nested group while the scene shows root gets no body, and bodiesOf is then
    // empty for it.
    if (scene->getGroup() == &target)
        canvas::createTrunelBodies(scene.get(), made, 100.0, 20.0, Vec3f(x, y, 0.0f));
    return *made;
}

TrunelGroup& CommandTest::group(const std::string& name, TrunelGroup* parent)
{
    TrunelGroup& target = parent ? *parent : *root;
    // Unlike box(), this makes no body for the new module, even when the scene shows the parent.
    auto* made = new TrunelGroup(&target);
    made->setName(name);
    EXPECT_TRUE(made->init(&instance, target.getDSPInfo()));
    EXPECT_TRUE(target.addTrunel(made));
    return *made;
}

std::vector<canvas::Body*> CommandTest::bodiesOf(const Trunel& module) const
{
    std::vector<canvas::Body*> found;
    scene->collectBodiesOf(&module, found);
    return found;
}

size_t CommandTest::cableCount() const
{
    size_t count = 0;
    for (canvas::GLObject* child : scene->getChildren())
        if (dynamic_cast<canvas::Cable*>(child))
            ++count;
    return count;
}

canvas::ObjectList CommandTest::selectionOf(std::initializer_list<const Trunel*> modules) const
{
    // Follows the order of the arguments; a module with two bodies adds two entries, one without
    // bodies adds none.
    canvas::ObjectList selection;
    for (const Trunel* module : modules)
        for (canvas::Body* body : bodiesOf(*module))
            selection.push_back(body);
    return selection;
}

} // namespace zentor::test
