// The MIDI-to-parameter family: its registry rows and declarations, the
// clocked bridge (decoding without outputs, "Mute", the passthrough copy,
// the place on exactly one post-block list through settings changes), a
// learn run by a window that polls, and the key of a source's default
// encoding.

#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "foundation/SettingsKeys.h"
#include "model/midi/MIDIParamsSource.h"
#include "modules/midi/control/MIDIControlCCToParams.h"
#include "modules/midi/control/MIDIControlModules.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include "MIDIControlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Eighteen matches the nine ids the tick test below lists, each in a form without outputs and a
// form ending in "1" that passes its input on. Binding or dropping a row has to change the count
// here too.
TEST(MIDIControlModules, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindMIDIControlModules), 18u);
    expectBuiltIntoTheProgram(bindMIDIControlModules);
}

// What one type must declare when created from its registry row. The first and last parameters are
// given with their ids, so a shifted numbering fails as well as a wrong name.
struct DeclarationCase
{
    const char* type;
    const char* typeName;
    int audioIn, midiIn, midiOut;
    bool presets;
    int32_t editorKind;
    // Own parameters: "id name" of the first and last, and how many.
    const char* first;
    const char* last;
    size_t count;
    bool bulkSaved;
};

// GoogleTest prints a failing case through this operator; without it the struct would be dumped as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const DeclarationCase& c)
{
    return out << c.type;
}

class MIDIControlDeclaration : public ::testing::TestWithParam<DeclarationCase>
{
};

// The module is created by its type id, so the registry row and the declaration are checked
// together. Ports are counted per direction and kind, and no type here may have an audio output.
TEST_P(MIDIControlDeclaration, DeclaresItsPortsParametersAndFlags)
{
    const DeclarationCase& c = GetParam();
    ModuleBench bench(44100, 256);
    Trunel& module = bench.create(c.type);
    EXPECT_EQ(module.getTypeId(), c.type);
    EXPECT_EQ(module.getTypeName(), c.typeName);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionInput, ChannelKindAudio), c.audioIn);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 0);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionInput, ChannelKindMIDI), c.midiIn);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), c.midiOut);
    EXPECT_FALSE(module.hasFlags(TrunelFlags::MidiLearn));
    EXPECT_FALSE(module.hasFlags(TrunelFlags::RandomizeMutate));
    EXPECT_TRUE(module.hasFlags(TrunelFlags::ProcessingMode));
    EXPECT_EQ(module.hasFlags(TrunelFlags::Presets), c.presets);
    EXPECT_EQ(module.getGUIType(), c.editorKind);
    std::vector<Parameter*> own;
    // The walk ends at the first id without a parameter. A gap in the ids would therefore cut the
    // list short and show up in the count below.
    for (int32_t id = 0; Parameter* parameter = module.getParameter(id); ++id)
        own.push_back(parameter);
    // An assertion, not an expectation, because front() and back() on an empty list are undefined.
    ASSERT_EQ(own.size(), c.count);
    auto named = [](Parameter* p) { return std::to_string(p->getId()) + " " + p->getName(); };
    EXPECT_EQ(named(own.front()), c.first);
    EXPECT_EQ(named(own.back()), c.last);
    // The flag is true when every own parameter is saved, so a case with false passes as soon as
    // one of them is not; it does not tell which one.
    const size_t saved =
        size_t(std::count_if(own.begin(), own.end(), [](Parameter* p) { return p->isSaved(); }));
    EXPECT_EQ(saved == own.size(), c.bulkSaved);
}

// The counts follow from the numbering. 16 channels of 128 controllers take ids 0 to 2047 and the
// switch is 2048, giving 2049. 128 x 128 = 16384 parameter numbers plus one switch give 16385. The
// per-note types put their reset switch at 0 and note n at n + 1, so note 127 is id 128 of 129.
INSTANTIATE_TEST_SUITE_P(
    Types, MIDIControlDeclaration,
    ::testing::Values(
        DeclarationCase{"com.zentor.MIDICCToParams", "CC To Params", 0, 1, 0, false, EditorKindContainer,
                        "0 CC_000 Bank Select Channel  01", "2048 Assume Channel 1", 2049, false},
        DeclarationCase{"com.zentor.MIDICCToParams1", "CC To Params", 0, 1, 1, false, EditorKindContainer,
                        "0 CC_000 Bank Select Channel  01", "2048 Assume Channel 1", 2049, false},
        DeclarationCase{"com.zentor.MIDIRPNToParams", "RPN To Params", 0, 1, 0, false, EditorKindContainer,
                        "0 RPN_00000", "16384 Values are 7bit", 16385, false},
        DeclarationCase{"com.zentor.MIDINRPNToParams1", "NRPN To Params", 0, 1, 1, false, EditorKindNone,
                        "0 NRPN_00000", "16384 Values are 7bit", 16385, false},
        DeclarationCase{"com.zentor.MIDIAftertouchToParams", "Aftertouch To Params", 0, 1, 0, false,
                        EditorKindContainer, "0 Reset to 0 on Aftertouch value of 0", "128 Note_127 G10", 129,
                        false},
        DeclarationCase{"com.zentor.MIDINoteVelocityToParams1", "Note Velocity To Params", 0, 1, 1, false,
                        EditorKindContainer, "0 Reset to 0 on Note Off Message", "128 Note_127 G10", 129,
                        false},
        DeclarationCase{"com.zentor.MIDICPToParam", "Channel Pressure To Param", 0, 1, 0, false,
                        EditorKindNone, "0 Value", "0 Value", 1, false},
        DeclarationCase{"com.zentor.MIDIPCToParam1", "Program Change To Param", 0, 1, 1, false,
                        EditorKindNone, "0 Value", "0 Value", 1, false},
        DeclarationCase{"com.zentor.MIDINoteNumberToParam", "Note Number To Param", 0, 1, 0, false,
                        EditorKindContainer, "0 Reset to 0 when no note on", "1 Value", 2, false},
        DeclarationCase{"com.zentor.MIDINoteOnToValueList1", "Note On To Value List", 1, 1, 1, true,
                        EditorKindContainer, "0 Modulation", "1 Values", 2, true}));

// Id 0 is the reset switch, so note 60 is parameter 61. The octave in the name is the note divided
// by 12 with no offset: 60 / 12 gives C5, note 0 is C0, and note 127 = 10 x 12 + 7 is G10.
TEST(MIDIControlModules, TheNoteParametersCarryTheNoteNames)
{
    ModuleBench bench(44100, 256);
    Trunel& module = bench.create("com.zentor.MIDIAftertouchToParams");
    EXPECT_EQ(module.getParameter(61)->getName(), "Note_060 C5");
    EXPECT_EQ(module.getParameter(1)->getName(), "Note_000 C0");
}

// --- The clocked bridge, on "CC To Params" ---

TEST(MIDIControlBridge, WithoutOutputsAControllerSetsItsParameterAfterTheBlock)
{
    ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.MIDICCToParams");
    RecordingTarget target;
    // Status 0xB2 is a control change on channel index 2, and each channel takes 128 ids, so
    // controller 7 is found at 2 x 128 + 7 = 263.
    ASSERT_TRUE(linkParameters(module.getParameter(263), target.level()));
    bench.addMIDIInput(0, 10, midiBytes(0xB2, 0x07, 0x40));
    bench.runCycles(1);
    // The division is done in float and then widened. 64.0 / 127.0 in double differs by more than
    // this comparison tolerates, which is why the target below gets an explicit tolerance instead.
    EXPECT_DOUBLE_EQ(valueOf(module, 263), double(64.0f / 127.0f));
    EXPECT_NEAR(valueOf(target, 0), 64.0 / 127.0, 1e-6);
    EXPECT_DOUBLE_EQ(valueOf(module, 7), 0.0) << "channel 3, not channel 1";

    // "Mute" freezes every controller.
    module.setMode(ProcessingModeMute, false);
    // Input positions count from the start of the run, not of the block: 64 + 5 is frame 5 of the
    // second block. The two messages try a controller that already has a value and one still at
    // zero, and both must stay as they are.
    bench.addMIDIInput(0, 64 + 5, midiBytes(0xB2, 0x07, 0x7F));
    bench.addMIDIInput(0, 64 + 6, midiBytes(0xB0, 0x01, 0x7F));
    bench.runCycles(1);
    EXPECT_DOUBLE_EQ(valueOf(module, 263), double(64.0f / 127.0f));
    EXPECT_DOUBLE_EQ(valueOf(module, 1), 0.0);
    module.setMode(ProcessingModeProcess, false);
    // The message that had no effect under "Mute" is sent again in the third block and now
    // arrives, as 127 / 127 = 1.
    bench.addMIDIInput(0, 128 + 1, midiBytes(0xB2, 0x07, 0x7F));
    bench.runCycles(1);
    EXPECT_DOUBLE_EQ(valueOf(module, 263), 1.0);
}

TEST(MIDIControlBridge, WithoutOutputsItDecodesAlsoWithoutACable)
{
    ModuleBench bench(48000, 64);
    auto& module = dynamic_cast<MIDICCToParams&>(bench.create("com.zentor.MIDICCToParams"));
    // With no output for the graph to pull, the module has to register itself here; this entry is
    // what makes it run at all.
    ASSERT_EQ(bench.context().postClockListeners.size(), 1u);
    bench.runCycles(3);
    // Three blocks of 64 frames start at 0, 64 and 128, so the last stamp is 128 even though no
    // input was ever fed.
    EXPECT_EQ(module.getLastStamp(), 128u) << "the tick gathered the inputs of the last cycle";
}

TEST(MIDIControlBridge, ThePassthroughOutputHoldsExactlyTheInputAndUnpulledNothingMoves)
{
    ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.MIDICCToParams1");
    EXPECT_TRUE(bench.context().postClockListeners.empty()) << "the graph pulls it";
    // A note, two controllers and a pitch bend, since the copy must carry what the decoder does
    // not use too. The first two share frame 3 to show that their order is kept, and frame 63 is
    // the last of the block.
    std::vector<MIDIEvent> sent = {midiBytes(0x90, 60, 100), midiBytes(0xB2, 7, 64), midiBytes(0xE0, 1, 2),
                                   midiBytes(0xB0, 10, 127)};
    // These two fields lie outside the three message bytes, so a copy rebuilt from the bytes alone
    // would lose them.
    sent[0].detune = 12.5f;
    sent[2].timeStamp = 77;
    const uint64_t frames[] = {3, 3, 20, 63};
    for (size_t i = 0; i < sent.size(); ++i)
        bench.addMIDIInput(0, frames[i], sent[i]);

    // Only the clock lists run: nothing pulls the module.
    bench.tickClock(true);
    bench.tickClock(false);
    // The events stay queued through the clock ticks. The same parameter changes once a full cycle
    // pulls the module.
    EXPECT_DOUBLE_EQ(valueOf(module, 263), 0.0);

    bench.runCycles(1);
    EXPECT_DOUBLE_EQ(valueOf(module, 263), double(64.0f / 127.0f));
    EXPECT_DOUBLE_EQ(valueOf(module, 10), 1.0);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    // The loop below indexes the output by the number of events sent, so the sizes must agree
    // before it starts.
    ASSERT_EQ(out.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
    {
        // The cycle starts at position 0, so each event's frame in the block equals the position
        // it was queued at. Comparing the whole struct by its bytes means a field added to
        // MIDIEvent is covered without a change here.
        MIDIEvent expected = sent[i];
        expected.frame = int32_t(frames[i]);
        EXPECT_EQ(std::memcmp(&out[i], &expected, sizeof(MIDIEvent)), 0) << "event " << i;
    }
}

// After each settings change, with and without a clock of its own, every
// bridge without outputs is on exactly one post-block list and ticks once
// per block.
TEST(MIDIControlBridge, EveryBridgeTicksOncePerBlockAfterASettingsChange)
{
    // The forms without outputs, which depend on a post-block list to run.
    const char* types[] = {"com.zentor.MIDICCToParams",
                           "com.zentor.MIDIRPNToParams",
                           "com.zentor.MIDINRPNToParams",
                           "com.zentor.MIDIAftertouchToParams",
                           "com.zentor.MIDINoteVelocityToParams",
                           "com.zentor.MIDICPToParam",
                           "com.zentor.MIDIPCToParam",
                           "com.zentor.MIDINoteNumberToParam",
                           "com.zentor.MIDINoteOnToValueList"};
    struct Step
    {
        int rate, block;
        bool ownClock;
    };
    // The bench starts without a clock of its own, so the steps cover each kind of move: from the
    // instance's list to an own clock, back again, to an own clock once more, and from one own
    // clock setting to another.
    const Step steps[] = {{96000, 32, true}, {44100, 128, false}, {48000, 16, true}, {22050, 64, true}};
    for (const char* type : types)
    {
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(type);
        // One event gives the module a cable; most of these types gather nothing without one, and
        // their stamp would not move. 0xF8 is the MIDI timing clock, which sets no controller or
        // note.
        bench.addMIDIInput(0, 0, midiBytes(0xF8, 0, 0));
        for (const Step& step : steps)
        {
            bench.changeSettings(step.rate, step.block, 512, 2, step.ownClock);
            // Fetched again after each change, as there may be no own clock, in which case its
            // count is taken as 0.
            Clock* own = bench.dsp().ownClock;
            const size_t onInstance = bench.context().postClockListeners.size();
            const size_t onOwn = own ? own->postClockListenerCount() : 0;
            // The sum catches a module left on its old list (2) as well as one dropped from both
            // (0). The next check tells which list holds it.
            EXPECT_EQ(onInstance + onOwn, 1u) << type << " at " << step.rate;
            EXPECT_EQ(onOwn, step.ownClock ? 1u : 0u) << type << " at " << step.rate;
            for (int block = 0; block < 3; ++block)
            {
                // Read before the cycle, because running it moves the position on; the module must
                // carry the start of the block just run.
                const uint64_t stamp = bench.samplePosition();
                bench.runCycles(1);
                EXPECT_EQ(module.getLastStamp(), stamp) << type << " at " << step.rate;
            }
        }
    }
}

// --- A learn with a window that polls ---

class FakeLearnWindow : public MIDIParamsSourceLifeListener
{
public:
    // Registers with the source, which from then on holds a pointer to this window until the
    // destructor or sourceDestroyed ends the tie.
    FakeLearnWindow(MIDIParamsSource& learnedFrom, Parameter* targetParameter)
        : source(&learnedFrom), target(targetParameter)
    {
        source->addLifeListener(this);
    }
    ~FakeLearnWindow() override
    {
        // If the source went first, the pointer is null and there is nothing to undo. Otherwise
        // the learn is ended and the window deregistered, or the source would later call a deleted
        // listener.
        if (source)
        {
            source->stopLearn();
            source->removeLifeListener(this);
        }
    }

    // One idle call: true once a parameter was caught and linked.
    bool poll()
    {
        Parameter* caught = nullptr;
        // The call that arms the learn returns false too, so a caller has to poll again after
        // input has arrived.
        if (!source || !source->pollLearn(&caught) || !caught)
            return false;
        if (!linkParameters(caught, target))
            return false;
        // The learn ends only after the link is made. A failed link returns above and leaves it
        // armed for another try.
        source->stopLearn();
        linked = caught;
        return true;
    }
    // Clearing the pointer keeps poll() and the destructor from touching a source that no longer
    // exists.
    void sourceDestroyed() override
    {
        ++told;
        source = nullptr;
    }

    MIDIParamsSource* source;
    Parameter* target;
    Parameter* linked = nullptr;
    int told = 0;
};

TEST(MIDIControlLearn, AWindowArmsCatchesLinksAndHearsOfTheEnd)
{
    RecordingTarget target;
    // Kept on the heap outside the inner scope so that it outlives the bench and can be told of
    // the module's end. The target is declared before the bench for a like reason: it outlives the
    // module linked to it.
    FakeLearnWindow* window = nullptr;
    {
        ModuleBench bench(48000, 64);
        auto& module = dynamic_cast<MIDICCToParams&>(bench.create("com.zentor.MIDICCToParams"));
        window = new FakeLearnWindow(module, target.level());
        EXPECT_FALSE(window->poll()) << "the first poll arms";
        EXPECT_TRUE(module.isLearning());
        bench.addMIDIInput(0, 2, midiBytes(0xB0, 0x07, 0x40));
        bench.runCycles(1);
        EXPECT_DOUBLE_EQ(valueOf(module, 7), 0.0) << "a caught message changes no value";
        EXPECT_TRUE(window->poll());
        ASSERT_EQ(window->linked, module.getParameter(7));
        EXPECT_FALSE(module.isLearning());

        // The same controller as the caught one, now that the learn has stopped: it reaches the
        // target through the new link as 127 / 127 = 1.
        bench.addMIDIInput(0, 64 + 2, midiBytes(0xB0, 0x07, 0x7F));
        bench.runCycles(1);
        EXPECT_DOUBLE_EQ(valueOf(target, 0), 1.0) << "the link carries the controller";
        EXPECT_EQ(window->told, 0);
    }
    // Leaving the scope destroyed the bench and its module, which must notify the window exactly
    // once.
    EXPECT_EQ(window->told, 1);
    EXPECT_EQ(window->source, nullptr);
    delete window;
}

TEST(MIDIControlLearn, TheDefaultEncodingKeyKeepsItsSeparatorsOutOfTheName)
{
    EXPECT_EQ(SettingsKeys::midiSourceDefaultCCTypeKey("CC To Params"),
              "MIDICCSources.CC To Params.DefaultCCType");
    // The slash becomes a backslash and an "s", while the colon, the dot and the space stay as
    // they are. The doubled backslash in the literal is a single character in the key.
    EXPECT_EQ(SettingsKeys::midiSourceDefaultCCTypeKey("hw:1/0.Port 2"),
              "MIDICCSources.hw:1\\s0.Port 2.DefaultCCType");
    // A source may really be named with a backslash and an "s". The backslash itself has to be
    // escaped as well, or both names would share one stored setting.
    EXPECT_NE(SettingsKeys::midiSourceDefaultCCTypeKey("a/b"),
              SettingsKeys::midiSourceDefaultCCTypeKey("a\\sb"));
    // Replacing the slash with an ordinary character such as "_" would make these two names
    // collide.
    EXPECT_NE(SettingsKeys::midiSourceDefaultCCTypeKey("a/b"),
              SettingsKeys::midiSourceDefaultCCTypeKey("a_b"));
}

} // namespace
} // namespace zentor::test
