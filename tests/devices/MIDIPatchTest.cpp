// MIDI device modules in a patch file: an input and an output made through
// the factory front, with a feedback pair and a renamed output, are saved by
// the patch writer and read back by the patch reader.

#include "devices/DeviceModules.h"
#include "devices/MIDIDevice.h"
#include "engine/DeviceManager.h"
#include "engine/InstanceFixture.h"
#include "factory/BasicTrunelsFactory.h"
#include "factory/Factory.h"
#include "factory/FactoryEnvironment.h"
#include "factory_binder/BuiltinModuleBinder.h"
#include "factory_binder/DeviceModuleMaker.h"
#include "foundation/Prefs.h"
#include "model/groups/TrunelGroup.h"
#include "serialization/ParserLibrary.h"
#include "serialization/XMLSerializer.h"
#include "support/BuildPaths.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/LoopbackMIDIBackend.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The factory front with the device factories and nothing built in.
// No built-in rows: the device modules alone.
class DevicesOnlyEnvironment : public BuiltinOnlyEnvironment
{
public:
    DevicesOnlyEnvironment() : BuiltinOnlyEnvironment(nullptr, 0, [](BuiltinModuleBinder&) {}) {}
};

// Sets up one output and one input, the device factories and a running instance, so that modules
// can be made by menu path, saved and loaded. The handle owns the group under test, and the
// destructor releases it while the instance still exists.
class MIDIPatch : public InstanceTest
{
protected:
    MIDIPatch()
    {
        // The ports are plugged before the backend is handed over, as no pointer to it is kept.
        // They stay the same for the whole test.
        auto backend = std::make_unique<LoopbackMIDIBackend>();
        backend->plugOutput("Synth");
        backend->plugInput("Keys");
        MIDIDriver::setBackend(std::move(backend));
        installMIDIDriver();
        installDeviceModules();
        Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
        // The factory front gets the address of a member, so the destructor destroys the factory
        // and clears this pointer before the members go.
        setFactoryEnvironment(&environment);
        make(44100, 512);
        std::vector<int> ids;
        MIDIDriver::listDeviceIds(ids);
        for (int id : ids)
            devices().midiDeviceAdded(id);
    }
    ~MIDIPatch() override
    {
        // The group's modules were initialised with the instance, so the group is let go first and
        // the instance after it.
        handle.reset();
        instance.reset();
        Factory::destroy();
        setFactoryEnvironment(nullptr);
        setDeviceModuleMaker(nullptr);
        // The ids are known without asking: outputs are numbered first, so Synth is 0 and Keys is
        // 1.
        for (int id : {0, 1})
            devices().midiDeviceRemoved(id);
        devices().setMIDIDriver(nullptr);
        MIDIDriver::setBackend(nullptr);
    }

    // Looks through the factory's list for an exact match of the menu path and returns the first
    // hit, or an empty string if there is none.
    std::string identifierOf(const std::string& menuPath)
    {
        std::vector<TrunelDescription> listed;
        Factory::instance().getDescriptions(listed);
        for (const TrunelDescription& entry : listed)
            if (entry.menuPath == menuPath)
                return entry.identifier;
        return "";
    }

    MIDIDevice* addDevice(TrunelGroup& group, const std::string& menuPath)
    {
        // If the factory returns nothing or a module of another type, the cast gives null.
        // Deleting a null pointer does nothing, so one branch covers both cases.
        Trunel* module = Factory::instance().createTrunel(instance.get(), identifierOf(menuPath));
        auto* device = dynamic_cast<MIDIDevice*>(module);
        if (!device)
        {
            delete module;
            return nullptr;
        }
        // The module is initialised, then put in the group, then acquired. The check is an EXPECT
        // because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(device->init(instance.get(), instance->getDSPInfo()));
        group.addTrunel(device);
        device->acquire();
        return device;
    }

    // The loaded group's MIDI device modules, inputs first.
    std::vector<MIDIDevice*> devicesOf(TrunelGroup& group)
    {
        std::vector<MIDIDevice*> found;
        // The order of the children is not relied on: an input goes to the front and an output to
        // the back, so one of each always gives the input first. Several inputs would come out in
        // reverse order.
        for (const auto& entry : group.getChildren())
            if (auto* device = dynamic_cast<MIDIDevice*>(entry.second))
                found.insert(device->isInputDevice() ? found.begin() : found.end(), device);
        return found;
    }

    TempSettings settings;
    ParserLibrary library;
    TempFolder folder;
    DevicesOnlyEnvironment environment;
    GroupHandle handle;
};

TEST_F(MIDIPatch, AFeedbackPairAndARenamedOutputSurviveSaveAndLoad)
{
    auto* group = new TrunelGroup();
    // The handle takes the group at once, so a failed assertion further down still leaves it to
    // the destructor.
    handle.assign(group);
    ASSERT_TRUE(group->init(instance.get(), instance->getDSPInfo()));
    // The parts of a menu path are separated by tabs, and the last part is the port's name.
    MIDIDevice* input = addDevice(*group, "MIDI Devices\tInput\tKeys");
    MIDIDevice* output = addDevice(*group, "MIDI Devices\tOutput\tSynth");
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    // The pair is recorded at both ends, once on each module, and both ends are checked again
    // after loading.
    input->addFeedbackDestination(output);
    output->addFeedbackSource(input);
    output->applyName("Lead synth");

    const std::string path = folder.path() + "/midi.trunel";
    {
        // The inner scope destroys the writer before the file is read.
        XMLSerializer writer;
        ASSERT_TRUE(writer.save(handle, path, instance.get(), false));
    }
    // The saved group is gone before the load, so the modules found afterwards can only come from
    // the file.
    handle.reset();

    XMLSerializer reader;
    // Both the pointer and the handle inside it can be empty, so both are tested before the handle
    // is moved into the fixture.
    std::unique_ptr<GroupHandle> loaded = reader.load(path, instance.get(), nullptr);
    ASSERT_TRUE(loaded && loaded->get());
    handle = std::move(*loaded);
    const std::vector<MIDIDevice*> found = devicesOf(*handle.get());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->getName(), "Keys");
    EXPECT_EQ(found[1]->getName(), "Lead synth");
    EXPECT_TRUE(found[0]->hasFeedbackDestination(found[1]));
    std::vector<Trunel*> sources;
    found[1]->getFeedbackSources(sources);
    // Compares pointers: the source must be the loaded input itself.
    EXPECT_EQ(sources, (std::vector<Trunel*>{found[0]}));
}

} // namespace
} // namespace zentor::test
