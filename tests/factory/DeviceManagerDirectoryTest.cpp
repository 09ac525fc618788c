// The device factories over the running program's device manager (with a
// fake PortAudio table and MIDI driver), and the defaults of the factory
// environment.

#include "FactoryFakes.h"

#include "engine/DeviceFakes.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "factory/AudioDeviceFactory.h"
#include "factory/DeviceManagerDirectory.h"
#include "factory/FactoryEnvironment.h"
#include "factory/MIDIDeviceFactory.h"
#include "factory/SlaveDeviceFactory.h"
#include "foundation/Singleton.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"

#include <gtest/gtest.h>

namespace zentor
{
namespace
{

using test::FakePortAudio;
using test::listOf;

// Each test works on the DeviceManager singleton with tables of its own, filled before init(), and
// the manager is destroyed after each test so that no records carry over to the next.
class DeviceManagerDirectoryTest : public ::testing::Test
{
protected:
    DeviceManagerDirectoryTest()
    {
        // Takes out a directory set elsewhere, so that factories built without an argument work
        // over the manager.
        setDeviceDirectory(nullptr);
        manager().setPortAudioLibrary(&portAudio);
        manager().setMIDIDriver(&midi);
    }
    // The manager was given pointers to portAudio and midi. Members die after this body, so it
    // goes while both still exist.
    ~DeviceManagerDirectoryTest() override { Singleton<DeviceManager>::destroy(); }

    static DeviceManager& manager() { return Singleton<DeviceManager>::instance(); }

    FakePortAudio portAudio;
    test::FakeMIDIDriver midi;
    // Not installed by the constructor; a test that needs it sets it and takes it out again.
    test::RecordingDeviceModuleMaker maker;
    test::LogCapture log; // keeps the manager's lines out of the test output
};

TEST_F(DeviceManagerDirectoryTest, TheFactoriesListTheManagersRecordsInTheirOwnTerms)
{
    // The manager completes the names: "Card" with two inputs and two outputs is listed as
    // "Card(duplex)", "Out" as "Out(out)".
    portAudio.devices = {
        FakePortAudio::device("Mic", 0, 2, 0), // input only: not offered
        FakePortAudio::device("Out", 0, 0, 2), FakePortAudio::device("Card", 1, 2, 2),
        std::nullopt, // no information: not offered
    };
    // The port numbers 4 and 9 leave no trace in the identifiers, which count from 0 per kind.
    midi.addPort(4, "Keys", 1, 0);
    midi.addPort(9, "Loop", 0, 1, "virtual");
    manager().init();

    AudioDeviceFactory audio;
    const std::vector<TrunelDescription> devices = listOf(audio);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].identifier, "AudioDuplex_0");
    EXPECT_EQ(devices[0].menuPath, "Audio Devices\tDuplex\tJACK Audio Connection Kit\tCard(duplex)");
    EXPECT_EQ(devices[1].identifier, "AudioOutput_0");
    EXPECT_EQ(devices[1].displayName, "Out(out)");

    // Only a running instance can claim a device.
    test::RecordingContext notAnInstance;
    // Without a maker the factory gives null before any claim, so one has to be installed for the
    // refusal to show.
    setDeviceModuleMaker(&maker);
    EXPECT_THROW(audio.createTrunel(&notAnInstance, "AudioOutput_0"), InstantiationException);
    // Taken out before the fixture's member dies, since the fixture's destructor does not do it.
    setDeviceModuleMaker(nullptr);

    MIDIDeviceFactory ports;
    const std::vector<TrunelDescription> midiList = listOf(ports);
    ASSERT_EQ(midiList.size(), 2u);
    EXPECT_EQ(midiList[0].identifier, "MidiInput_0");
    EXPECT_EQ(midiList[0].displayName, "Keys");
    EXPECT_EQ(midiList[0].reference, "Keys(in)");
    EXPECT_EQ(midiList[1].identifier, "MidiVirtual_0");
    EXPECT_EQ(midiList[1].menuPath, "MIDI Devices\tOutput\tLoop");
}

TEST_F(DeviceManagerDirectoryTest, TheMIDIFactoryFollowsPortsThatComeAndGoWhileItLives)
{
    midi.addPort(1, "Keys", 1, 0);
    manager().init();
    {
        MIDIDeviceFactory ports;
        midi.addPort(2, "Pads", 1, 0);
        // The driver must know the port before the manager is told of it, because the record is
        // built from the driver's port.
        manager().midiDeviceAdded(2);
        std::vector<TrunelDescription> list = listOf(ports);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].identifier, "MidiInput_1");
        EXPECT_EQ(list[1].displayName, "Pads");

        manager().midiDeviceRemoved(1);
        list = listOf(ports);
        ASSERT_EQ(list.size(), 1u);
        // The remaining port moves to the front of the list but keeps its identifier; nothing is
        // renumbered.
        EXPECT_EQ(list[0].identifier, "MidiInput_1");

        // A port that comes back is a new type.
        midi.addPort(3, "Keys", 1, 0);
        manager().midiDeviceAdded(3);
        EXPECT_EQ(listOf(ports).at(1).identifier, "MidiInput_2");
    }
    // A factory that is gone is no longer told (a call would reach a deleted
    // object, which the sanitizer reports).
    midi.addPort(4, "Late", 1, 0);
    // Nothing is asserted afterwards: the test passes when this call returns cleanly.
    manager().midiDeviceAdded(4);
}

TEST_F(DeviceManagerDirectoryTest, InSlaveModeTheSlaveRecordIsTheReWireDuplex)
{
    // Set before init(), so that the slave record is there when the factory makes its list.
    manager().setSlaveMode(true);
    manager().init();
    SlaveDeviceFactory slave;
    const std::vector<TrunelDescription> list = listOf(slave);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].identifier, "SlaveDuplex_0");
    EXPECT_EQ(list[0].displayName, "ReWire");
    EXPECT_EQ(list[0].menuPath, "ReWire Device\tReWire");

    DeviceManagerDirectory directory;
    const SlaveDeviceEntry record = directory.getSlaveDeviceInfo(0);
    EXPECT_EQ(record.longName, "Trunel ReWire");
    EXPECT_EQ(record.inputChannels, 96) << "the host's outputs are the module's inputs";
    EXPECT_EQ(record.outputChannels, 0);
    EXPECT_TRUE(record.usable);

    FactoryEnvironment defaults;
    EXPECT_TRUE(defaults.isReWireMode());
    // The same defaults object answers differently afterwards, so the mode is asked of the manager
    // at each call and not kept.
    manager().setSlaveMode(false);
    EXPECT_FALSE(defaults.isReWireMode());
}

TEST(FactoryEnvironmentDefaults, OnlyTheRunningInstanceCanBeOffline)
{
    test::LogCapture log;
    FactoryEnvironment defaults;
    TrunelInstance instance;
    test::RecordingContext notAnInstance;
    EXPECT_FALSE(defaults.isOfflineInstance(&instance));
    instance.setOffline(true);
    EXPECT_TRUE(defaults.isOfflineInstance(&instance));
    // The instance is offline at this moment, so the answer is false because of the context
    // passed, not because nothing is offline.
    EXPECT_FALSE(defaults.isOfflineInstance(&notAnInstance));
    EXPECT_FALSE(defaults.isOfflineInstance(nullptr));
    // Puts the instance back online before it is destroyed at the end of the test.
    instance.setOffline(false);
}

} // namespace
} // namespace zentor
