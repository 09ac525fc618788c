// MIDI ports that go and come back while a patch plays, with the program's
// own instance services, so the replace the returning port asks for runs
// (the application's replace command) inside the GUI-idle dispatch, as in
// the program. The ports are scripted (loopback backend); the instance's
// timer drives its cycles on a processing thread of its own, where the
// output module pulls the input module every block:
//
//   [MIDI input "Keys"] --midi--> [MIDI output "Synth"]
//
// One of the two ports goes and comes back, round after round, while the
// processing thread pulls; each round the module of the port is replaced by
// one of the same name and links, and the remembered port name is gone
// again. Now and then a note played on "Keys" must reach "Synth" as sent.

#include "app/documents/TrunelDocument.h"
#include "app/startup/AppInstanceServices.h"
#include "app/startup/ApplicationState.h"
#include "devices/DeviceModules.h"
#include "devices/MIDIDevice.h"
#include "devices/MIDIDriver.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "factory/Factory.h"
#include "factory/FactoryEnvironment.h"
#include "factory_binder/DeviceModuleMaker.h"
#include "foundation/Prefs.h"
#include "foundation/Singleton.h"
#include "foundation/StartupOptions.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/ParameterPool.h"
#include "serialization/ParserLibrary.h"
#include "support/BuildPaths.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/LoopbackMIDIBackend.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

DeviceManager& hotPlugDevices()
{
    return Singleton<DeviceManager>::instance();
}

uint32_t shortMessage(uint8_t status, uint8_t data1, uint8_t data2)
{
    return uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16;
}

class MIDIHotPlug : public ::testing::Test
{
protected:
    MIDIHotPlug()
    {
        clearStartupOptions();
        Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
        auto backend = std::make_unique<LoopbackMIDIBackend>();
        loop = backend.get();
        MIDIDriver::setBackend(std::move(backend));
        loop->plugInput("Keys");
        loop->plugOutput("Synth");
        installMIDIDriver();
        std::vector<int> ids;
        MIDIDriver::listDeviceIds(ids);
        for (int id : ids)
            hotPlugDevices().midiDeviceAdded(id);
        installDeviceModules();
        // Its main worker sends what the output module queued.
        Singleton<DSPWorkerThreadPool>::instance().setNumWorkers(0);
        setFactoryEnvironment(&environment);
        Factory::instance();
        instance = std::make_unique<TrunelInstance>();
        instance->init(44100, 256, "", false);
        static_cast<TrunelDocument*>(instance->getDocument())
            ->openDocument(folder.path() + "/none.trunel", "");
        root = instance->getRootGroup();
    }
    ~MIDIHotPlug() override
    {
        if (instance && hotPlugDevices().isPlaying(instance.get(), true))
            hotPlugDevices().requestPlayStop(instance.get(), false);
        instance.reset();
        std::vector<MIDIDeviceRecord*> records;
        hotPlugDevices().listMIDIDevices(records);
        std::vector<int> ids;
        for (MIDIDeviceRecord* record : records)
            ids.push_back(record->deviceIndex);
        for (int id : ids)
            hotPlugDevices().midiDeviceRemoved(id);
        Factory::destroy();
        setFactoryEnvironment(nullptr);
        setDeviceModuleMaker(nullptr);
        Singleton<DSPWorkerThreadPool>::destroy();
        hotPlugDevices().setMIDIDriver(nullptr);
        MIDIDriver::setBackend(nullptr);
        clearStartupOptions();
    }

    // The hot-plug listener, then the instance's events, as on GUI idle.
    void idle()
    {
        MIDIDriver::idle();
        instance->OnIdle(100.0);
    }

    std::string identifierOf(const std::string& menuPath)
    {
        std::vector<TrunelDescription> listed;
        Factory::instance().getDescriptions(listed);
        for (const TrunelDescription& entry : listed)
            if (entry.menuPath == menuPath)
                return entry.identifier;
        return "";
    }

    // A module of the port, made, started and placed in the root group as
    // the program adds one.
    Trunel* addPort(const std::string& menuPath)
    {
        const std::string identifier = identifierOf(menuPath);
        EXPECT_FALSE(identifier.empty()) << menuPath;
        Trunel* module = Factory::instance().createTrunel(instance.get(), identifier);
        EXPECT_NE(module, nullptr) << identifier;
        if (!module)
            return nullptr;
        EXPECT_TRUE(module->init(instance.get(), root->getDSPInfo()));
        EXPECT_TRUE(root->addTrunel(module));
        module->acquire();
        ParameterPool::instance().addTrunelParameters(module);
        return module;
    }

    // The one module of the root whose name is given, or null.
    Trunel* named(const std::string& name)
    {
        Trunel* found = nullptr;
        for (const auto& child : root->getChildren())
            if (child.second->getName() == name)
            {
                EXPECT_EQ(found, nullptr) << "two modules named " << name;
                found = child.second;
            }
        return found;
    }

    // A note played on "Keys" reaches "Synth", byte for byte.
    bool noteArrives(uint8_t key)
    {
        const size_t before = loop->sent("Synth").size();
        if (!loop->inject("Keys", shortMessage(0x90, key, 100)))
            return false;
        return waitUntil(
                   [&]
                   {
                       const std::vector<uint32_t> sent = loop->sent("Synth");
                       return sent.size() > before;
                   },
                   std::chrono::seconds(10)) &&
               loop->sent("Synth").back() == shortMessage(0x90, key, 100);
    }

    TempSettings settings;
    TempFolder folder;
    ParserLibrary library;
    BuiltinOnlyEnvironment environment;
    ApplicationState application;
    AppInstanceServices services{application};
    LoopbackMIDIBackend* loop = nullptr;
    std::unique_ptr<TrunelInstance> instance;
    TrunelGroup* root = nullptr;
};

TEST_F(MIDIHotPlug, APortThatGoesAndComesBackWhileItsModuleIsPulledHasItReplacedEachTime)
{
    // The input is the module the output pulls; the output's port goes
    // fewer times, its module being the one that pulls.
    struct Case
    {
        const char* port;
        bool input;
        int rounds;
    };
    for (const Case& c : {Case{"Keys", true, 1000}, Case{"Synth", false, 100}})
    {
        SCOPED_TRACE(c.port);
        Trunel* keys = addPort("MIDI Devices\tInput\tKeys");
        Trunel* synth = addPort("MIDI Devices\tOutput\tSynth");
        ASSERT_TRUE(keys && synth);
        ASSERT_TRUE(root->linkTrunels(TrunelLink{keys->getUID(), 0, synth->getUID(), 0}, true));
        ASSERT_TRUE(hotPlugDevices().requestPlayStop(instance.get(), true));
        ASSERT_TRUE(noteArrives(60));

        const auto& remembered = c.input ? hotPlugDevices().getRememberedMIDIInputNames()
                                         : hotPlugDevices().getRememberedMIDIOutputNames();
        const size_t replacesBefore = instance->getCommandProcessor()->size();
        const int rounds = c.rounds;
        for (int round = 0; round < rounds; ++round)
        {
            Trunel* going = named(c.port);
            ASSERT_NE(going, nullptr) << "round " << round;
            const std::string goingId = going->getUID();
            if (c.input)
                loop->unplugInput(c.port);
            else
                loop->unplugOutput(c.port);
            idle();
            ASSERT_FALSE(going->isActive()) << "round " << round;
            ASSERT_EQ(remembered.size(), 1u) << "round " << round;

            if (c.input)
                loop->plugInput(c.port);
            else
                loop->plugOutput(c.port);
            idle();
            Trunel* back = named(c.port);
            ASSERT_NE(back, nullptr) << "round " << round;
            ASSERT_NE(back->getUID(), goingId) << "round " << round;
            ASSERT_EQ(Trunel::findTrunelById(goingId), nullptr) << "round " << round;
            ASSERT_TRUE(back->isActive()) << "round " << round;
            ASSERT_TRUE(remembered.empty()) << "round " << round;
            keys = named("Keys");
            synth = named("Synth");
            ASSERT_EQ(root->getLinks().size(), 1u) << "round " << round;
            ASSERT_EQ(root->getLinks().front(), (TrunelLink{keys->getUID(), 0, synth->getUID(), 0}))
                << "round " << round;
            if (round % 50 == 49)
            {
                ASSERT_TRUE(noteArrives(uint8_t(round / 50))) << "round " << round;
            }
        }
        EXPECT_EQ(instance->getCommandProcessor()->size(), replacesBefore + rounds);

        ASSERT_TRUE(hotPlugDevices().requestPlayStop(instance.get(), false));
        root->unlinkTrunels(root->getLinks().front(), true);
        for (Trunel* module : {keys, synth})
        {
            ParameterPool::instance().removeLinksOf(module);
            delete root->removeTrunel(module->getUID(), true, true);
        }
    }
}

// A port that comes back but cannot be opened leaves its module in place,
// still waiting for the port: the next return replaces it.
TEST_F(MIDIHotPlug, APortThatCannotBeOpenedOnItsReturnIsTriedAgainOnTheNext)
{
    Trunel* keys = addPort("MIDI Devices\tInput\tKeys");
    Trunel* synth = addPort("MIDI Devices\tOutput\tSynth");
    ASSERT_TRUE(keys && synth);
    ASSERT_TRUE(root->linkTrunels(TrunelLink{keys->getUID(), 0, synth->getUID(), 0}, true));
    ASSERT_TRUE(hotPlugDevices().requestPlayStop(instance.get(), true));
    const std::string keysId = keys->getUID();
    const auto& remembered = hotPlugDevices().getRememberedMIDIInputNames();

    loop->unplugInput("Keys");
    idle();
    loop->refusedNames.insert("Keys");
    loop->plugInput("Keys");
    idle();
    EXPECT_EQ(named("Keys"), keys);
    EXPECT_FALSE(keys->isActive());
    EXPECT_EQ(remembered.count(keysId), 1u);

    loop->unplugInput("Keys");
    idle();
    loop->refusedNames.clear();
    loop->plugInput("Keys");
    idle();
    Trunel* back = named("Keys");
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->getUID(), keysId);
    EXPECT_TRUE(back->isActive());
    EXPECT_TRUE(remembered.empty());
    EXPECT_TRUE(noteArrives(61));
    ASSERT_TRUE(hotPlugDevices().requestPlayStop(instance.get(), false));
}

} // namespace
} // namespace zentor::test
