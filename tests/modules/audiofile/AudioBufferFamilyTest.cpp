// The RAM buffer family's registry rows, declarations and patch storage.

#include "model/parameters/Parameter.h"
#include "modules/audiofile/AudioBuffer.h"
#include "modules/audiofile/AudioBuffers.h"
#include "modules/audiofile/BasicAudioBuffer.h"
#include "modules/audiofile/BasicAudioBuffer2.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks the buffer modules from the outside: the types their registry rows create, the channels
// and parameters they declare, their reaction to a new sample rate and block size, and what a
// saved patch brings back. The declaration and settings tests create modules by type name in a
// ModuleBench. The patch test constructs them directly, fills them through addModule(), set() and
// setText(), and examines the copy that reopen() returns. Sizes are kept as durations and turned
// into samples or blocks at the current rate, so the expected counts follow from rate and size
// together.
TEST(AudioBuffers, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindAudioBuffers), 14u);
    expectBuiltIntoTheProgram(bindAudioBuffers);
}

// Relies on ids running from 0 without a gap: the loop stops at the first id that has no
// parameter, so a hole would hide the names after it.
std::vector<std::string> parameterNames(Trunel& module)
{
    std::vector<std::string> names;
    for (int32_t id = 0; module.getParameter(id); ++id)
        names.push_back(module.getParameter(id)->getName());
    return names;
}

// The lists are compared whole and in order, so a renamed, added or moved entry fails. Order
// matters because channels and parameters are addressed by index: input 3 of BasicAudioBuffer2_1,
// for example, is the record gate.
TEST(AudioBuffers, DeclareTheirNamesPortsAndParameters)
{
    const std::vector<std::string> b2Parameters = {"Size in ms",
                                                   "Interpolation",
                                                   "In Point",
                                                   "Out Point",
                                                   "File",
                                                   "Save",
                                                   "Save to mono files",
                                                   "Immediate buffer clearing",
                                                   "Never overwrite files"};
    const struct
    {
        const char* type;
        const char* name;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        std::vector<std::string> parameters;
    } cases[] = {
        {"com.zentor.BasicAudioBuffer",
         "Basic Audio Buffer",
         {"Audio Input", "Play Position [0, # of samples-1]", "Play Gate", "Record Gate",
          "Record Position [0, # of samples-1]", "Clear Contents Trigger"},
         {"Audio Output", "Number of samples in buffer"},
         {"Size in ms", "Interpolation", "Immediate buffer clearing"}},
        {"com.zentor.BasicAudioBuffer2_1",
         "Basic Audio Buffer 2",
         {"Sample Input Channel 1", "Play Gate", "Playback speed multiplier", "Record Gate",
          "Clear Contents Trigger"},
         {"Sample Output Channel 1", "Number of samples in buffer"},
         b2Parameters},
        {"com.zentor.BasicAudioBuffer2Ex_2",
         "Basic Audio Buffer 2 Ex",
         {"Sample Input Channel 1", "Sample Input Channel 2", "Play Gate", "Playback position", "Record Gate",
          "Record position", "Clear Contents Trigger"},
         {"Sample Output Channel 1", "Sample Output Channel 2", "Number of samples in buffer",
          "Loop in point", "Loop out point"},
         b2Parameters},
        {"com.zentor.AudioBuffer",
         "Audio Buffer",
         {"Sample Input Channel 1", "Sample Input Channel 2"},
         {"Sample Output Channel 1", "Sample Output Channel 2"},
         {"Buffer Mode", "Buffer Size", "Bit depth", "File", "Recording", "Playback Amplitude"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        ModuleBench bench(44100, 64);
        Trunel& module = bench.create(c.type);
        EXPECT_EQ(module.getTypeName(), c.name);
        EXPECT_EQ(channelNames(module, ChannelDirectionInput), c.inputs);
        EXPECT_EQ(channelNames(module, ChannelDirectionOutput), c.outputs);
        EXPECT_EQ(parameterNames(module), c.parameters);
        // Of the four types in the table, only the capture ring may carry this flag; the name
        // comparison gives false for the others.
        EXPECT_EQ(module.hasFlags(TrunelFlags::RandomizeMutate), std::string(c.name) == "Audio Buffer");
    }
    ModuleBench bench(44100, 64);
    // The number at the end of the type is its count of sample channels. Ex_2 has 2 + 5 = 7 inputs
    // and 2 + 3 = 5 outputs, so Ex_10 has to reach 15 and 13.
    Trunel& ten = bench.create("com.zentor.BasicAudioBuffer2Ex_10");
    EXPECT_EQ(ten.getChannelList(ChannelDirectionInput).size(), 15u);
    EXPECT_EQ(ten.getChannelList(ChannelDirectionOutput).size(), 13u);
    EXPECT_EQ(ten.getParameter(BasicAudioBuffer2::ParameterInterpolation)->getChoices()[4],
              "4-point hermite");
    // Nothing has set the parameter yet, so this is its default, and it is the index of the choice
    // checked just before.
    EXPECT_EQ(ten.getParameterNumber(BasicAudioBuffer2::ParameterInterpolation), 4.0);
    std::string attribute;
    // The return value tells whether the attribute exists and the text arrives in the second
    // argument, so both are checked. The string is reused below, where a miss could otherwise go
    // unnoticed behind old text.
    EXPECT_TRUE(ten.getParameter(BasicAudioBuffer2::ParameterFile)->getAttribute("fileOperation", attribute));
    EXPECT_EQ(attribute, "save");
    EXPECT_TRUE(ten.getParameter(BasicAudioBuffer2::ParameterFile)->getAttribute("isDisabled", attribute));
    EXPECT_EQ(attribute, "1");
}

// A change of settings keeps the size parameter but works out the counts anew, and audio recorded
// before it must not survive.
TEST(AudioBuffers, NewDSPSettingsReallocateSilentStorageForTheNewRate)
{
    {
        ModuleBench bench(48000, 64);
        auto& buffer = static_cast<BasicAudioBuffer2&>(bench.create("com.zentor.BasicAudioBuffer2_1"));
        // 10 ms are 480 samples at 48000 and 960 at 96000.
        bench.setParameter(BasicAudioBuffer2::ParameterSize, 10.0);
        bench.idle();
        bench.setAudioInput(0, 3.0f);
        // Input 3 is the record gate; with it at 1, the block stores the constant 3 from input 0.
        bench.setAudioInput(3, 1.0f);
        bench.run(1);
        // Without proof that something was recorded, finding silence after the change would show
        // nothing.
        ASSERT_EQ(buffer.getProvider()->getChannelData(0)[5], 3.0f);
        bench.changeSettings(96000, 128, 512, 2, false);
        EXPECT_EQ(buffer.getSampleCount(), 960);
        // The loop end is the index of the last sample, so it moves with the length: 960 - 1.
        EXPECT_EQ(buffer.getLoopEnd(), 959u);
        // The data is fetched again through the provider, since the storage was replaced and an
        // earlier pointer would not refer to it.
        EXPECT_EQ(buffer.getProvider()->getChannelData(0)[5], 0.0f);
    }
    {
        ModuleBench bench(44100, 256);
        auto& basic = static_cast<BasicAudioBuffer&>(bench.create("com.zentor.BasicAudioBuffer"));
        bench.changeSettings(8000, 64, 512, 2, false);
        // No size was set, so this is the default length: 40000 / 8000 = 5 seconds.
        EXPECT_EQ(basic.getSampleCount(), 40000);
    }
    {
        ModuleBench bench(44100, 256);
        auto& ring = static_cast<AudioBuffer&>(bench.create("com.zentor.AudioBuffer"));
        bench.setParameter(AudioBuffer::ParameterSize, 2.5);
        bench.changeSettings(48000, 64, 512, 2, false);
        // 48000 x 5 / 64 = 3750 blocks, and size 2.5 out of 5 uses half of them.
        EXPECT_EQ(ring.getTotalBlocks(), 3750);
        EXPECT_EQ(ring.getBlocksInUse(), 1875);
    }
}

// The module was constructed directly rather than created by type name, so it gets its type id
// here, before the patch takes it.
Trunel& addModule(PatchRoundTrip& patch, Trunel* made, const char* type)
{
    made->setTypeId(type);
    return patch.add(made);
}

// Setting the value and firing the update are separate steps; the update comes second, so whoever
// reacts to it finds the new value. setText() keeps the same order.
void set(Trunel& module, int32_t id, double value)
{
    module.setParameterDouble(module.getParameter(id), value);
    module.fireParameterUpdate(module.getParameter(id), true);
}

void setText(Trunel& module, int32_t id, const std::string& text)
{
    module.setParameterText(module.getParameter(id), text);
    module.fireParameterUpdate(module.getParameter(id), true);
}

// The triggers are switched to 1 before the patch is reopened, so a 0 in the copy shows that their
// state was left out rather than never set.
TEST(AudioBuffers, APatchKeepsSizesChoicesPointsSwitchesAndFileButNotTheTriggers)
{
    {
        PatchRoundTrip patch;
        Trunel& b2 = addModule(patch, new BasicAudioBuffer2(2, false), "com.zentor.BasicAudioBuffer2_2");
        set(b2, BasicAudioBuffer2::ParameterSize, 10.0);
        // No bench runs idle passes here, so one is made by hand after the size change and before
        // the loop points are set.
        static_cast<NonGuiIdleListener&>(static_cast<BasicAudioBuffer2&>(b2)).onIdle();
        const struct
        {
            int32_t id;
            double value;
        } values[] = {
            {BasicAudioBuffer2::ParameterInterpolation, 2},  {BasicAudioBuffer2::ParameterInPoint, 5},
            {BasicAudioBuffer2::ParameterOutPoint, 400},     {BasicAudioBuffer2::ParameterMonoFiles, 1},
            {BasicAudioBuffer2::ParameterImmediateClear, 1}, {BasicAudioBuffer2::ParameterNeverOverwrite, 1}};
        for (const auto& v : values)
            set(b2, v.id, v.value);
        setText(b2, BasicAudioBuffer2::ParameterFile, "/somewhere/take.wav");
        set(b2, BasicAudioBuffer2::ParameterSave, 1.0);
        // The cast gives null both for no module and for one of another type, and the assertion
        // then ends the whole test before the copy is used.
        auto* copy = dynamic_cast<BasicAudioBuffer2*>(patch.reopen());
        ASSERT_NE(copy, nullptr);
        EXPECT_DOUBLE_EQ(copy->getParameterNumber(BasicAudioBuffer2::ParameterSize), 10.0);
        // 10 ms at 44100 are 441 samples, so the out point of 400 lies inside the buffer.
        EXPECT_EQ(copy->getSampleCount(), 441);
        for (const auto& v : values)
            EXPECT_EQ(copy->getParameterNumber(v.id), v.value) << v.id;
        // Beyond the stored numbers, the points must have reached the loop bounds the module works
        // with.
        EXPECT_EQ(copy->getLoopStart(), 5u);
        EXPECT_EQ(copy->getLoopEnd(), 400u);
        EXPECT_EQ(copy->getParameter(BasicAudioBuffer2::ParameterFile)->getTextValue(),
                  "/somewhere/take.wav");
        EXPECT_EQ(copy->getParameterNumber(BasicAudioBuffer2::ParameterSave), 0.0);
        EXPECT_TRUE(copy->getParameter(BasicAudioBuffer2::ParameterSave)->isEnabled());
    }
    {
        PatchRoundTrip patch;
        Trunel& basic = addModule(patch, new BasicAudioBuffer, "com.zentor.BasicAudioBuffer");
        set(basic, BasicAudioBuffer::ParameterSize, 12.0);
        set(basic, BasicAudioBuffer::ParameterInterpolation, 1);
        set(basic, BasicAudioBuffer::ParameterImmediateClear, 1);
        auto* copy = dynamic_cast<BasicAudioBuffer*>(patch.reopen());
        ASSERT_NE(copy, nullptr);
        // 12 ms at 44100 are 529.2 samples, rounded down.
        EXPECT_EQ(copy->getSampleCount(), 529);
        EXPECT_EQ(copy->getParameterNumber(BasicAudioBuffer::ParameterInterpolation), 1.0);
        EXPECT_EQ(copy->getParameterNumber(BasicAudioBuffer::ParameterImmediateClear), 1.0);
    }
    {
        PatchRoundTrip patch;
        Trunel& ring = addModule(patch, new AudioBuffer, "com.zentor.AudioBuffer");
        set(ring, AudioBuffer::ParameterMode, 2);
        set(ring, AudioBuffer::ParameterSize, 2.5);
        set(ring, AudioBuffer::ParameterBitDepth, 1);
        set(ring, AudioBuffer::ParameterAmplitude, 0.5);
        setText(ring, AudioBuffer::ParameterFile, "/somewhere/ring.wav");
        set(ring, AudioBuffer::ParameterRecording, 1.0);
        auto* copy = dynamic_cast<AudioBuffer*>(patch.reopen());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getParameterNumber(AudioBuffer::ParameterMode), 2.0);
        // Written relative to the total, so no rate or block size is assumed. The integer division
        // rounds down as the ring does: 861 blocks would give 430.
        EXPECT_EQ(copy->getBlocksInUse(), copy->getTotalBlocks() / 2);
        EXPECT_EQ(copy->getParameterNumber(AudioBuffer::ParameterBitDepth), 1.0);
        EXPECT_EQ(copy->getParameterNumber(AudioBuffer::ParameterAmplitude), 0.5);
        EXPECT_EQ(copy->getParameter(AudioBuffer::ParameterFile)->getTextValue(), "/somewhere/ring.wav");
        EXPECT_EQ(copy->getParameterNumber(AudioBuffer::ParameterRecording), 0.0);
        // A fresh module keeps Recording disabled until it has a file name, so this shows that a
        // restored name enables it just as a newly set one does.
        EXPECT_TRUE(copy->getParameter(AudioBuffer::ParameterRecording)->isEnabled());
    }
}

} // namespace
} // namespace zentor::test
