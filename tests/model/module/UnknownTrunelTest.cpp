/*
 * Checks the module that stands in for one whose type cannot be made: it keeps the type
 * identifier, name, channels, links, parameter values and stored values, and produces silence. If
 * the identifier is that of a MIDI port, init files the placeholder's UID and name with the
 * installed MissingMIDIPorts, and its destruction takes the entry out again. When a port of that
 * name appears, the device manager posts an event asking for the replacement. The device manager
 * and the installed list are shared by the whole process, so a test that changes them has to put
 * them back.
 */
#include "model/module/UnknownTrunel.h"
#include "engine/DeviceFakes.h"
#include "engine/DeviceManager.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/Singleton.h"
#include "model/TrunelFixture.h"
#include "model/midi/MissingMIDIPorts.h"
#include "model/parameters/Parameter.h"
#include "support/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using UnknownTrunelTest = TrunelTest;

// One object for the whole process: names, drivers and factories left in it would be seen by the
// next test.
DeviceManager& devices()
{
    return Singleton<DeviceManager>::instance();
}

TEST_F(UnknownTrunelTest, KeepsThePatchTypeAndStaysInactiveWithoutEditor)
{
    UnknownTrunel placeholder("com.maker.Reverb");
    EXPECT_EQ(placeholder.getTypeId(), "com.zentor.UnknownTrunel");
    EXPECT_EQ(placeholder.getOriginalTypeId(), "com.maker.Reverb");
    // Until a type name is set, the identifier serves as the type name and as the module's name.
    EXPECT_EQ(placeholder.getTypeName(), "com.maker.Reverb");
    EXPECT_EQ(placeholder.getName(), "com.maker.Reverb");
    EXPECT_FALSE(placeholder.isActive());
    EXPECT_EQ(placeholder.getGUIType(), EditorKindNone);
    EXPECT_TRUE(placeholder.hasFlags(0x78));
    EXPECT_FALSE(placeholder.hasFlags(TrunelFlags::MidiLearn));
    // Changes the shown type name alone; the identifier has to survive, as it says which module
    // the patch asked for.
    placeholder.setOriginalTypeName("Big Reverb");
    EXPECT_EQ(placeholder.getTypeName(), "Big Reverb");
    EXPECT_EQ(placeholder.getOriginalTypeId(), "com.maker.Reverb");

    ParameterList exposed;
    placeholder.collectExposedParameters(exposed);
    EXPECT_NE(placeholder.getParameter(BuiltinParameter::OpenUI), nullptr);
}

TEST_F(UnknownTrunelTest, AnUnknownParameterIdBecomesATextParameterHoldingTheValue)
{
    auto placeholder = make<UnknownTrunel>("com.maker.Reverb");
    // Id 7 does not exist yet, so the call creates the parameter and succeeds instead of refusing
    // the value.
    EXPECT_TRUE(placeholder->setParameter(7, "0.25"));
    Parameter* seven = placeholder->getParameter(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->getKind(), ParameterKind::Text);
    EXPECT_EQ(seven->getName(), "Parameter 7");
    // The value is kept as the text it came in, with no conversion to a number.
    EXPECT_EQ(seven->getTextValue(), "0.25");
    EXPECT_EQ(seven->getGuiType(), GuiType::NoGui);
    EXPECT_TRUE(seven->isExposed() && seven->isVisible());
    EXPECT_TRUE(placeholder->setParameter(7, "0.5"));
    // The second value goes into the same object, so pointers to the parameter stay valid and no
    // duplicate of the id appears.
    EXPECT_EQ(placeholder->getParameter(7), seven);
    EXPECT_EQ(seven->getTextValue(), "0.5");

    // Any module keeps an id it lacks the same way.
    ConstantModule constant;
    Parameter* kept = constant.getParameterOrPlaceholder(3);
    // No value was given for this id, so the new parameter starts with the text "0.0".
    EXPECT_EQ(kept->getTextValue(), "0.0");
    EXPECT_EQ(kept->getName(), "Parameter 3");
    EXPECT_EQ(constant.getParameterOrPlaceholder(3), kept);
}

// constant -> placeholder (two audio inputs): the link stands, nothing runs.
TEST_F(UnknownTrunelTest, KeepsChannelsAndLinksButProcessesNothing)
{
    auto placeholder = make<UnknownTrunel>("com.maker.Mixer");
    // The counts add up to five channels, which the checks below find as three inputs and two
    // outputs. They have to exist before the link, which ends at input 1.
    placeholder->setChannels(2, 1, 1, 0, 0, 0, 0, 1);
    auto constant = make<ConstantModule>(0.5f);
    linkModules(*constant, 0, *placeholder, 1);

    EXPECT_EQ(placeholder->getChannelList(ChannelDirectionInput).size(), 3u);
    EXPECT_EQ(placeholder->getChannelList(ChannelDirectionOutput).size(), 2u);
    EXPECT_TRUE(placeholder->isChannelConnected(ChannelDirectionInput, 1));
    ASSERT_EQ(placeholder->getInputLinks().size(), 1u);
    EXPECT_EQ(placeholder->getInputLinks()[0]->source, constant.get());

    const float* out = pullAudio(*placeholder, 0, 0);
    // The constant would deliver 0.5, so a zero shows that the input is not passed on. The process
    // count of 0 below shows that the source was not even asked.
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(constant->processCount(), 0);
    // Taken apart while both modules are still alive, since the link refers to its source by
    // pointer.
    unlinkModules(*constant, 0, *placeholder, 1);
}

TEST_F(UnknownTrunelTest, ChannelsBeforeTheSettingsFailWithTheirLine)
{
    LogCapture log;
    // Built directly and never initialised, so it has no settings when setChannels is called.
    UnknownTrunel placeholder("com.maker.Mixer");
    placeholder.setChannels(1, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(log.contains("UnknownTrunel::setChannels() create Channels failure"));
    // The failure leaves no input channel behind, although one was asked for first.
    EXPECT_TRUE(placeholder.getChannelList(ChannelDirectionInput).empty());
}

TEST_F(UnknownTrunelTest, StoredValuesAreKeptByKey)
{
    UnknownTrunel placeholder("MidiOutput_2");
    std::string value = "untouched";
    EXPECT_FALSE(placeholder.getStoredValue("MIDIFeedback", value));
    // A key that was not found leaves the caller's string alone, so a default can be put in it
    // beforehand.
    EXPECT_EQ(value, "untouched");
    placeholder.setStoredValue("MIDIFeedback", "UID_1,UID_2");
    // The same key again replaces the value and does not append to it: one entry is left, holding
    // "UID_3".
    placeholder.setStoredValue("MIDIFeedback", "UID_3");
    ASSERT_TRUE(placeholder.getStoredValue("MIDIFeedback", value));
    EXPECT_EQ(value, "UID_3");
    EXPECT_EQ(placeholder.getStoredValues().size(), 1u);
}

TEST_F(UnknownTrunelTest, AMissingMIDIPortIsRememberedWhileThePlaceholderLives)
{
    // The type identifier alone decides the list: "MidiInput_3" is remembered as an input,
    // "MidiOutput_4" as an output, and "com.maker.Synth" as neither.
    struct Case
    {
        const char* typeId;
        bool input;
        bool output;
    };
    for (const Case& c : {Case{"MidiInput_3", true, false}, Case{"MidiOutput_4", false, true},
                          Case{"com.maker.Synth", false, false}})
    {
        SCOPED_TRACE(c.typeId);
        auto placeholder = std::make_unique<UnknownTrunel>(c.typeId);
        // Set before init, because init files the entry under the name the placeholder has at that
        // moment.
        placeholder->setOriginalTypeName("Keys");
        ASSERT_TRUE(placeholder->init(&context, &dsp));
        // A copy, as the UID is still needed as the key after the placeholder has been destroyed.
        const std::string uid = placeholder->getUID();
        EXPECT_EQ(devices().getRememberedMIDIInputNames().count(uid), c.input ? 1u : 0u);
        EXPECT_EQ(devices().getRememberedMIDIOutputNames().count(uid), c.output ? 1u : 0u);
        if (c.input)
        {
            EXPECT_EQ(devices().getRememberedMIDIInputNames().at(uid), "Keys");
        }
        // Destroying the placeholder is what removes the entry; no other call is made for it.
        placeholder.reset();
        EXPECT_EQ(devices().getRememberedMIDIInputNames().count(uid), 0u);
        EXPECT_EQ(devices().getRememberedMIDIOutputNames().count(uid), 0u);
    }
}

// The engine installs the device manager as the list of missing ports; the
// placeholder files with whatever list is installed and works without one.
TEST_F(UnknownTrunelTest, AMissingPortGoesToTheInstalledListOrNowhere)
{
    // Writes each call down as one line of text, so a single comparison checks the calls, their
    // arguments and their order.
    struct RecordingPorts final : MissingMIDIPorts
    {
        std::vector<std::string> calls;
        void registerMIDIInputName(const std::string& id, const std::string& name) override
        {
            calls.push_back("in " + id + " " + name);
        }
        void registerMIDIOutputName(const std::string& id, const std::string& name) override
        {
            calls.push_back("out " + id + " " + name);
        }
        void unregisterMIDIInputName(const std::string& id) override { calls.push_back("in gone " + id); }
        void unregisterMIDIOutputName(const std::string& id) override { calls.push_back("out gone " + id); }
    };
    // Remembered so that it can be installed again at the end; the other tests rely on the
    // engine's list.
    MissingMIDIPorts* const engine = MissingMIDIPorts::installed();
    ASSERT_NE(engine, nullptr);
    RecordingPorts recording;
    std::vector<std::string> uids;
    // The first round has a list that records, the second has none at all. The casts give both
    // elements the same type, which the braced list needs.
    for (MissingMIDIPorts* ports :
         {static_cast<MissingMIDIPorts*>(&recording), static_cast<MissingMIDIPorts*>(nullptr)})
    {
        MissingMIDIPorts::install(ports);
        auto placeholder = std::make_unique<UnknownTrunel>("MidiOutput_2");
        placeholder->setOriginalTypeName("Synth");
        // Must succeed in the second round too, where there is no list to file with.
        EXPECT_TRUE(placeholder->init(&context, &dsp));
        uids.push_back(placeholder->getUID());
        // Destroyed while the list of this round is still installed, so that "out gone" reaches
        // the list that got the name.
        placeholder.reset();
    }
    // Needed before the test ends: recording is a local object, and the installed pointer must not
    // outlive it.
    MissingMIDIPorts::install(engine);
    // Exactly two calls, both with the first UID: the second round added nothing.
    EXPECT_EQ(recording.calls,
              (std::vector<std::string>{"out " + uids[0] + " Synth", "out gone " + uids[0]}));
    // The removal went to the recording list, so a name wrongly filed with the device manager
    // would still be found here.
    EXPECT_EQ(devices().getRememberedMIDIOutputNames().count(uids[0]), 0u);
}

// The port comes back: the instance is asked to replace the placeholder by
// a module of the port's new type identifier.
TEST_F(UnknownTrunelTest, APortOfTheRememberedNameComingBackAsksForTheReplacement)
{
    FakeMIDIDriver midi;
    FakeMIDIPortFactory factory;
    // The device manager gets plain pointers to local fakes, so both are set back to null at the
    // end of the test.
    devices().setMIDIDriver(&midi);
    devices().setMIDIPortFactory(&factory);
    auto placeholder = make<UnknownTrunel>("MidiInput_3");
    placeholder->setOriginalTypeName("Keys");
    ASSERT_TRUE(placeholder->init(&context, &dsp));
    // Throws away whatever was posted up to now, so that the single event counted below comes from
    // the returning port.
    context.takeEvents();

    // The name equals the one the placeholder was given; the match is made by name, as the new
    // port has its own number, 21.
    midi.addPort(21, "Keys", 1, 0);
    devices().midiDeviceAdded(21);
    const std::vector<InstanceEvent> events = context.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InstanceEventReplaceTrunel);
    EXPECT_EQ(events[0].getTrunelId(), placeholder->getUID());
    ASSERT_EQ(factory.offered.size(), 1u);
    // The second part of the factory's offer is the new type identifier, and the event carries it
    // as its text.
    EXPECT_EQ(events[0].getText(), factory.offered[0].second);
    // Only posted here: until the replace has run, the placeholder keeps its
    // claim.
    EXPECT_EQ(devices().getRememberedMIDIInputNames().count(placeholder->getUID()), 1u);

    // The port is removed while the fake driver is still set.
    devices().midiDeviceRemoved(21);
    devices().setMIDIDriver(nullptr);
    devices().setMIDIPortFactory(nullptr);
}

} // namespace
} // namespace zentor::test
