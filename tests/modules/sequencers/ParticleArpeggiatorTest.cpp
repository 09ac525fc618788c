// The particle-driven note generator, its hits set as its editor sets them.

#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "modules/sequencers/MIDIParticleArpegiator.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(MIDIParticleArpegiator, HitChangesBecomeNotesInRisingOrderAtTheBlockStart)
{
    // Blocks are 256 frames long, so after this first empty block the next one starts at frame
    // 256, the frame expected of both notes below.
    ModuleBench bench(48000, 256);
    auto& particles =
        dynamic_cast<MIDIParticleArpegiator&>(bench.create("com.zentor.MidiParticleArpegiator"));
    bench.run(1);
    EXPECT_TRUE(bench.midiOutput(0).empty());

    // Set as 3 then 1 but expected out as 1 then 3. The numbers -1 and 128 lie just outside the
    // MIDI notes 0 to 127 and must leave no event.
    EXPECT_EQ(particles.setParticleHit(3, 127), 3);
    particles.setParticleHit(1, 127);
    particles.setParticleHit(-1, 127);
    particles.setParticleHit(128, 127);
    bench.run(1);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].status, 0x90);
    EXPECT_EQ(out[0].data1, 1);
    EXPECT_EQ(out[0].data2, 127);
    EXPECT_EQ(out[0].frame, 256);
    EXPECT_EQ(out[1].data1, 3);
    EXPECT_EQ(out[1].frame, 256);

    // Bounces at 127 again, and a rest and a bounce between blocks: nothing.
    bench.clearOutputs();
    // Particle 1 goes from 127 to 0 and back with no block in between, so the block finds the
    // value it last sent and has nothing to report.
    particles.setParticleHit(3, 127);
    particles.setParticleHit(1, 0);
    particles.setParticleHit(1, 127);
    bench.run(1);
    EXPECT_TRUE(bench.midiOutput(0).empty());

    particles.setParticleHit(3, 0);
    bench.run(1);
    ASSERT_EQ(bench.midiOutput(0).size(), 1u);
    EXPECT_EQ(bench.midiOutput(0)[0].status, 0x80);
    EXPECT_EQ(bench.midiOutput(0)[0].data1, 3);
    EXPECT_EQ(bench.midiOutput(0)[0].data2, 0);
}

TEST(MIDIParticleArpegiator, HitsFromTheEditorsThreadDuringBlocksAllReachTheOutput)
{
    ModuleBench bench(48000, 64);
    auto& particles =
        dynamic_cast<MIDIParticleArpegiator&>(bench.create("com.zentor.MidiParticleArpegiator"));
    // Holds back the first block until the editor thread runs, so that hits and blocks overlap.
    std::atomic<bool> started{false};
    std::thread editor(
        [&]
        {
            started = true;
            // Sixteen hits of 127, then sixteen of 0: i = 0 to 15 switch the particles on, 16 to
            // 31 off, and so on.
            for (int i = 0; i < 20000; ++i)
                particles.setParticleHit(i % 16, (i / 16) % 2 ? 0 : 127);
            // The last values: 127 on the even particles, 0 on the odd ones.
            for (int k = 0; k < 16; ++k)
                particles.setParticleHit(k, k % 2 ? 0 : 127);
        });
    while (!started)
        std::this_thread::yield();
    for (int block = 0; block < 200; ++block)
        bench.run(1);
    // Joined before the last block, which then sends whatever change the earlier blocks had not
    // yet seen.
    editor.join();
    bench.run(1);
    // The last event of a note decides its state; a note without events counts as silent.
    int sounding[16] = {};
    for (const MIDIEvent& e : bench.midiOutput(0))
    {
        // Stops the test before a larger note number could write past the array.
        ASSERT_LT(e.data1, 16);
        sounding[e.data1] = (e.status & 0xF0) == 0x90 ? 1 : 0;
    }
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(sounding[k], k % 2 ? 0 : 1) << k;
}

TEST(MIDIParticleArpegiator, AReopenedPatchKeepsEveryParameter)
{
    PatchRoundTrip patch;
    auto* made = new MIDIParticleArpegiator();
    made->setTypeId("com.zentor.MidiParticleArpegiator");
    Trunel& particles = patch.add(made);
    const std::vector<std::pair<int32_t, double>> values = {{0, 100}, {1, 12.5}, {2, -7.25}, {3, 0},
                                                            {4, 0},   {5, 1},    {6, 2.5}};
    for (const auto& [id, value] : values)
    {
        Parameter* parameter = particles.getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        particles.setParameterDouble(parameter, value);
        particles.fireParameterUpdate(parameter, true);
    }
    Trunel* copy = patch.reopen();
    ASSERT_NE(copy, nullptr);
    for (const auto& [id, value] : values)
    {
        // Starts at a value not in the table, so a read that stores nothing fails even where 0 is
        // expected.
        double read = -1.0;
        copy->getParameter(id)->getValue(read);
        EXPECT_DOUBLE_EQ(read, value) << id;
    }
}

} // namespace
} // namespace zentor::test
