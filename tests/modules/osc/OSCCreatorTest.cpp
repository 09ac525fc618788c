// The creators on the module bench: one message per trigger sample of
// exactly 1.0, the cabled inputs as arguments, the address with its "/",
// modes, the conversions of the second type and its "osc_parameter_set".

#include "modules/osc/OSCCreator.h"
#include "RecordingOSCServices.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Block length for the bench and for the vectors pulsesAt builds, so a pulse vector covers one
// block exactly and a frame number in a test is also an offset into the first block.
constexpr int kBlock = 256;

// The trigger samples of one block: 1.0 at the frames given.
std::vector<float> pulsesAt(std::vector<int> frames, float value = 1.0f)
{
    // Frames not listed stay 0.0, which triggers nothing. Frame numbers index the vector directly,
    // so they must lie in 0 to kBlock - 1; naming a frame twice still gives one pulse.
    std::vector<float> samples(kBlock, 0.0f);
    for (int f : frames)
        samples[size_t(f)] = value;
    return samples;
}

class OSCCreatorTest : public ::testing::Test
{
protected:
    // The cast is unchecked, so the type must name a module derived from OSCCreator. Tests that
    // loop over cases call this once per case, so settings made on one case's module are not
    // relied on in the next.
    OSCCreator& creator(const std::string& type, const std::string& address = "out/level")
    {
        auto& module = static_cast<OSCCreator&>(bench.create(type));
        bench.setParameterText(OSCCreator::ParameterAddress, address);
        return module;
    }

    // The order of these three members matters: the installer refers to the services, and the
    // bench is built last. Destruction runs in reverse, so the bench goes while the services are
    // still installed.
    RecordingOSCServices services;
    InstalledOSCServices installed{services};
    ModuleBench bench{44100, kBlock};
};

TEST_F(OSCCreatorTest, ATriggerSendsTheCabledInputsAsFloatsOrIntegers)
{
    const struct
    {
        bool forceInt;
        const char* sent;
    } cases[] = {{false, "/out/level ff 0.500000 2.700000"}, {true, "/out/level ii 0 2"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.forceInt);
        services.sends.clear();
        OSCCreator& module = creator("com.zentor.OSCCreator");
        bench.setParameter(OSCCreator::ParameterForceInt, c.forceInt ? 1.0 : 0.0);
        bench.setAudioInput(0, 0.5f);
        bench.setAudioInput(2, 2.7f);
        bench.setAudioSamples(8, pulsesAt({10}));
        // Two cycles with one pulse at frame 10 show that the trigger is not sent again in the
        // second block.
        bench.runCycles(2);
        ASSERT_EQ(services.describedSends(), std::vector<std::string>{c.sent});
        EXPECT_TRUE(services.sends[0].plain);
        EXPECT_EQ(services.sends[0].moduleId, module.getUID());
    }
}

// The trigger is compared by level, not by edge: ones at frames 0 and 1 send two messages, and a
// block held at 1.0 sends 256. Nearby or larger values, here 0.999 and 2.0, send nothing.
TEST_F(OSCCreatorTest, EveryTriggerSampleOfExactlyOneSendsOneMessage)
{
    const struct
    {
        std::vector<float> trigger;
        size_t messages;
    } cases[] = {
        {pulsesAt({0, 1}), 2},
        {std::vector<float>(kBlock, 1.0f), size_t(kBlock)},
        {pulsesAt({3}, 0.999f), 0},
        {pulsesAt({3}, 2.0f), 0},
    };
    for (const auto& c : cases)
    {
        services.sends.clear();
        creator("com.zentor.OSCCreator_1");
        bench.setAudioSamples(1, c.trigger);
        bench.runCycles(1);
        EXPECT_EQ(services.sends.size(), c.messages);
        // Only the trigger is cabled: messages without arguments.
        if (!services.sends.empty())
        {
            EXPECT_EQ(services.sends[0].count, 0u);
        }
    }
}

// The slash is added just where it is missing, so "out/level" and "/out/level" go out alike, and a
// wildcard in the address passes through unchanged. An empty list in a case means that no message
// at all may leave.
TEST_F(OSCCreatorTest, TheAddressGetsItsSlashAndEmptyOrMutedSendsNothing)
{
    const struct
    {
        const char* address;
        int mode;
        std::vector<std::string> sent;
    } cases[] = {
        {"out/level", ProcessingModeProcess, {"/out/level f 1.000000"}},
        {"/out/level", ProcessingModeProcess, {"/out/level f 1.000000"}},
        {"/x/*", ProcessingModeProcess, {"/x/* f 1.000000"}},
        {"", ProcessingModeProcess, {}},
        {"out/level", ProcessingModeMute, {}},
        {"out/level", ProcessingModeBypass, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        services.sends.clear();
        creator("com.zentor.OSCCreator_1", c.address);
        bench.setParameter(BuiltinParameter::Mode, c.mode);
        bench.setAudioInput(0, 1.0f);
        bench.setAudioSamples(1, pulsesAt({5}));
        bench.runCycles(1);
        EXPECT_EQ(services.describedSends(), c.sent);
    }
}

// Numbers are cut toward zero before use: -2.9 gives -2, index 1.9 picks entry 1 and -0.5 still
// picks entry 0. Index 3 of a three-entry list, index -1 and a refused format drop the argument,
// yet the message itself is sent, with the bare address.
TEST_F(OSCCreatorTest, TheSecondTypeConvertsEachSlotByItsType)
{
    const struct
    {
        int type;
        const char* value;
        float input;
        const char* sent;
    } cases[] = {
        {OSCCreator2::FloatFromInput, "", 1.5f, "/o f 1.500000"},
        {OSCCreator2::IntegerFromInput, "", -2.9f, "/o i -2"},
        {OSCCreator2::FixedText, "hello", 0.0f, "/o s \"hello\""},
        {OSCCreator2::FloatFormat, "v=%.2f", 0.3f, "/o s \"v=0.30\""},
        {OSCCreator2::IntegerFormat, "n=%d", -2.9f, "/o s \"n=-2\""},
        {OSCCreator2::IndexedText, "low;mid;high", 1.9f, "/o s \"mid\""},
        {OSCCreator2::IndexedText, "low;mid;high", -0.5f, "/o s \"low\""},
        // No argument for the slot.
        {OSCCreator2::IndexedText, "low;mid;high", 3.0f, "/o "},
        {OSCCreator2::IndexedText, "low;mid;high", -1.0f, "/o "},
        {OSCCreator2::FloatFormat, "%s", 0.3f, "/o "},
        {OSCCreator2::IntegerFormat, "%n", 1.0f, "/o "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.value) + " " + std::to_string(c.input));
        services.sends.clear();
        creator("com.zentor.OSCCreator2_1", "o");
        // Each slot has two parameters, its type and then its value text: 1 and 2 for the first
        // slot, 3 and 4 for the second, and so on.
        bench.setParameter(1, c.type);
        bench.setParameterText(2, c.value);
        bench.setAudioInput(0, c.input);
        bench.setAudioSamples(1, pulsesAt({0}));
        bench.runCycles(1);
        EXPECT_EQ(services.describedSends(), std::vector<std::string>{c.sent});
    }
}

// Slot 2 has no cable on input 1 but still sends, as a fixed text needs no input. Slot 3 asks for
// entry 7 of a two-entry list and drops out, so the integer 9 of slot 4 comes right after the text
// and the types read "fsi".
TEST_F(OSCCreatorTest, AFixedTextGoesOutWithoutACableAndOtherSlotsFollowDirectly)
{
    creator("com.zentor.OSCCreator2_4", "o");
    bench.setParameter(1, OSCCreator2::FloatFromInput);
    bench.setParameter(3, OSCCreator2::FixedText);
    bench.setParameterText(4, "tag");
    bench.setParameter(5, OSCCreator2::IndexedText);
    bench.setParameterText(6, "a;b");
    bench.setParameter(7, OSCCreator2::IntegerFromInput);
    bench.setAudioInput(0, 0.25f);
    bench.setAudioInput(2, 7.0f);
    bench.setAudioInput(3, 9.0f);
    bench.setAudioSamples(4, pulsesAt({0}));
    bench.runCycles(1);
    EXPECT_EQ(services.describedSends(), std::vector<std::string>{"/o fsi 0.250000 \"tag\" 9"});
}

// The first argument is the slot number, counted from 1 and required to be an integer, and the
// second is the new value. Slot 2 therefore writes parameter 4. Slots 0 and 9, a float as slot
// number and a missing value leave the text as it was.
TEST_F(OSCCreatorTest, OscParameterSetWritesTheSlotsValueText)
{
    const struct
    {
        OSCArgumentList arguments;
        const char* text;
    } cases[] = {
        {{OSCArgument::fromInt(2), OSCArgument::fromFloat(0.5f)}, "0.500000"},
        {{OSCArgument::fromInt(2), OSCArgument::fromFloat(3.0f)}, "3.0"},
        {{OSCArgument::fromInt(2), OSCArgument::fromInt(7)}, "7"},
        {{OSCArgument::fromInt(2), OSCArgument::fromString("low;mid")}, "low;mid"},
        {{OSCArgument::fromInt(0), OSCArgument::fromInt(7)}, "old"},
        {{OSCArgument::fromInt(9), OSCArgument::fromInt(7)}, "old"},
        {{OSCArgument::fromFloat(2), OSCArgument::fromInt(7)}, "old"},
        {{OSCArgument::fromInt(2)}, "old"},
    };
    for (const auto& c : cases)
    {
        OSCCreator& module = creator("com.zentor.OSCCreator2", "o");
        // A known text is set first, so that an ignored message can be told from one that wrote
        // something.
        bench.setParameterText(4, "old");
        module.oscCallback("/OSC_Creator_1/osc_parameter_set", c.arguments);
        std::string text;
        module.getParameter(4)->getValue(text);
        EXPECT_EQ(text, c.text);
    }

    // The slot's list follows at once.
    services.sends.clear();
    OSCCreator& module = creator("com.zentor.OSCCreator2_1", "o");
    bench.setParameter(1, OSCCreator2::IndexedText);
    module.oscCallback("/OSC_Creator_1/osc_parameter_set",
                       {OSCArgument::fromInt(1), OSCArgument::fromString("x;y")});
    // No commands are delivered between these callbacks and the run, so both the list and the
    // address must take effect without the GUI thread's queue. Input 1.0 then picks entry 1, "y".
    module.oscCallback("/OSC_Creator_1/address_set", {OSCArgument::fromString("moved")});
    bench.setAudioInput(0, 1.0f);
    bench.setAudioSamples(1, pulsesAt({0}));
    bench.runCycles(1);
    EXPECT_EQ(services.describedSends(), std::vector<std::string>{"/moved s \"y\""});
}

// With every trigger sample at 1.0, the message count equals the number of frames processed. A
// block handled twice or skipped during a clock change would show up as a wrong count.
TEST_F(OSCCreatorTest, TheModuleSendsOncePerBlockOfTheClockItIsOn)
{
    OSCCreator& module = creator("com.zentor.OSCCreator_1");
    // Four blocks of ones are supplied, more than the two cycles below consume, so the trigger
    // does not run dry after the settings change.
    bench.setAudioSamples(1, std::vector<float>(4 * kBlock, 1.0f));
    bench.changeSettings(44100, kBlock, 512, 2, true);
    EXPECT_NE(module.clockRegistration().ownClock(), nullptr);
    EXPECT_FALSE(module.clockRegistration().onInstanceClock());
    bench.runCycles(1);
    EXPECT_EQ(services.sends.size(), size_t(kBlock));
    bench.changeSettings(44100, kBlock, 512, 2, false);
    EXPECT_TRUE(module.clockRegistration().onInstanceClock());
    bench.runCycles(1);
    // The sends are not cleared between the two runs, so this total is 256 from the module's own
    // clock plus 256 from the instance clock.
    EXPECT_EQ(services.sends.size(), size_t(2 * kBlock));
}

} // namespace
} // namespace zentor::test
