// Switchers whose parameters change on another thread while blocks run: each
// block works from a whole selection and whole flags.

#include "modules/switchers/AudioSwitchers.h"
#include "modules/switchers/MIDISwitchers.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(SwitcherThreads, EveryBlockSendsTheInputToExactlyOneOutput)
{
    ModuleBench bench(44100, 64);
    auto& switcher = dynamic_cast<AudioSwitcherBase&>(bench.create("com.zentor.AudioSwitcher2_32"));
    bench.setAudioInput(0, 1.0f);
    Parameter* active = switcher.getParameter(0);
    std::atomic<bool> done{false};
    std::thread editor(
        [&]
        {
            for (int k = 0; !done.load(); ++k)
            {
                switcher.setParameterInt(active, (k * 7) % 32);
                switcher.fireParameterUpdate(active, true);
            }
        });
    constexpr int blocks = 300;
    bench.run(blocks);
    done.store(true);
    editor.join();

    for (int b = 0; b < blocks; ++b)
    {
        int carrying = 0;
        for (int k = 0; k < 32; ++k)
        {
            const float first = bench.output(k)[size_t(b) * 64];
            for (int n = 1; n < 64; ++n)
                ASSERT_EQ(bench.output(k)[size_t(b) * 64 + size_t(n)], first)
                    << "block " << b << " output " << k;
            ASSERT_TRUE(first == 0.0f || first == 1.0f);
            carrying += first == 1.0f ? 1 : 0;
        }
        ASSERT_EQ(carrying, 1) << "block " << b;
    }
}

TEST(SwitcherThreads, MIDISwitchesAndFlagsFromAnotherThreadKeepEveryEventOnOneOutput)
{
    ModuleBench bench(44100, 64);
    auto& switcher = dynamic_cast<MIDISwitcherBase&>(bench.create("com.zentor.MIDISwitcher2_64"));
    constexpr int blocks = 300;
    for (int b = 0; b < blocks; ++b)
    {
        bench.addMIDIInput(0, uint64_t(b) * 64 + 1, makeMIDIEvent(0x90, uint8_t(b % 100), 100, 0));
        bench.addMIDIInput(0, uint64_t(b) * 64 + 2, makeMIDIEvent(0xB0, 64, uint8_t(b % 2 ? 127 : 0), 0));
        bench.addMIDIInput(0, uint64_t(b) * 64 + 30, makeMIDIEvent(0x80, uint8_t((b + 50) % 100), 0, 0));
    }
    std::atomic<bool> done{false};
    std::thread editor(
        [&]
        {
            const int32_t switches[] = {switcher.closeNotesParameterId(), switcher.keepTrackParameterId(),
                                        switcher.closeSustainParameterId()};
            for (int k = 0; !done.load(); ++k)
            {
                Parameter* flag = switcher.getParameter(switches[k % 3]);
                switcher.setParameterBool(flag, k % 2 == 0);
                switcher.fireParameterUpdate(flag, true);
                Parameter* active = switcher.getParameter(0);
                switcher.setParameterInt(active, k % 64);
                switcher.fireParameterUpdate(active, true);
            }
        });
    bench.run(blocks);
    done.store(true);
    editor.join();

    size_t passed = 0;
    for (int k = 0; k < 64; ++k)
        for (const MIDIEvent& event : bench.midiOutput(k))
            if (event.data2 != 0 || (event.status & 0xF0) == 0x80)
                ++passed;
    // Every passed note-on, note-off and pedal-down reached one output once.
    EXPECT_EQ(passed, size_t(blocks) * 2 + size_t(blocks) / 2);
}

} // namespace
} // namespace zentor::test
