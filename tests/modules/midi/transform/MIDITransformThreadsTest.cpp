// The splitter and the key switch while another thread changes their
// parameters as blocks run: no lock is taken by the blocks (the bench's
// guard counts blocking locks), nothing deadlocks, every block's events are
// whole, and the last keys given are the ones the blocks switch by.

#include "MIDITransformTestSupport.h"

#include "model/parameters/Parameter.h"
#include "modules/midi/transform/MIDITransformKeySwitch.h"
#include "modules/midi/transform/MIDITransformSplitters.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr int kThreadsBlock = 64;
constexpr int kBlocks = 400;

// Notes, pedals and program changes, a few each block.
void feedBusyStream(ModuleBench& bench)
{
    for (int b = 0; b < kBlocks; ++b)
    {
        const uint64_t first = uint64_t(b) * kThreadsBlock;
        bench.addMIDIInput(0, first + 1, midi(uint8_t(0x90 | b % 3), uint8_t(20 + b % 40), 100));
        bench.addMIDIInput(0, first + 2, midi(0xB0, 64, uint8_t(b % 2 ? 127 : 0)));
        bench.addMIDIInput(0, first + 3, midi(uint8_t(0xC0 | b % 16), uint8_t(b % 20), 0));
        bench.addMIDIInput(0, first + 4, midi(uint8_t(0x90 | b % 3), uint8_t(24 + 12 * (b % 4)), 90));
        bench.addMIDIInput(0, first + 30, midi(uint8_t(0x80 | (b + 1) % 3), uint8_t(20 + (b + 20) % 40), 0));
        bench.addMIDIInput(0, first + 31, midi(uint8_t(0x80 | b % 3), uint8_t(24 + 12 * (b % 4)), 0));
    }
}

void set(Trunel& module, int32_t id, int32_t value)
{
    Parameter* parameter = module.getParameter(id);
    module.setParameterInt(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

void expectWellFormed(const ModuleBench& bench, int outputs)
{
    for (int k = 0; k < outputs; ++k)
    {
        int previous = -1;
        for (const MIDIEvent& event : bench.midiOutput(k))
        {
            ASSERT_GE(event.status, 0x80);
            ASSERT_LE(event.data1, 127);
            ASSERT_GE(event.frame, previous);
            previous = event.frame;
        }
    }
}

TEST(MIDITransformThreads, TheSplitterTakesModeAndSwitchChangesFromAnotherThread)
{
    ModuleBench bench(44100, kThreadsBlock);
    auto& splitter = dynamic_cast<MIDISplitter&>(bench.create("com.zentor.MidiSplitter"));
    feedBusyStream(bench);
    std::atomic<bool> done{false};
    std::thread editor(
        [&]
        {
            for (int k = 0; !done.load(); ++k)
            {
                set(splitter, MIDISplitter::ParameterSplitBy, k % 3);
                set(splitter, MIDISplitter::ParameterCloseNotes, k % 2);
                set(splitter, MIDISplitter::ParameterCloseSustain, (k / 2) % 2);
                std::this_thread::yield();
            }
        });
    bench.run(kBlocks);
    done.store(true);
    editor.join();
    expectWellFormed(bench, 16);

    // Settled: by channel, every event on its channel's output.
    set(splitter, MIDISplitter::ParameterSplitBy, MIDISplitter::ModeChannel);
    bench.clearOutputs();
    bench.addMIDIInput(0, bench.samplePosition(), midi(0x96, 60, 100));
    bench.run(1);
    EXPECT_EQ(bytesByOutput(bench, 16), (Lines{"96 3C 64 :7"}));
}

TEST(MIDITransformThreads, TheKeySwitchTakesKeysGivenAndMovedOnAnotherThread)
{
    ModuleBench bench(44100, kThreadsBlock);
    auto& keys = dynamic_cast<MIDIKeySwitch&>(bench.create("com.zentor.MIDIKeySwitch"));
    feedBusyStream(bench);
    std::atomic<bool> done{false};
    std::thread editor(
        [&]
        {
            // Keys 24, 36, 48 and 60 go round the channels, each taking
            // its key from the channel that held it.
            for (int k = 0; !done.load(); ++k)
            {
                set(keys, k % 16, 24 + 12 * (k % 4));
                set(keys, MIDIKeySwitch::ParameterCloseNotes, k % 2);
                set(keys, MIDIKeySwitch::ParameterCloseSustain, (k / 3) % 2);
                std::this_thread::yield();
            }
        });
    bench.run(kBlocks);
    done.store(true);
    editor.join();
    expectWellFormed(bench, 1);

    // Each key belongs to one channel at most, and pressing it switches there.
    std::set<int32_t> given;
    for (int32_t c = 0; c < 16; ++c)
    {
        const int32_t key = keys.keyOf(c);
        int value = 0;
        keys.getParameter(c)->getValue(value);
        EXPECT_EQ(value, key) << "channel " << c + 1;
        if (key == MIDIKeySwitch::kNoKey)
            continue;
        EXPECT_TRUE(given.insert(key).second) << "key " << key;
        bench.addMIDIInput(0, bench.samplePosition(), midi(0x90, uint8_t(key), 100));
        bench.addMIDIInput(0, bench.samplePosition() + 1, midi(0x90, 1, 100));
        bench.clearOutputs();
        bench.run(1);
        ASSERT_FALSE(bench.midiOutput(0).empty());
        EXPECT_EQ(bench.midiOutput(0).back().status, 0x90 | c) << "channel " << c + 1;
    }
    EXPECT_EQ(given.size(), 4u);
}

} // namespace
} // namespace zentor::test
