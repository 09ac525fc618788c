/*
 * Gives the reader tests a small set of modules and recording makers, and loads documents through
 * XMLSerializer. Rows and bindings form a factory that is put in place before the factory
 * singleton is first asked for. The groups a test loads are held in loaded, so the plain pointers
 * handed out stay usable until the destructor clears that list. The destructor takes things down
 * in the opposite order.
 */
#include "ReaderFixture.h"

#include "engine_records/InstanceEvent.h"
#include "factory/Factory.h"
#include "model/parameters/Parameter.h"
#include "modules/samplers/SampleMaps.h"

#include <algorithm>

namespace zentor::test
{

namespace
{

// clang-format off
constexpr BuiltinModuleRow readerRows[] = {
    {"Test\t", "com.zentor.test.Patch", "Patch", "Gate", arguments()},
    {"Test\t", "com.zentor.test.Gain", "Gain", "GateClock", arguments()},
    {"Test\t", "com.zentor.test.File", "File", "Trigger", arguments()},
    {"Test\t", "com.zentor.test.Late", "Late", "TriggerClock", arguments()},
    {"Test\t", "com.zentor.test.Online", "Online", "SampleAndHold", arguments()},
    {"Test\t", "com.zentor.test.Reserving", "Reserving", "Pan", arguments()},
    {"Test\t", "com.zentor.test.Touching", "Touching", "Smoother", arguments()},
    {"Building Blocks\t", "com.zentor.SampleMap", "Map", "SampleMap", arguments()},
};
// clang-format on

Parameter* fileParameter(ParameterSource* owner, int32_t id, const std::string& name)
{
    auto* parameter =
        new Parameter(owner, id, name, std::string(), GuiType::Textbox, true, "", DisplayCurve::Linear);
    parameter->setAttribute("isFilename", "1");
    parameter->setAttribute("fileOperation", "load");
    return parameter;
}

} // namespace

FileModule::FileModule() : PatchModule("com.zentor.test.File")
{
    Parameter* file = fileParameter(this, 4, "File");
    parameters[4] = file;
    // Both parameters name a file to load; this one is marked as media pool audio too, so a reader
    // can be seen to treat the two differently.
    Parameter* sample = fileParameter(this, 5, "Sample");
    sample->setAttribute("isMediaPoolAudio", "1");
    parameters[5] = sample;
}

LateModule::LateModule() : PatchModule("com.zentor.test.Late") {}

ReservingModule::ReservingModule() : PatchModule("com.zentor.test.Reserving") {}

// 4 << 20 is 4194304 elements. Filling them with ones writes to the whole block, so its memory is
// really used and not merely reserved.
TouchingModule::TouchingModule() : PatchModule("com.zentor.test.Touching"), block(size_t(4) << 20)
{
    std::fill(block.begin(), block.end(), 1);
}

OnlineModule::OnlineModule() : PatchModule("com.zentor.test.Online")
{
    // Clears the Offline bit alone and keeps the other default flags.
    setFlags(TrunelFlags::Default & ~TrunelFlags::Offline);
}

// The names bound here are the fourth column of readerRows: "Gate" links com.zentor.test.Patch to
// PatchModule. A new row needs a binding of the same name, and the other way round.
std::unique_ptr<BasicTrunelsFactory> ReaderEnvironment::makeBuiltinFactory()
{
    BuiltinModuleBinder binder;
    binder.bind<PatchModule>("Gate");
    binder.bind<GainModule>("GateClock");
    binder.bind<FileModule>("Trigger");
    binder.bind<LateModule>("TriggerClock");
    binder.bind<OnlineModule>("SampleAndHold");
    binder.bind<ReservingModule>("Pan");
    binder.bind<TouchingModule>("Smoother");
    binder.bind<SampleMap>("SampleMap");
    return std::make_unique<BasicTrunelsFactory>(BuiltinModuleRows(readerRows, std::size(readerRows)),
                                                 std::move(binder));
}

Trunel* FakeAdapterMaker::makeDSPAdapter(TrunelContext* context, TrunelGroup* group, const DSPInfo& settings,
                                         bool resample, double multiplier)
{
    auto* adapter = new FakeDSPAdapter(group, static_cast<int>(settings.sampleRateInt),
                                       static_cast<int>(settings.blockSize),
                                       static_cast<int>(settings.fftSize), settings.overlap);
    adapter->setContext(context);
    adapter->factorOn = resample;
    adapter->factor = multiplier;
    // Kept so that a test can see how many adapters were asked for and with which settings.
    adapters.push_back(adapter);
    return adapter;
}

Trunel* FakeAdapterMaker::makePolyphonic(TrunelContext* context, TrunelGroup* group, uint32_t voices)
{
    auto* module = new FakePolyphonic(group);
    module->setContext(context);
    module->voiceCount = voices;
    polyphonics.push_back(module);
    return module;
}

ReaderTest::ReaderTest()
{
    // Fresh ids from here on stay clear of the ids the test documents use.
    std::string skipped;
    // Uses up the short ids until one has seven characters. The root group's "UID_R" has five, so
    // a generated id can't collide with it.
    while (skipped.size() < 7)
        Trunel::generateUniqueId(skipped);
    // Must come before Factory::instance(), so that the factory is made from this environment.
    setFactoryEnvironment(&environment);
    Factory::instance();
    // Changes a copy and sets it back, so services other than these two stay as they were.
    PatchServices services = getPatchServices();
    services.instance = &readerInstance;
    services.adapters = &adapterMaker;
    setPatchServices(services);
}

ReaderTest::~ReaderTest()
{
    // The loaded groups go first, while the factory that their modules came from still exists, and
    // the environment goes after the factory.
    loaded.clear();
    Factory::destroy();
    setFactoryEnvironment(nullptr);
}

// The attributes are joined directly to the tag name, so a text that is not empty must begin with
// a space. rootGroup follows the same rule.
std::string ReaderTest::oldDocument(const std::string& body, const std::string& attributes) const
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE BoardLayout>\n<BoardLayout" +
           attributes + ">\n" + body + "</BoardLayout>\n";
}

std::string ReaderTest::rootGroup(const std::string& body, const std::string& attributes) const
{
    return "<TrunelGroup id=\"UID_R\"" + attributes + ">\n" + body + "</TrunelGroup>\n";
}

std::string ReaderTest::write(const std::string& name, const std::string& content)
{
    return folder.write(name, content);
}

// Null means that the load failed. Otherwise the group belongs to the handle kept in loaded, so
// the caller must not delete it.
TrunelGroup* ReaderTest::load(const std::string& path, bool whole, std::vector<Trunel*>* editors,
                              bool recordEditorStates)
{
    XMLSerializer serializer;
    serializer.setWholeDocument(whole);
    serializer.setRecordEditorStates(recordEditorStates);
    std::unique_ptr<GroupHandle> handle = serializer.load(path, &context, editors);
    // Taken before the check for failure, so lastIdMap belongs to the latest load even if that
    // gave no group.
    lastIdMap = serializer.getIdMap();
    if (!handle)
        return nullptr;
    TrunelGroup* root = handle->get();
    loaded.push_back(std::move(handle));
    return root;
}

TrunelGroup* ReaderTest::loadBody(const std::string& body, const std::string& groupAttributes)
{
    return load(write("body.trunel", oldDocument(rootGroup(body, groupAttributes))));
}

// Carries out the renames recorded by the context. Events of other kinds taken along with them are
// dropped, and a rename for a module that can no longer be found is passed over.
void ReaderTest::applyRenames()
{
    for (const InstanceEvent& event : context.takeEvents())
        if (event.kind == InstanceEventRenameTrunel)
            if (Trunel* module = Trunel::findTrunelById(std::string(event.getTrunelId())))
                module->applyName(std::string(event.getText()));
}

} // namespace zentor::test
