// MIDI To Value: one controller (or note numbers) on one channel as a
// smoothed signal, and its learn.

#include "modules/midi/convert/MIDIConvertToValue.h"
#include "MIDIConvertTestSupport.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zentor::test
{
namespace
{

// Feeds controllers and notes to a MIDI To Value module and compares its smoothed output with the
// one-pole recurrence out = c * out + (1 - c) * target. Matching events set the target, and the
// coefficient c from the module sets how fast the output follows. Learning goes through two
// stages: the audio block takes the message and its target at once, while the parameters change
// later, when the bench delivers the queued command.
MIDIToValue& makeToValue(ModuleBench& bench)
{
    return dynamic_cast<MIDIToValue&>(bench.create("com.zentor.MIDIToValue"));
}

int intValue(Trunel& module, int32_t id)
{
    // Starts at -1, which no expected value uses, so a read that sets nothing can't pass as a
    // result.
    int value = -1;
    module.getParameter(id)->getValue(value);
    return value;
}

TEST(MIDIToValue, FiveHundredMillisecondsCoverNinetyNinePercentOfAStep)
{
    ModuleBench bench(44100, 512);
    MIDIToValue& module = makeToValue(bench);
    // c is chosen so that c^22050 = 0.01, where 22050 frames are 500 ms at 44100 Hz. After n
    // frames of a step the output is 1 - c^n, hence 0.99 at index 22049.
    EXPECT_EQ(module.getCoefficient(), float(std::exp(std::log(0.01) / 22050.0)));
    bench.addMIDIInput(0, 0, message(0xB0, 0, 127));
    bench.runFrames(22050 + 512);
    const std::vector<float>& out = bench.output(0);
    EXPECT_NEAR(out[22049], 0.99f, 1e-4) << "frame 22050 counted from 1";
    EXPECT_LT(out[21500], 0.989f);
    EXPECT_GT(out[22600], 0.9901f);
}

TEST(MIDIToValue, ANewValueGovernsTheFramesBeforeItsEvent)
{
    ModuleBench bench(44100, 64);
    MIDIToValue& module = makeToValue(bench);
    // Controller 0 on channel 1; another channel and controller are passed over.
    bench.addMIDIInput(0, 5, message(0xB1, 0, 100));
    bench.addMIDIInput(0, 10, message(0xB0, 0, 0));
    bench.addMIDIInput(0, 15, message(0xB0, 1, 100));
    // This value already governs frames 10 to 19, the stretch after the last matching event, so
    // the output starts to rise at 10 and not at 20.
    bench.addMIDIInput(0, 20, message(0xB0, 0, 127));
    bench.run(1);
    const std::vector<float>& out = bench.output(0);
    const float c = module.getCoefficient();
    float expected = 0.0f;
    for (int i = 0; i < 64; ++i)
    {
        const float target = i < 10 ? 0.0f : 1.0f;
        // The same float recurrence as the module's, so the samples can be compared exactly.
        expected = c * expected + (1.0f - c) * target;
        ASSERT_EQ(out[size_t(i)], expected) << i;
    }
    EXPECT_EQ(out[9], 0.0f);
    EXPECT_GT(out[10], 0.0f);
}

TEST(MIDIToValue, NotesSetTheTargetAndUseNotesOffDecaysToExactlyZero)
{
    ModuleBench bench(44100, 256);
    makeToValue(bench);
    bench.setParameter(MIDIToValue::ParameterUseNotes, 1.0);
    bench.setParameter(MIDIToValue::ParameterSmoothing, 1.0);
    // In note mode the note number sets the target: 127 gives 1.0, even at velocity 1.
    bench.addMIDIInput(0, 0, message(0x90, 127, 1));
    bench.addMIDIInput(0, 100, message(0x90, 0, 0)); // velocity 0: ignored
    bench.run(2);
    EXPECT_NEAR(bench.output(0).back(), 1.0f, 1e-6);

    bench.setParameter(MIDIToValue::ParameterUseNotes, 0.0);
    bench.clearOutputs();
    bench.run(40);
    // Exactly zero, so the tail of the decay must end and not linger at a tiny remainder.
    EXPECT_EQ(bench.output(0).back(), 0.0f);
    EXPECT_GT(bench.output(0).front(), 0.0f) << "a glide, not a jump";
}

TEST(MIDIToValue, LearnTakesControllerAndChannelAndThatMessageSetsTheTarget)
{
    ModuleBench bench(44100, 64);
    MIDIToValue& module = makeToValue(bench);
    bench.setParameter(MIDIToValue::ParameterUseNotes, 1.0);
    bench.setParameter(MIDIToValue::ParameterLearn, 1.0);
    bench.addMIDIInput(0, 3, message(0xB2, 74, 127));
    bench.run(1);
    // The learned message already sets the target, which governs the block from its start.
    EXPECT_GT(bench.output(0)[0], 0.0f);
    // The GUI thread sets the parameters.
    EXPECT_EQ(bench.deliverCommands(), 1u);
    EXPECT_EQ(intValue(module, MIDIToValue::ParameterCC), 74);
    EXPECT_EQ(intValue(module, MIDIToValue::ParameterChannel), 2);
    EXPECT_EQ(intValue(module, MIDIToValue::ParameterUseNotes), 0);
    EXPECT_EQ(intValue(module, MIDIToValue::ParameterLearn), 0);
    // The output is still climbing towards 1. Had the parameter change reset the target to 0, the
    // next block would fall.
    const float before = bench.output(0).back();
    bench.run(1);
    EXPECT_GT(bench.output(0).back(), before) << "setting the parameters kept the target";
}

TEST(MIDIToValue, LearnIsStrict)
{
    ModuleBench bench(44100, 64);
    MIDIToValue& module = makeToValue(bench);
    // Just below 1 must not arm the learn. Controller 9 on channel nibble 5 doesn't match the
    // defaults either, so the output stays at 0.
    bench.setParameter(MIDIToValue::ParameterLearn, 0.999);
    bench.addMIDIInput(0, 0, message(0xB5, 9, 127));
    bench.run(1);
    EXPECT_EQ(bench.deliverCommands(), 0u);
    EXPECT_EQ(intValue(module, MIDIToValue::ParameterCC), 0);
    EXPECT_EQ(bench.output(0).back(), 0.0f);
}

} // namespace
} // namespace zentor::test
