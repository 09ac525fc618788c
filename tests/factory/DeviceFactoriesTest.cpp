// The device factories over a device directory of plain tables.

#include "FactoryFakes.h"

#include "engine_records/InstanceEvent.h"
#include "factory/AudioDeviceFactory.h"
#include "factory/MIDIDeviceFactory.h"
#include "factory/ReWireDeviceFactory.h"
#include "factory/SlaveDeviceFactory.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zentor
{
namespace
{

using test::FakeModule;
using test::listOf;
using test::TableDeviceDirectory;

// One expected row. Plain C strings let a whole table be written in braces; alternateName is held
// against the description's reference.
struct Listed
{
    const char* identifier;
    const char* displayName;
    const char* menuPath;
    const char* alternateName;
};

// Compares row by row, so the order of the list is part of the expectation, and wants kind 0 of
// each row as well.
void expectListed(TrunelFactory& factory, const std::vector<Listed>& expected)
{
    const std::vector<TrunelDescription> list = listOf(factory);
    // The loop indexes both vectors by the size of the list, so unequal sizes must stop here.
    // ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE(expected[i].identifier);
        EXPECT_EQ(list[i].identifier, expected[i].identifier);
        EXPECT_EQ(list[i].displayName, expected[i].displayName);
        EXPECT_EQ(list[i].menuPath, expected[i].menuPath);
        EXPECT_EQ(list[i].reference, expected[i].alternateName);
        EXPECT_EQ(list[i].kind, 0);
    }
}

// The single name a module asked for through its context.
std::string requestedName(test::RecordingContext& context)
{
    // Anything but exactly one rename gives a marker that equals no device name in the tables, so
    // the caller's comparison fails and shows why.
    std::vector<InstanceEvent> events = context.takeEvents();
    if (events.size() != 1 || events[0].kind != InstanceEventRenameTrunel)
        return "<no single rename>";
    return std::string(events[0].getText());
}

std::vector<std::string> argumentsOf(Trunel* module)
{
    // The cast gives null for a null module as well as for one of another type. The marker has a
    // single element, so at(1) on it throws.
    auto* fake = dynamic_cast<FakeModule*>(module);
    return fake ? fake->arguments : std::vector<std::string>{"<not made by the maker>"};
}

class DeviceFactoriesTest : public ::testing::Test
{
protected:
    DeviceFactoriesTest()
    {
        // The first module of the process logs the settings it loads.
        FakeModule first("first", "first");
        // The setting outlives this fixture while the maker does not, so the destructor has to
        // take it back.
        setDeviceModuleMaker(&maker);

        using test::audioDevice;
        // A row's position is its device index, while the numbers in identifiers count per kind:
        // row 4, "Out_1(out)", is the second listed output and becomes AudioOutput_1. Kind 0 is an
        // input, 1 an output, 2 a duplex.
        directory.audio = {
            audioDevice(0, "Mic(in)", "ALSA", 2, 0), // input only: not offered
            audioDevice(1, "Out(out)", "ALSA", 0, 2),    audioDevice(2, "Card(duplex)", "JACK", 2, 2),
            audioDevice(1, "Broken(out)", "ALSA", 0, 2), audioDevice(1, "Out_1(out)", "ALSA", 0, 8),
            audioDevice(2, "Mic(duplex)", "ALSA", 2, 2), audioDevice(0, "Line(in)", "ALSA", 2, 0),
            audioDevice(1, "Held(out)", "ALSA", 0, 2),
        };
        // Row 3, "Broken(out)", is left out of the list and uses up no number, or "Out_1(out)"
        // would be AudioOutput_2.
        directory.audio[3].valid = false;
        directory.audio[6].offered = true; // an input that is offered: listed, never claimable
        directory.audio[7].found = false;

        // "Keys" is both input 0 and output 6, and "Loop" both virtual input 3 and virtual output
        // 4, so a name alone does not settle the port. The lookup cases further down build on
        // this.
        directory.addMIDIPort(0, 0, "Keys");
        directory.addMIDIPort(1, 1, "Synth");
        directory.addMIDIPort(2, 0, "Pads");
        // A port without a key is still listed, with an empty reference.
        directory.midi[2].key.clear();
        directory.addMIDIPort(3, 0, "Loop", true);
        directory.addMIDIPort(4, 1, "Loop", true);
        directory.addMIDIPort(5, 0, "Gone");
        directory.midi[5].present = false;
        directory.addMIDIPort(6, 1, "Keys");

        // Differs from the duplex in kind and name only; kind 0 puts it under "Slave Devices" as
        // SlaveInput_0.
        SlaveDeviceEntry side = test::slaveDuplex();
        side.kind = 0;
        side.name = "Side";
        SlaveDeviceEntry unusable = test::slaveDuplex();
        unusable.usable = false;
        directory.slaves = {test::slaveDuplex(), unusable, side};

        // Each row is name, offered, free. Drums stands before Bass here, yet the expected list
        // has Bass first.
        rewire.devices = {{"Drums", true, true}, {"Trunel", false, true}, {"Bass", true, true}};
    }
    // Members die after this body, so the maker is still alive while the pointer to it is dropped.
    ~DeviceFactoriesTest() override { setDeviceModuleMaker(nullptr); }

    TableDeviceDirectory directory;
    test::TableReWireDirectory rewire;
    test::RecordingDeviceModuleMaker maker;
    // An audio or slave claim made with this context lasts for the whole test, so a further claim
    // that is meant to succeed needs another context.
    test::RecordingContext context;
};

TEST_F(DeviceFactoriesTest, EachFactoryListsItsDevicesWithIdentifiersAndMenuPathsPerKind)
{
    AudioDeviceFactory audio(directory);
    expectListed(audio,
                 {
                     {"AudioDuplex_0", "Card(duplex)", "Audio Devices\tDuplex\tJACK\tCard(duplex)", ""},
                     {"AudioDuplex_1", "Mic(duplex)", "Audio Devices\tDuplex\tALSA\tMic(duplex)", ""},
                     {"AudioInput_0", "Line(in)", "Audio Devices\tInput\tALSA\tLine(in)", ""},
                     {"AudioOutput_0", "Out(out)", "Audio Devices\tOutput\tALSA\tOut(out)", ""},
                     {"AudioOutput_1", "Out_1(out)", "Audio Devices\tOutput\tALSA\tOut_1(out)", ""},
                 });

    // Virtual ports share one counter for both directions, so the "Loop" output is MidiVirtual_1,
    // but their menu path still goes by direction.
    MIDIDeviceFactory midi(directory);
    expectListed(midi, {
                           {"MidiInput_0", "Keys", "MIDI Devices\tInput\tKeys", "Keys(in)"},
                           {"MidiInput_1", "Pads", "MIDI Devices\tInput\tPads", ""},
                           {"MidiOutput_0", "Synth", "MIDI Devices\tOutput\tSynth", "Synth(out)"},
                           {"MidiOutput_1", "Keys", "MIDI Devices\tOutput\tKeys", "Keys(out)"},
                           {"MidiVirtual_0", "Loop", "MIDI Devices\tInput\tLoop", "Loop(in)"},
                           {"MidiVirtual_1", "Loop", "MIDI Devices\tOutput\tLoop", "Loop(out)"},
                       });

    SlaveDeviceFactory slave(directory);
    expectListed(slave, {
                            {"SlaveDuplex_0", "ReWire", "ReWire Device\tReWire", ""},
                            {"SlaveInput_0", "Side", "Slave Devices\tInput\tSide", ""},
                        });

    // Here the device name itself is the identifier, without prefix or counter.
    ReWireDeviceFactory rewireFactory(&rewire);
    expectListed(rewireFactory, {
                                    {"Bass", "Bass", "ReWire Devices\tBass", ""},
                                    {"Drums", "Drums", "ReWire Devices\tDrums", ""},
                                });

    // The list is appended to what the caller holds.
    std::vector<TrunelDescription> list{TrunelDescription("earlier", "", "", "", 0)};
    audio.getDescriptions(list);
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].identifier, "earlier");
}

// Takes both ways to a device, by identifier and by recorded name, and both grounds for a refused
// claim: the context already holds a device, or the device has no output.
TEST_F(DeviceFactoriesTest, AnAudioDeviceModuleTakesTheDeviceForItsInstance)
{
    AudioDeviceFactory factory(directory);
    std::unique_ptr<Trunel> card(factory.createTrunel(&context, "AudioDuplex_0"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->getTypeId(), "AudioDuplex_0");
    // The order is tag, device index, inputs, outputs, kind. The index is row 2 of the table, not
    // the 0 of the identifier.
    EXPECT_EQ(argumentsOf(card.get()), (std::vector<std::string>{"audio", "2", "2", "2", "2"}));
    EXPECT_EQ(card->getContext(), &context);
    EXPECT_EQ(requestedName(context), "Card(duplex)")
        << "renamed through its context, so the context came first";
    EXPECT_EQ(directory.audioModules[2], card.get());

    // One device per instance; the refusal is the user's to read.
    try
    {
        // The context holds "Card(duplex)" already, so the directory refuses the claim and the
        // factory turns that into an exception. The unique_ptr would free a module made against
        // expectation.
        std::unique_ptr<Trunel> second(factory.createTrunel(&context, "AudioOutput_0"));
        FAIL() << "a second audio device was made";
    }
    catch (const InstantiationException& refused)
    {
        EXPECT_STREQ(refused.what(), "Only one audio device on the patchbay at the same time");
    }

    // A device without an output channel cannot be had either.
    test::RecordingContext other;
    // This context holds nothing, so the refusal comes from the zero outputs of "Line(in)". A
    // refused claim enters no holder, which leaves the context able to claim "Out_1(out)" next.
    EXPECT_THROW(factory.createTrunel(&other, "AudioInput_0"), InstantiationException);

    // Found by the display name a patch recorded; the identifier is not used.
    std::unique_ptr<Trunel> out(factory.createDeviceTrunel(&other, "Out_1(out)", "AudioDuplex_9"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->getTypeId(), "AudioOutput_1");
    EXPECT_EQ(argumentsOf(out.get()), (std::vector<std::string>{"audio", "4", "0", "8", "1"}));
    EXPECT_EQ(requestedName(other), "Out_1(out)");
    // AudioOutput_0 does exist, so null shows that the identifier is no fallback for an unknown
    // name. No claim is tried either: this context holds a device by now, and a refusal would
    // throw.
    EXPECT_EQ(factory.createDeviceTrunel(&other, "Nobody(out)", "AudioOutput_0"), nullptr);
}

TEST_F(DeviceFactoriesTest, AnAudioDeviceThatIsHeldOrCannotBeMadeIsNotClaimed)
{
    AudioDeviceFactory factory(directory);
    // Changed after the factory was built, so the entry is still listed and the record must be
    // read again at creation. The outcome is null, not the exception of a refused claim.
    directory.audio[2].found = false; // a module holds it since the list was made
    EXPECT_EQ(factory.createTrunel(&context, "AudioDuplex_0"), nullptr);
    EXPECT_EQ(factory.createTrunel(&context, "AudioDuplex_7"), nullptr);

    setDeviceModuleMaker(nullptr);
    EXPECT_EQ(factory.createTrunel(&context, "AudioOutput_0"), nullptr);
    // The table has no way to give a claim back, so an empty set proves that none succeeded, even
    // for the device that only lacked a maker.
    EXPECT_TRUE(directory.holders.empty());
    EXPECT_EQ(maker.made, 0);
}

TEST_F(DeviceFactoriesTest, AMIDIPortInUseGivesNullAndTheErrorLine)
{
    MIDIDeviceFactory factory(directory);
    std::unique_ptr<Trunel> keys(factory.createTrunel(&context, "MidiInput_0"));
    ASSERT_TRUE(keys);
    // The order is tag, port index, isInput, isOutput, direction; an input has direction 0.
    EXPECT_EQ(argumentsOf(keys.get()), (std::vector<std::string>{"midi", "0", "1", "0", "0"}));
    EXPECT_EQ(requestedName(context), "Keys");
    EXPECT_EQ(directory.midiModules[0], keys.get());

    // The table does not mark a port as used when its module is set, so the test does it by hand.
    directory.midi[0].free = false;
    test::LogCapture log;
    EXPECT_EQ(factory.createTrunel(&context, "MidiInput_0"), nullptr);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"device not available, already there?"}));
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix "E:".
    EXPECT_EQ(log.lines().at(0).rfind("E:", 0), 0u);
    EXPECT_EQ(factory.createTrunel(&context, "MidiInput_9"), nullptr);
}

TEST_F(DeviceFactoriesTest, AMIDIPortRecordedByNameIsFoundByKindThenByKey)
{
    struct Case
    {
        const char* deviceName;
        const char* identifier;
        int flag;         // -1: the form without a flag
        int expectedPort; // -1: null
    };
    // The number in the identifier plays no part: "Keys" with MidiOutput_3 finds output 6 although
    // no such identifier is listed. With a flag, kind and direction must both fit: "Keys" with
    // MidiInput_2 and flag 0 wants an input that is an output, hence null. "Pattern" names no
    // kind, so the flag alone picks port 6. The last case shows that the key is not tried when a
    // flag is given.
    const Case cases[] = {
        // An input and an output carry the name: the identifier's kind decides.
        {"Keys", "MidiOutput_3", -1, 6},
        {"Keys", "MidiInput_7", -1, 0},
        // No kind in the identifier: the first entry of the name decides.
        {"Keys", "MidiVirtual_0", -1, 0},
        {"Loop", "MidiVirtual_0", -1, 3},
        // No entry of that name: the port key.
        {"Keys(out)", "MidiOutput_0", -1, 6},
        {"Synth(out)", "MidiInput_0", -1, 1},
        {"Nobody", "MidiInput_0", -1, -1},
        // With a flag: nonzero an input, 0 an output, of the identifier's kind.
        {"Loop", "MidiVirtual_5", 0, 4},
        {"Loop", "MidiVirtual_5", 1, 3},
        {"Keys", "MidiInput_2", 0, -1},
        {"Keys", "MidiInput_2", 1, 0},
        {"Keys", "Pattern", 0, 6},
        {"Keys(in)", "MidiInput_0", 1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.deviceName) + " " + c.identifier + " flag " + std::to_string(c.flag));
        MIDIDeviceFactory factory(directory);
        std::unique_ptr<Trunel> module(
            c.flag < 0 ? factory.createDeviceTrunel(&context, c.deviceName, c.identifier)
                       : factory.createDeviceTrunel(&context, c.deviceName, c.identifier, c.flag));
        // Drops the rename of this case, so that events do not pile up in the shared context.
        context.takeEvents();
        if (c.expectedPort < 0)
        {
            EXPECT_FALSE(module);
            continue;
        }
        ASSERT_TRUE(module);
        // Element 0 is the tag "midi", element 1 the port index the maker was given.
        EXPECT_EQ(argumentsOf(module.get()).at(1), std::to_string(c.expectedPort));
    }

    // A match whose port is in use gives null; the input of that name is not tried.
    MIDIDeviceFactory factory(directory);
    // Port 6 is the "Keys" output. The three calls reach it by name, by name with a flag, and by
    // key.
    directory.midi[6].free = false;
    EXPECT_EQ(factory.createDeviceTrunel(&context, "Keys", "MidiOutput_3"), nullptr);
    EXPECT_EQ(factory.createDeviceTrunel(&context, "Keys", "MidiOutput_3", 0), nullptr);
    EXPECT_EQ(factory.createDeviceTrunel(&context, "Keys(out)", "MidiOutput_3"), nullptr);
}

TEST_F(DeviceFactoriesTest, MIDICountersOnlyGrowAcrossRemoveAndAddAndQueueWithoutAFront)
{
    // A directory of its own, so the counters start from these two ports and not from the
    // fixture's table.
    TableDeviceDirectory ports;
    ports.addMIDIPort(10, 0, "First");
    ports.addMIDIPort(11, 0, "Second");
    MIDIDeviceFactory factory(ports);
    expectListed(factory, {
                              {"MidiInput_0", "First", "MIDI Devices\tInput\tFirst", "First(in)"},
                              {"MidiInput_1", "Second", "MIDI Devices\tInput\tSecond", "Second(in)"},
                          });

    // The device manager reports through the port interface.
    EXPECT_EQ(ports.follower, &factory);
    // Frees MidiInput_1, but its number is not given out again: the same port comes back as
    // MidiInput_2.
    factory.removePort(11);
    factory.deviceRemoved(99); // no entry: nothing
    // A preset text makes visible whether a call wrote to its output parameter.
    std::string identifier = "untouched";
    factory.addPort(11, identifier);
    EXPECT_EQ(identifier, "MidiInput_2");

    ports.addMIDIPort(20, 0, "Loop", true);
    ports.addMIDIPort(21, 1, "Loop", true);
    factory.deviceAdded(20, identifier);
    EXPECT_EQ(identifier, "MidiVirtual_0");
    factory.deviceAdded(21, identifier);
    EXPECT_EQ(identifier, "MidiVirtual_1");

    // A record that is not present, or none at all, changes nothing.
    ports.addMIDIPort(30, 1, "Ghost");
    ports.midi[30].present = false;
    identifier = "untouched";
    factory.deviceAdded(30, identifier);
    factory.deviceAdded(31, identifier);
    EXPECT_EQ(identifier, "untouched");
    // MidiInput_0, MidiInput_2 and the two virtual ports; the Ghost port and the unknown 31 added
    // nothing.
    EXPECT_EQ(listOf(factory).size(), 4u);

    // Without a front, a rename changes nothing and the changes wait in the queues.
    factory.deviceRenamed(10, "Renamed");
    EXPECT_EQ(listOf(factory).at(0).displayName, "First");
    std::vector<TrunelDescription> added;
    factory.getPendingAdded(added);
    // The two ports listed at construction are not among these, only those added later, in the
    // order they were added.
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].identifier, "MidiInput_2");
    EXPECT_EQ(added[2].identifier, "MidiVirtual_1");
    std::vector<TrunelDescription> removed;
    factory.getPendingRemoved(removed);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].identifier, "MidiInput_1");
    factory.clearPendingAdded();
    factory.clearPendingRemoved();
    // Emptied first, so that anything found afterwards could only come from the queue.
    added.clear();
    factory.getPendingAdded(added);
    EXPECT_TRUE(added.empty());

    // The returning port is made under its new identifier; its key still finds it.
    std::unique_ptr<Trunel> second(factory.createDeviceTrunel(&context, "Second(in)", "MidiInput_1"));
    ASSERT_TRUE(second);
    // The patch recorded MidiInput_1, which no longer exists; the module carries the current
    // identifier instead.
    EXPECT_EQ(second->getTypeId(), "MidiInput_2");

    // A factory follows the ports while it lives.
    {
        MIDIDeviceFactory later(ports);
        EXPECT_EQ(ports.follower, &later);
    }
    // The directory keeps one follower. The later factory replaced the first and cleared the place
    // when it went, so the first, though still alive, is not put back.
    EXPECT_EQ(ports.follower, nullptr);
}

TEST_F(DeviceFactoriesTest, TheSlaveDeviceIsGivenOnceAndAnUnusableRecordIsLogged)
{
    SlaveDeviceFactory factory(directory);
    test::LogCapture log;
    std::unique_ptr<Trunel> link(factory.createTrunel(&context, "SlaveDuplex_0"));
    ASSERT_TRUE(link);
    // The order is tag, index, outputs, inputs, kind, name, given. The record's longName is
    // "Trunel ReWire", so "ReWire" can only be its name.
    EXPECT_EQ(argumentsOf(link.get()),
              (std::vector<std::string>{"slave", "0", "0", "96", "2", "ReWire", "1"}))
        << "the master application is named by the record's short name";
    EXPECT_EQ(requestedName(context), "ReWire");
    EXPECT_EQ(directory.slaveModules[0], link.get());
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"SlaveDeviceFactory new instance device"}));

    try
    {
        // The context still holds the slave device from above, so the claim is refused.
        std::unique_ptr<Trunel> second(factory.createTrunel(&context, "SlaveDuplex_0"));
        FAIL() << "a second slave device was made";
    }
    catch (const InstantiationException& refused)
    {
        EXPECT_STREQ(refused.what(), "Only one slave/audio device on the patchbay at the same time");
    }

    log.clear();
    directory.slaves[0].usable = false;
    // A fresh context rules out the one-device rule as the reason for the null that follows.
    test::RecordingContext other;
    EXPECT_EQ(factory.createTrunel(&other, "SlaveDuplex_0"), nullptr);
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"SlaveDeviceFactory new instance of slave device, bad type!!"}));
    // The unusable record is turned down before a claim, so this context could still take a
    // device.
    EXPECT_TRUE(directory.holders.count(&other) == 0);
}

TEST_F(DeviceFactoriesTest, AReWireDeviceIsMadeOnceAndKeepsItsOwnName)
{
    ReWireDeviceFactory factory(&rewire);
    std::unique_ptr<Trunel> drums(factory.createTrunel(&context, "Drums"));
    ASSERT_TRUE(drums);
    EXPECT_EQ(argumentsOf(drums.get()), (std::vector<std::string>{"rewire", "0"}));
    // Both pointers are compared by address: the maker must get the directory's own objects, not
    // copies.
    EXPECT_EQ(maker.lastReWireInfo, &rewire.devices[0]);
    EXPECT_EQ(maker.lastReWireContext, &rewire.contexts[0]);
    EXPECT_EQ(rewire.modules[0], drums.get());
    EXPECT_FALSE(rewire.devices[0].free);
    EXPECT_EQ(drums->getContext(), &context);
    EXPECT_TRUE(context.takeEvents().empty()) << "the factory does not rename it";

    test::LogCapture log;
    // The first creation claimed the device, so it is no longer free. Unlike a MIDI port in use,
    // this gives null without a log line.
    EXPECT_EQ(factory.createTrunel(&context, "Drums"), nullptr);
    EXPECT_EQ(factory.createTrunel(&context, "Trunel"), nullptr) << "not offered, not listed";
    EXPECT_TRUE(log.lines().empty());

    ReWireDeviceFactory withoutMixer(nullptr);
    EXPECT_TRUE(listOf(withoutMixer).empty()) << "no ReWire mixer side: no devices";
}

TEST_F(DeviceFactoriesTest, AfterClearNothingIsListedOrMade)
{
    AudioDeviceFactory audio(directory);
    MIDIDeviceFactory midi(directory);
    SlaveDeviceFactory slave(directory);
    ReWireDeviceFactory rewireFactory(&rewire);
    // Holds the factory by base reference, so one loop serves all four kinds.
    struct Case
    {
        TrunelFactory& factory;
        const char* identifier;
    };
    const Case cases[] = {
        {audio, "AudioOutput_0"}, {midi, "MidiInput_0"}, {slave, "SlaveDuplex_0"}, {rewireFactory, "Drums"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        c.factory.clear();
        EXPECT_TRUE(listOf(c.factory).empty());
        EXPECT_EQ(c.factory.createTrunel(&context, c.identifier), nullptr);
    }
    // The fixture's maker was installed throughout, so the nulls come from the emptied lists.
    EXPECT_EQ(maker.made, 0);
}

} // namespace
} // namespace zentor
