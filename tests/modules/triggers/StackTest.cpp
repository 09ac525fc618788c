// The sample and MIDI stacks: first-in-first-out and last-in-first-out
// order, the empty trigger, pop before push within a sample, one event per
// pop, and the fixed room that a push into a full stack leaves alone.

#include "model/parameters/Parameter.h"
#include "modules/triggers/Stacks.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Frames from 64 on fall into the second block. Pops placed there check that the items and their
// order survive a block border.
constexpr int kStackBlock = 64;

// 1.0 at the given frames, 0 elsewhere.
ModuleBench::Signal triggersAt(std::vector<uint64_t> frames)
{
    return [frames](uint64_t frame)
    {
        for (uint64_t at : frames)
            if (at == frame)
                return 1.0f;
        return 0.0f;
    };
}

// The non-zero samples of an output by frame.
std::map<size_t, float> nonZero(const std::vector<float>& samples)
{
    std::map<size_t, float> found;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            found[i] = samples[i];
    return found;
}

// The port order differs between the two: the empty trigger is the second output of the sample
// stack but the first of the MIDI stack. Both benches stay alive to the end because the loop below
// uses both modules.
TEST(Stacks, DeclareTheirPortsAndStackType)
{
    ModuleBench samples(48000, kStackBlock);
    Trunel& sampleStack = samples.create("com.zentor.SampleStack");
    EXPECT_EQ(sampleStack.getTypeName(), "Stack");
    EXPECT_EQ(channelNames(sampleStack, ChannelDirectionInput),
              (std::vector<std::string>{"Value Input", "Pop Trigger Input", "Push Trigger Input"}));
    EXPECT_EQ(channelNames(sampleStack, ChannelDirectionOutput),
              (std::vector<std::string>{"Value Output", "Empty Stack Trigger Output"}));
    ModuleBench events(48000, kStackBlock);
    Trunel& midiStack = events.create("com.zentor.MIDIStack");
    EXPECT_EQ(midiStack.getTypeName(), "MIDI Stack");
    EXPECT_EQ(channelNames(midiStack, ChannelDirectionInput),
              (std::vector<std::string>{"Pop Trigger Input", "Push Trigger Input", "Event Input"}));
    EXPECT_EQ(channelNames(midiStack, ChannelDirectionOutput),
              (std::vector<std::string>{"Empty Stack Trigger Output", "Event Output"}));
    for (Trunel* stack : {&sampleStack, &midiStack})
    {
        Parameter* type = stack->getParameter(StackBase::ParameterStackType);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->getName(), "Stack Type");
        // The tests choose the type by passing the StackBase constant as the parameter's value, so
        // these choices have to keep the order of those constants.
        EXPECT_EQ(type->getChoices(), (std::vector<std::string>{"FIFO", "LIFO"}));
        EXPECT_FALSE(stack->hasFlags(TrunelFlags::OneSampleBlock));
    }
}

TEST(SampleStack, PopsInPushOrderOrAgainstItWithTheEmptyTriggerOnTheLastPop)
{
    // Pushes at 0, 1 and 2 store 1, 2 and 3. The empty trigger comes with the pop that takes the
    // last item, not with a pop that finds nothing. When pop and push meet at frame 5, the held 1
    // comes out and the trigger fires although 6 goes in at the same sample; 6 follows at frame 9.
    // On an empty stack the pop at 5 yields nothing and 6 waits until frame 100.
    struct
    {
        const char* what;
        int type;
        std::vector<uint64_t> pushes;
        std::vector<uint64_t> pops;
        std::map<size_t, float> values;
        std::map<size_t, float> empty;
    } cases[] = {
        {"FIFO",
         StackBase::FIFO,
         {0, 1, 2},
         {10, 11, 12},
         {{10, 1.0f}, {11, 2.0f}, {12, 3.0f}},
         {{12, 1.0f}}},
        {"LIFO",
         StackBase::LIFO,
         {0, 1, 2},
         {10, 11, 12},
         {{10, 3.0f}, {11, 2.0f}, {12, 1.0f}},
         {{12, 1.0f}}},
        {"pop of an empty stack", StackBase::FIFO, {}, {5, 70}, {}, {}},
        // Pop before push: the item held comes out and the new one stays.
        {"FIFO pop and push together",
         StackBase::FIFO,
         {0, 5},
         {5, 9},
         {{5, 1.0f}, {9, 6.0f}},
         {{5, 1.0f}, {9, 1.0f}}},
        {"LIFO pop and push together",
         StackBase::LIFO,
         {0, 5},
         {5, 9},
         {{5, 1.0f}, {9, 6.0f}},
         {{5, 1.0f}, {9, 1.0f}}},
        {"pop and push on an empty stack", StackBase::FIFO, {5}, {5, 100}, {{100, 6.0f}}, {{100, 1.0f}}},
    };
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, kStackBlock);
        bench.create("com.zentor.SampleStack");
        bench.setParameter(StackBase::ParameterStackType, c.type);
        // The value pushed at frame f is f + 1.
        bench.setAudioInput(SampleStack::InputValue, [](uint64_t frame) { return float(frame + 1); });
        bench.setAudioInput(SampleStack::InputPop, triggersAt(c.pops));
        bench.setAudioInput(SampleStack::InputPush, triggersAt(c.pushes));
        bench.run(2);
        EXPECT_EQ(nonZero(bench.output(SampleStack::OutputValue)), c.values) << c.what;
        EXPECT_EQ(nonZero(bench.output(SampleStack::OutputEmpty)), c.empty) << c.what;
    }
}

TEST(Stacks, AFullStackKeepsItsItemsAndDropsTheNextPush)
{
    // One push more than fits. Values up to 65537 are exact in float, so each item can be told
    // apart by its value.
    constexpr uint64_t pushes = StackBase::kCapacity + 1;
    for (int type : {StackBase::FIFO, StackBase::LIFO})
    {
        // A large block only keeps the number of blocks low; 65537 pushes end one sample into the
        // seventeenth.
        ModuleBench bench(48000, 4096);
        auto& stack = dynamic_cast<SampleStack&>(bench.create("com.zentor.SampleStack"));
        EXPECT_EQ(stack.capacity(), 65536u);
        bench.setParameter(StackBase::ParameterStackType, type);
        bench.setAudioInput(SampleStack::InputValue, [](uint64_t frame) { return float(frame + 1); });
        bench.setAudioInput(SampleStack::InputPush,
                            [](uint64_t frame) { return frame < pushes ? 1.0f : 0.0f; });
        bench.runFrames(pushes);
        EXPECT_EQ(stack.size(), 65536u) << "type " << type;
        // Every item pushed before the stack was full comes out; the last push does not.
        const uint64_t popsFrom = bench.samplePosition();
        bench.setAudioInput(SampleStack::InputPop,
                            [popsFrom](uint64_t frame) { return frame >= popsFrom ? 1.0f : 0.0f; });
        // Without this the output of the push run would stay in front, and index 0 would not be
        // the first pop.
        bench.clearOutputs();
        bench.runFrames(StackBase::kCapacity + 1);
        const std::vector<float>& values = bench.output(SampleStack::OutputValue);
        // LIFO starts with 65536 and not 65537, so the extra push was dropped and did not replace
        // the newest item. FIFO starts with 1, so it did not push out the oldest either.
        EXPECT_EQ(values[0], type == StackBase::FIFO ? 1.0f : 65536.0f) << "type " << type;
        EXPECT_EQ(values[65535], type == StackBase::FIFO ? 65536.0f : 1.0f) << "type " << type;
        // The pop after the last item gives silence, and the check below allows no second empty
        // trigger for it.
        EXPECT_EQ(values[65536], 0.0f) << "type " << type;
        EXPECT_EQ(nonZero(bench.output(SampleStack::OutputEmpty)), (std::map<size_t, float>{{65535, 1.0f}}));
        EXPECT_EQ(stack.size(), 0u);
    }
    // The same room for events, at most a block's input room at a time.
    ModuleBench bench(48000, 32);
    auto& stack = dynamic_cast<MIDIStack&>(bench.create("com.zentor.MIDIStack"));
    EXPECT_EQ(stack.capacity(), 65536u);
    // One event on each frame, with its push trigger on the same frame. The modulo keeps the note
    // within the seven bits of a MIDI data byte.
    for (uint64_t frame = 0; frame < pushes; ++frame)
        bench.addMIDIInput(0, frame, makeMIDIEvent(0x90, uint8_t(frame % 128), 100, 0));
    bench.setAudioInput(MIDIStack::InputPush, [](uint64_t frame) { return frame < pushes ? 1.0f : 0.0f; });
    bench.runFrames(pushes);
    EXPECT_EQ(stack.size(), 65536u);
}

TEST(MIDIStack, EventsPushedAtOneSampleNeedAPopEachAndComeOutAtThePopsOffset)
{
    // The three notes arrive at the same sample in the order 60, 64, 67. That order counts as
    // their push order, so LIFO returns them reversed even though their frames are equal.
    struct
    {
        const char* what;
        int type;
        std::vector<uint8_t> notes; // in the order they come out
    } cases[] = {
        {"FIFO", StackBase::FIFO, {60, 64, 67}},
        {"LIFO", StackBase::LIFO, {67, 64, 60}},
    };
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, kStackBlock);
        bench.create("com.zentor.MIDIStack");
        bench.setParameter(StackBase::ParameterStackType, c.type);
        for (uint8_t note : {60, 64, 67})
            bench.addMIDIInput(0, 10, makeMIDIEvent(0x90, note, 100, 0));
        // Not at a push trigger: dropped.
        bench.addMIDIInput(0, 15, makeMIDIEvent(0x90, 72, 100, 0));
        bench.setAudioInput(MIDIStack::InputPush, triggersAt({10}));
        // Four pops for three events: the third, at frame 69, takes the last one, and the fourth,
        // at 70, finds the stack empty and must add no event.
        bench.setAudioInput(MIDIStack::InputPop, triggersAt({20, 40, kStackBlock + 5, kStackBlock + 6}));
        bench.run(2);
        const std::vector<MIDIEvent>& out = bench.midiOutput(0);
        ASSERT_EQ(out.size(), 3u) << c.what;
        // The bench reports frames from the start of the run, so the pop five samples into the
        // second block appears as 69. An event takes the frame of its pop and not the 10 at which
        // it was pushed.
        const int32_t frames[] = {20, 40, kStackBlock + 5};
        for (size_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ(out[k].frame, frames[k]) << c.what << " pop " << k;
            EXPECT_EQ(out[k].data1, c.notes[k]) << c.what << " pop " << k;
            EXPECT_EQ(out[k].status, 0x90);
            EXPECT_EQ(out[k].data2, 100);
        }
        // Output 0 is the empty trigger. It fires once, with the pop at 69, and not again at 70.
        EXPECT_EQ(nonZero(bench.output(0)), (std::map<size_t, float>{{kStackBlock + 5, 1.0f}})) << c.what;
    }
}

} // namespace
} // namespace zentor::test
