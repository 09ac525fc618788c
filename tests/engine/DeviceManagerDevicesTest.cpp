/*
 * Checks how the manager turns the tables of the PortAudio and MIDI fakes into its own records:
 * naming, pairing, user duplexes, slave mode, failures and hot-plugging. Nearly every test fills
 * the fakes first and then calls init(), which reads them once; later port changes reach the
 * manager through midiDeviceAdded() and midiDeviceRemoved(). Results are read from the records,
 * the captured log, the fakes' counters and the events posted to a module's context.
 */
#include "engine/DeviceFakes.h"
#include "engine/DeviceManager.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"
#include "support/TempSettings.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor
{
namespace
{

using test::FakePortAudio;

class DeviceListTest : public ::testing::Test
{
protected:
    DeviceListTest()
    {
        // The three fakes are in place before any test calls init(), so no real driver is asked.
        manager.setPortAudioLibrary(&portAudio);
        manager.setMIDIDriver(&midi);
        manager.setMIDIPortFactory(&factory);
    }

    // What each record shows, in list order.
    std::vector<std::string> displayNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < manager.getNumAudioDevices(); ++i)
            names.push_back(manager.getAudioDeviceInfo(i)->displayName);
        return names;
    }

    test::TempSettings settings;
    FakePortAudio portAudio;
    test::FakeMIDIDriver midi;
    test::FakeMIDIPortFactory factory;
    test::LogCapture log;
    // Declared last and so destroyed first, while the fakes it points to still exist.
    DeviceManager manager;
};

TEST_F(DeviceListTest, NamesDuplicatesPerKindAndPairsInputWithOutputOfTheSameNameAndApi)
{
    // Seven devices give eight records. Device 2 pairs with device 0, both named Out on API 0, and
    // the duplex is appended as record 7. Device 6 finds no partner: it has become Out_1, and the
    // output of that name is on the other API.
    portAudio.devices = {
        FakePortAudio::device("Out", 0, 0, 2),  // 0
        FakePortAudio::device("Out", 0, 0, 2),  // 1
        FakePortAudio::device("Out", 0, 2, 0),  // 2: input-only, its own name set
        FakePortAudio::device("Both", 1, 2, 2), // 3
        FakePortAudio::device("Out", 0, 0, 0),  // 4: no channel at all
        std::nullopt,                           // 5: no information
        FakePortAudio::device("Out", 1, 1, 0),  // 6: unique among inputs of every host API
    };
    EXPECT_EQ(manager.init(), 0);

    // Device 5 keeps an empty record, so a record's index still equals the library's device
    // number; only the paired duplex lies beyond them.
    EXPECT_EQ(displayNames(), (std::vector<std::string>{"Out(out)", "Out_1(out)", "Out(in)", "Both(duplex)",
                                                        "Out(BAD)", "", "Out_1(in)", "Out(duplex)"}));
    ASSERT_EQ(manager.getNumAudioDevices(), 8);
    struct Expected
    {
        // The kind tells which device number counts. A one-way record has 0 on its unused side,
        // which does not refer to device 0.
        int index, kind, inputDevice, outputDevice;
        bool valid, listed, available;
    };
    // Of the valid records only those with an output are listed: 0, 1, 3 and 7. Inputs 2 and 6 are
    // valid and available but unlisted. Device 4, without channels, is treated as an input, and 5
    // has all three flags false.
    const Expected table[] = {
        {0, DeviceKindOutput, 0, 0, true, true, true}, {1, DeviceKindOutput, 0, 1, true, true, true},
        {2, DeviceKindInput, 2, 0, true, false, true}, {3, DeviceKindDuplex, 3, 3, true, true, true},
        {4, DeviceKindInput, 0, 0, true, false, true}, {5, DeviceKindInput, 0, 0, false, false, false},
        {6, DeviceKindInput, 6, 0, true, false, true}, {7, DeviceKindDuplex, 2, 0, true, true, true},
    };
    for (const Expected& row : table)
    {
        SCOPED_TRACE(row.index);
        const AudioDeviceInfo& record = *manager.getAudioDeviceInfo(row.index);
        EXPECT_EQ(record.kind, row.kind);
        EXPECT_EQ(record.inputDevice, row.inputDevice);
        EXPECT_EQ(record.outputDevice, row.outputDevice);
        EXPECT_EQ(record.valid, row.valid);
        EXPECT_EQ(record.listed, row.listed);
        EXPECT_EQ(record.available, row.available);
        EXPECT_EQ(record.dev, nullptr);
    }
    // The suffix goes into the base name too, not just into the name shown.
    EXPECT_EQ(manager.getAudioDeviceInfo(1)->baseName, "Out_1");
    EXPECT_EQ(manager.getAudioDeviceInfo(3)->apiName, "JACK Audio Connection Kit");

    // The paired duplex takes the input side from the input-only device and
    // the output side (and the rate) from the output-only one.
    const AudioDeviceInfo& duplex = *manager.getAudioDeviceInfo(7);
    const AudioDeviceInfo& input = *manager.getAudioDeviceInfo(2);
    const AudioDeviceInfo& output = *manager.getAudioDeviceInfo(0);
    EXPECT_EQ(duplex.apiName, "ALSA");
    EXPECT_EQ(duplex.baseName, "Out");
    EXPECT_EQ(duplex.maxInputs, 2);
    EXPECT_EQ(duplex.maxOutputs, 2);
    // The low latencies tell the two sides apart: input 2 has 0.012 where output 0 has 0.01, and
    // output 0 has 0.022 where input 2 has 0.02. Copying from the wrong side would fail here.
    EXPECT_EQ(duplex.defaultLowInputLatency, input.defaultLowInputLatency);
    EXPECT_EQ(duplex.defaultHighInputLatency, input.defaultHighInputLatency);
    EXPECT_EQ(duplex.defaultLowOutputLatency, output.defaultLowOutputLatency);
    EXPECT_EQ(duplex.defaultHighOutputLatency, output.defaultHighOutputLatency);
    EXPECT_EQ(duplex.defaultSampleRate, output.defaultSampleRate);

    EXPECT_TRUE(log.contains("Using FakeAudio V19.7"));
    EXPECT_TRUE(log.contains("Passed Pa_Initialize()"));
    // The count is the library's, taken without the paired duplex.
    EXPECT_TRUE(log.contains("Found 7: "));
    EXPECT_TRUE(log.contains("Dev:1"));
    EXPECT_TRUE(log.contains("Name = Out_1(out) Max Inputs = 0, Max Outputs = 2"));
    EXPECT_TRUE(log.contains("System name = Out_1"));
    EXPECT_TRUE(log.contains("API = JACK Audio Connection Kit"));
    EXPECT_TRUE(log.contains("This device is way screwed up!"));
    EXPECT_TRUE(log.contains("Dev: 5 pointer is 0! skipping device"));
    EXPECT_TRUE(log.contains(std::string(79, '-')));
    EXPECT_NE(portAudio.debugPrint, nullptr);
}

TEST_F(DeviceListTest, UserDuplexesComeFromTheSettingInGroupsOfFour)
{
    portAudio.devices = {
        FakePortAudio::device("Mic", 0, 2, 0),      // 0
        FakePortAudio::device("Speakers", 0, 0, 6), // 1
        FakePortAudio::device("Mic", 1, 1, 0),      // 2
    };
    // Each group reads API, input, output, new name. The first is complete and matches. The second
    // names an output that does not exist, the third asks JACK for Speakers, which only ALSA has,
    // and the last stops after two fields.
    Prefs::writeString(
        SettingsKeys::AudioDevices_userDuplexes,
        "ALSA;Mic;Speakers;Studio;ALSA;Mic;Nowhere;Lost;JACK Audio Connection Kit;Mic;Speakers;"
        "Wrong API;ALSA;Mic;");
    manager.init();

    // Three devices and one user duplex: the groups that fail add no record, not even an invalid
    // one.
    ASSERT_EQ(manager.getNumAudioDevices(), 4);
    const AudioDeviceInfo& studio = *manager.getAudioDeviceInfo(3);
    EXPECT_EQ(studio.displayName, "Studio(duplex)");
    EXPECT_EQ(studio.baseName, "Studio");
    EXPECT_EQ(studio.apiName, "ALSA");
    EXPECT_EQ(studio.kind, DeviceKindDuplex);
    EXPECT_EQ(studio.inputDevice, 0);
    EXPECT_EQ(studio.outputDevice, 1);
    EXPECT_EQ(studio.maxInputs, 2);
    EXPECT_EQ(studio.maxOutputs, 6);
    EXPECT_TRUE(studio.listed && studio.available && studio.valid);

    // The attempt is logged even for the groups that then find no device, so the log shows which
    // settings were tried.
    EXPECT_EQ(log.count("Attempting to create the following user duplex: ALSA - Mic - Speakers"), 1u);
    EXPECT_EQ(log.count("Attempting to create the following user duplex: ALSA - Mic - Nowhere"), 1u);
    EXPECT_EQ(log.count("Attempting to create the following user duplex: JACK Audio Connection Kit - Mic - "
                        "Speakers"),
              1u);
    // The incomplete group is not attempted at all. Two lines above begin with this same text, so
    // the count of 0 relies on count() comparing whole lines.
    EXPECT_EQ(log.count("Attempting to create the following user duplex: ALSA - Mic - "), 0u);
}

TEST_F(DeviceListTest, FailuresOfTheLibraryLeaveTheAudioListEmptyAndTheRestGoesOn)
{
    struct Case
    {
        const char* name;
        int initializeError;
        bool throwOnInitialize;
        int count;
        std::vector<std::string> lines;
    };
    // Both initialisation failures still expect the line "Passed Pa_Initialize()": it marks that
    // the call is over, not that it succeeded.
    const Case cases[] = {
        {"init error",
         -10000,
         false,
         1,
         {"Pa_Initialize Error number: -10000 Error message: fake error -10000", "Passed Pa_Initialize()"}},
        {"init throws",
         0,
         true,
         1,
         {"Unknown exception while calling Pa_Initialize()!", "Passed Pa_Initialize()"}},
        {"count error",
         0,
         false,
         -9999,
         {"ERROR: Pa_CountDevices returned -9999", "An error occurred while using the portaudio stream",
          "Error number: -9999 Error message: fake error -9999"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakePortAudio library;
        // The table holds a usable device, so an empty list can only come from the failure.
        library.devices = {FakePortAudio::device("Out", 0, 0, 2)};
        library.initializeError = c.initializeError;
        library.throwOnInitialize = c.throwOnInitialize;
        library.countOverride = c.count;
        test::FakeMIDIDriver ports;
        ports.addPort(1, "Keys", 1, 0);
        test::LogCapture captured;
        {
            // The inner scope destroys the manager before the log and the counter are read, so
            // whatever its destructor does is included.
            DeviceManager devices;
            devices.setPortAudioLibrary(&library);
            devices.setMIDIDriver(&ports);
            devices.init();
            EXPECT_EQ(devices.getNumAudioDevices(), 0);
            // The MIDI ports are still enumerated after the audio side has failed.
            EXPECT_NE(devices.getMIDIDeviceRecord(1), nullptr);
        }
        for (const std::string& line : c.lines)
            EXPECT_TRUE(captured.contains(line)) << line;
        // A negative count comes after a successful initialisation, so the library is terminated,
        // and only once even though the manager is destroyed afterwards. When initialisation
        // itself failed there is nothing to terminate.
        EXPECT_EQ(library.terminateCalls, c.count < 0 ? 1 : 0);
    }
}

TEST_F(DeviceListTest, ADeviceThatThrowsStaysListedAsInvalid)
{
    portAudio.devices = {FakePortAudio::device("A", 0, 0, 2), FakePortAudio::device("B", 0, 0, 2),
                         FakePortAudio::device("C", 0, 0, 2)};
    // The failing device is the middle one, so the listed device after it shows that the
    // enumeration went on.
    portAudio.throwingDevice = 1;
    manager.init();
    ASSERT_EQ(manager.getNumAudioDevices(), 3);
    EXPECT_FALSE(manager.getAudioDeviceInfo(1)->valid);
    EXPECT_FALSE(manager.getAudioDeviceInfo(1)->listed);
    EXPECT_TRUE(manager.getAudioDeviceInfo(2)->listed);
    EXPECT_TRUE(log.contains(" has caused an unknown exception while trunel fetched info from it"));
}

TEST_F(DeviceListTest, SlaveModeMakesTheOneSlaveRecordAndLeavesPortAudioAlone)
{
    portAudio.devices = {FakePortAudio::device("Out", 0, 0, 2)};
    manager.setSlaveMode(true);
    // init() returns 1 in slave mode, against 0 in the normal mode.
    EXPECT_EQ(manager.init(), 1);
    // The fake table does hold a device, so 0 shows that it was not read.
    EXPECT_EQ(manager.getNumAudioDevices(), 0);
    ASSERT_EQ(manager.getNumSlaveDevices(), 1);
    const SlaveDeviceInfo& slave = *manager.getSlaveDeviceInfo(0);
    EXPECT_EQ(slave.name, "Trunel ReWire");
    EXPECT_EQ(slave.apiName, "ReWire");
    EXPECT_EQ(slave.maxInputs, 0);
    EXPECT_EQ(slave.maxOutputs, 96);
    EXPECT_EQ(slave.kind, DeviceKindDuplex);
    EXPECT_TRUE(slave.available && slave.valid);
    EXPECT_EQ(manager.getSlaveDeviceInfo(1), nullptr);
    EXPECT_TRUE(log.contains("Slave_0 Trunel ReWire"));
    manager.close();
    // Read after close(), so neither opening nor closing the manager has touched the library.
    EXPECT_EQ(portAudio.initializeCalls, 0);
    EXPECT_EQ(portAudio.terminateCalls, 0);
    EXPECT_FALSE(log.contains("Using FakeAudio V19.7"));
}

TEST_F(DeviceListTest, CloseTerminatesOnceAndEmptiesEveryList)
{
    portAudio.devices = {FakePortAudio::device("Out", 0, 0, 2)};
    midi.addPort(4, "Keys", 1, 0);
    EXPECT_EQ(manager.init(), 0);
    EXPECT_TRUE(log.contains("Now enumerating Slave Devices..."));
    manager.close();
    // The second close() must not terminate the library again, but it does clear the MIDI driver
    // again: one terminate and two clears in the end.
    manager.close();
    EXPECT_EQ(portAudio.terminateCalls, 1);
    EXPECT_EQ(manager.getNumAudioDevices(), 0);
    EXPECT_EQ(manager.getMIDIDeviceRecord(4), nullptr);
    EXPECT_EQ(midi.clearCalls, 2);
    EXPECT_TRUE(log.contains("DeviceManager::close() in"));
    EXPECT_TRUE(log.contains("Passed Pa_Terminate()"));
    EXPECT_TRUE(log.contains("DeviceManager::close() out"));
}

TEST_F(DeviceListTest, MIDIPortsAreNamedUniquelyPerDirectionAndLoggedInNumberOrder)
{
    // The ports are added out of order on purpose; the records must come back as 3, 5, 6, 7, 9.
    midi.addPort(7, "Synth", 0, 1);
    midi.addPort(3, "Keys", 1, 0);
    midi.addPort(5, "Keys", 1, 0, "virtual");
    midi.addPort(6, "Keys", 0, 1);
    midi.addPort(9, "Odd", 0, 0);
    manager.init();

    std::vector<MIDIDeviceRecord*> records;
    manager.listMIDIDevices(records);
    ASSERT_EQ(records.size(), 5u);
    struct Expected
    {
        int number;
        const char* uniqueName;
        const char* displayName;
        int kind, isInput, isOutput;
    };
    // Port 5 becomes Keys_1 because port 3 already has that name among the inputs, and its
    // different interface does not matter. Port 6 keeps Keys since outputs have their own names.
    // Port 9, without a direction, keeps its unique name but gets an empty display name.
    const Expected table[] = {
        {3, "Keys", "Keys(in)", 0, 1, 0},  {5, "Keys_1", "Keys_1(in)", 0, 1, 0},
        {6, "Keys", "Keys(out)", 1, 0, 1}, {7, "Synth", "Synth(out)", 1, 0, 1},
        {9, "Odd", "", 0, 0, 0},
    };
    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]->deviceIndex, table[i].number);
        EXPECT_EQ(records[i]->uniqueName, table[i].uniqueName);
        EXPECT_EQ(records[i]->nameInSet, table[i].uniqueName);
        EXPECT_EQ(records[i]->displayName, table[i].displayName);
        EXPECT_EQ(records[i]->kind, table[i].kind);
        EXPECT_EQ(records[i]->isInput, table[i].isInput);
        EXPECT_EQ(records[i]->isOutput, table[i].isOutput);
        EXPECT_TRUE(records[i]->available);
        EXPECT_TRUE(records[i]->valid);
    }
    EXPECT_EQ(manager.getMIDIDeviceRecord(5)->interfaceName, "virtual");
    EXPECT_EQ(manager.getMIDIDeviceRecord(4), nullptr);
    // The number in the label is the position in the list and not the port number: port 7 is
    // MIDI_3.
    EXPECT_TRUE(log.contains("MIDI_0 interf:*ALSA* Keys input"));
    EXPECT_TRUE(log.contains("MIDI_1 interf:*virtual* Keys_1 input"));
    EXPECT_TRUE(log.contains("MIDI_3 interf:*ALSA* Synth output"));
    EXPECT_TRUE(log.contains("MIDI_4 interf:*ALSA* Odd device is VERY strange"));
}

// A port that goes deactivates the module holding it; a port of the name
// that module remembers coming back rebinds the module to the new port.
TEST_F(DeviceListTest, HotPlugDeactivatesTheHolderAndRebindsTheModuleThatRemembersThePort)
{
    test::RecordingContext context;
    test::ConstantModule earlier(0.0f), holder(0.0f);
    earlier.setContext(&context);
    holder.setContext(&context);
    // The id of the module that must not be chosen sorts first, so the expected rebind of the
    // holder cannot come from simply taking the lowest id.
    ASSERT_LT(earlier.getUID(), holder.getUID());
    midi.addPort(3, "Keys", 1, 0);
    manager.init();
    MIDIDeviceRecord* record = manager.getMIDIDeviceRecord(3);
    // The record is put into its held state by hand, as no instance acquires the port here.
    manager.setMIDIDeviceModule(3, &holder);
    record->available = false;

    manager.midiDeviceRemoved(3);
    EXPECT_FALSE(holder.isActive());
    // Taking the events also empties the context, so the check after the port's return sees new
    // events only.
    std::vector<InstanceEvent> events = context.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InstanceEventRedrawCanvas);
    EXPECT_EQ(factory.withdrawn, std::vector<int>{3});
    EXPECT_EQ(manager.getMIDIDeviceRecord(3), nullptr);

    // What the deactivated module and an older one remember.
    manager.registerMIDIInputName(earlier.getUID(), "Keys");
    manager.registerMIDIInputName(holder.getUID(), "Keys");
    // An output remembers the same name, yet the returning port is an input: the single event
    // below shows that the two directions are matched apart.
    manager.registerMIDIOutputName("UID_output", "Keys");
    midi.removePort(3);
    // The port returns as 12 instead of 3, so the module must be found by the port's name.
    midi.addPort(12, "Keys", 1, 0);
    manager.midiDeviceAdded(12);

    ASSERT_NE(manager.getMIDIDeviceRecord(12), nullptr);
    EXPECT_EQ(manager.getMIDIDeviceRecord(12)->uniqueName, "Keys"); // the old name was freed
    ASSERT_EQ(factory.offered.size(), 1u);
    EXPECT_EQ(factory.offered[0].first, 12);
    events = context.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InstanceEventReplaceTrunel);
    // The event pairs the id of the module to replace with the identifier the factory has just
    // given the new port, here MidiInput_100, the first one offered.
    EXPECT_EQ(events[0].getTrunelId(), holder.getUID());
    EXPECT_EQ(events[0].getText(), factory.offered[0].second);
    // The replace is only posted here: until it has run, the inactive
    // holder keeps its claim, so a port's next return would try again.
    EXPECT_EQ(manager.getRememberedMIDIInputNames().count(holder.getUID()), 1u);
    EXPECT_EQ(manager.getRememberedMIDIInputNames().count(earlier.getUID()), 1u);
    EXPECT_EQ(manager.getRememberedMIDIOutputNames().size(), 1u);

    // A port no module remembers only gets its record and its offer.
    midi.addPort(13, "Pads", 1, 0);
    manager.midiDeviceAdded(13);
    EXPECT_TRUE(context.takeEvents().empty());
    EXPECT_EQ(factory.offered.size(), 2u);
    // A removal of a number without a record only withdraws the offer.
    manager.midiDeviceRemoved(40);
    // The factory is told of each removal, whether or not the manager had a record: 3 had one, 40
    // did not.
    EXPECT_EQ(factory.withdrawn, (std::vector<int>{3, 40}));
}

TEST_F(DeviceListTest, RememberedNamesAreReplacedPerIdAndForgotten)
{
    manager.registerMIDIInputName("UID_1", "Keys");
    // An id holds one name per direction, so the second call replaces Keys with Pads.
    manager.registerMIDIInputName("UID_1", "Pads");
    manager.registerMIDIOutputName("UID_1", "Synth");
    EXPECT_EQ(manager.getRememberedMIDIInputNames().at("UID_1"), "Pads");
    // Inputs and outputs are remembered separately, so forgetting the input name leaves Synth
    // under the same id.
    manager.unregisterMIDIInputName("UID_1");
    EXPECT_TRUE(manager.getRememberedMIDIInputNames().empty());
    EXPECT_EQ(manager.getRememberedMIDIOutputNames().at("UID_1"), "Synth");
    manager.unregisterMIDIOutputName("UID_1");
    EXPECT_TRUE(manager.getRememberedMIDIOutputNames().empty());
}

} // namespace
} // namespace zentor
