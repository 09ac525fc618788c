// The FIR filter: the sum in the list's order on both of its paths, gain,
// latency, the table rebuilt from a posted command, the held lock, and the
// silence before a table.

#include "modules/filters/FIR.h"
#include "FilterResponse.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// The value depends on the frame number alone, so a test can recompute any earlier input without
// keeping a history. Unsigned arithmetic wraps by definition, which keeps the result the same
// everywhere. The low 16 bits map 0 to -1 and 65535 to 1.
float firNoiseAt(uint64_t frame)
{
    uint32_t x = uint32_t(frame) * 747796405u + 2891336453u;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    return float(x & 0xFFFF) / 32767.5f - 1.0f;
}

// Sets "Zeroes" as an editor does and runs the command the update posts, as
// GUI idle does.
FIR& makeFIR(ModuleBench& bench, const std::string& zeroes, double gain = 1.0)
{
    auto& fir = dynamic_cast<FIR&>(bench.create("com.zentor.FIR"));
    // Drops the events posted by creating the module, so the count below covers the two parameter
    // changes only.
    bench.context().takeEventKinds();
    bench.setParameterText(FIR::ParameterZeroes, zeroes);
    bench.setParameter(FIR::ParameterGain, gain);
    const std::vector<int32_t> kinds = bench.context().takeEventKinds();
    // Two parameters were set but one command is expected: the list needs a rebuild, the gain does
    // not.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 12), 1) << "one module command";
    EXPECT_TRUE(fir.handleCommand(FIR::kSetZeroes, ""));
    return fir;
}

// One list as typed, the numbers that should survive parsing, and whether the filter should then
// report its even-zeros path.
struct ListCase
{
    const char* zeroes;
    std::vector<double> coefficients;
    bool evenZeros;
};

TEST(FIR, TheOutputIsTheSumOfTheListInItsOrder)
{
    // Spaces around numbers are accepted. Tokens that are not entirely numbers are dropped, not
    // read as zero or in part: "0.5,x,0.25,2y" leaves two coefficients, and the 0.25 moves up to
    // index 1. The full list of five is the case that must take the other path.
    const std::vector<ListCase> cases = {
        {"0.25,0.5,0.25", {0.25, 0.5, 0.25}, true},
        {"1,0,0", {1, 0, 0}, true},
        {"0.5,0.25", {0.5, 0.25}, true},
        {"1", {1}, true},
        {" 1, 0.5, 0, 0.25, 0, 0.1 ", {1, 0.5, 0, 0.25, 0, 0.1}, true},
        {"0.1,0.2,0.3,0.4,0.5", {0.1, 0.2, 0.3, 0.4, 0.5}, false},
        {"0.5,x,0.25,2y", {0.5, 0.25}, true},
    };
    for (const ListCase& c : cases)
    {
        ModuleBench bench(48000, 64);
        FIR& fir = makeFIR(bench, c.zeroes);
        EXPECT_EQ(fir.getCoefficientCount(), c.coefficients.size()) << c.zeroes;
        EXPECT_EQ(fir.usesEvenZerosPath(), c.evenZeros) << c.zeroes;
        bench.setAudioInput(0, firNoiseAt);
        bench.run(2);
        // The 128 frames span two blocks, so the sum also has to reach back over the block border.
        for (size_t n = 0; n < 128; ++n)
        {
            double expected = 0.0;
            // The bound k <= n treats the input before frame 0 as silence, which is how the delay
            // line starts.
            for (size_t k = 0; k < c.coefficients.size() && k <= n; ++k)
                expected += c.coefficients[k] * firNoiseAt(n - k);
            ASSERT_NEAR(bench.output(0)[n], expected, 1e-6) << c.zeroes << " frame " << n;
            // Half of the count less one: five coefficients give 2, two give 0.5.
            ASSERT_EQ(bench.output(1)[n], float(c.coefficients.size() - 1) * 0.5f) << c.zeroes;
        }
    }
}

TEST(FIR, GainDividesTheInput)
{
    ModuleBench bench(48000, 64);
    makeFIR(bench, "1", 2.0);
    bench.setAudioInput(0, firNoiseAt);
    bench.run(1);
    // Exact equality is possible because halving a float of this size loses no bits.
    for (size_t n = 0; n < 64; ++n)
        ASSERT_EQ(bench.output(0)[n], firNoiseAt(n) * 0.5f) << n;
    EXPECT_EQ(bench.output(1)[0], 0.0f);
}

TEST(FIR, NoTableGivesSilenceAndNoLatency)
{
    for (const char* zeroes : {"", "a,b", "  "})
    {
        ModuleBench bench(48000, 64);
        auto& fir = dynamic_cast<FIR&>(bench.create("com.zentor.FIR"));
        bench.setAudioInput(0, firNoiseAt);
        // The first block runs before any list is set, the second after a list without a single
        // number. Both must be silent.
        bench.run(1);
        bench.setParameterText(FIR::ParameterZeroes, zeroes);
        fir.handleCommand(FIR::kSetZeroes, "");
        bench.run(1);
        // Output 1 is checked too: with no coefficients, the usual (count - 1) / 2 would give
        // -0.5, so the latency must be zero here.
        for (int o = 0; o < 2; ++o)
            for (float v : bench.output(o))
                ASSERT_EQ(v, 0.0f) << "\"" << zeroes << "\" output " << o;
    }
}

TEST(FIR, AHeldLockGivesSilenceAndHalfTheLength)
{
    ModuleBench bench(48000, 64);
    FIR& fir = makeFIR(bench, "0.25,0.5,0.25,0.1");
    bench.setAudioInput(0, 1.0f);
    {
        // Held for the first block only; the inner scope releases it before the second.
        HeldLock held(fir.getLock());
        bench.run(1);
    }
    bench.run(1);
    // A block that cannot get the lock writes silence instead of waiting, yet still reports (4 -
    // 1) / 2 = 1.5, so the latency does not jump.
    for (size_t n = 0; n < 64; ++n)
    {
        ASSERT_EQ(bench.output(0)[n], 0.0f);
        ASSERT_EQ(bench.output(1)[n], 1.5f);
    }
    // Frame 127 is well past the four coefficients, so a constant 1 gives their sum, 0.25 + 0.5 +
    // 0.25 + 0.1 = 1.1.
    EXPECT_NEAR(bench.output(0)[127], 1.1f, 1e-6);
}

// Run under ThreadSanitizer too: blocks that find the lock held read the
// length of the table while the GUI thread, holding it, replaces the table.
TEST(FIR, BlocksThatFindTheLockHeldReadTheLengthWithoutARace)
{
    ModuleBench bench(48000, 16);
    FIR& fir = makeFIR(bench, "0.25,0.5,0.25");
    bench.setAudioInput(0, 1.0f);
    LogCapture log;
    // Both threads touch done and blocks, so they are atomic; otherwise the test itself would
    // contain a race.
    std::atomic<bool> done{false};
    std::atomic<uint64_t> blocks{0};
    std::thread processing(
        [&]
        {
            while (!done.load())
            {
                bench.run(1);
                blocks.fetch_add(1);
                // The lock is free between blocks for a moment.
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    const char* tables[] = {"0.25,0.5,0.25", "0.1,0.2,0.3,0.2,0.1"};
    Parameter* zeroes = fir.getParameter(FIR::ParameterZeroes);
    // The tables alternate between three and five coefficients, so the length changes on every
    // pass after the first.
    for (int i = 0; i < 10000; ++i)
    {
        // The rebuild takes the lock again (it is recursive) while blocks
        // meanwhile find it held.
        fir.getLock().lock();
        fir.setParameterText(zeroes, tables[i % 2]);
        fir.handleCommand(FIR::kSetZeroes, "");
        fir.getLock().unlock();
    }
    // The flag ends the loop and the join waits for the last block. Only then may this thread read
    // the bench's outputs.
    done = true;
    processing.join();
    EXPECT_GT(blocks.load(), 0u);
    // The last pass has i = 9999, which is odd and picks the list of five.
    EXPECT_EQ(fir.getCoefficientCount(), 5u);
    // Each block must report one table's latency, (3 - 1) / 2 = 1 or (5 - 1) / 2 = 2. Any other
    // value would mean a length that belongs to neither table.
    for (float latency : bench.output(1))
        ASSERT_TRUE(latency == 1.0f || latency == 2.0f) << latency;
}

TEST(FIR, TheRebuildLogsTokensAndCoefficients)
{
    ModuleBench bench(48000, 64);
    Trunel& fir = bench.create("com.zentor.FIR");
    const std::string name = fir.getName();
    LogCapture log;
    bench.setParameterText(FIR::ParameterZeroes, "0.5,oops,0.25");
    fir.handleCommand(FIR::kSetZeroes, "");
    // The token count includes "oops"; the table's count in the next line does not. The
    // optimisation flag is printed as 1, not as a word.
    EXPECT_TRUE(log.contains(name + " num tokens:3")) << log.text();
    EXPECT_TRUE(log.contains(name + ", new table of 2 zeroes. EvenZeros opt:1")) << log.text();
}

TEST(FIR, OSCZeroesSetsTheListAndPostsTheRebuild)
{
    ModuleBench bench(48000, 64);
    auto& fir = dynamic_cast<FIR&>(bench.create("com.zentor.FIR"));
    // Empties the queue, so that the count below belongs to the OSC message alone.
    bench.context().takeEventKinds();
    fir.oscCallback("/FIR/zeroes_set", {OSCArgument::fromString("0.5,0.5")});
    std::string zeroes;
    fir.getParameter(FIR::ParameterZeroes)->getValue(zeroes);
    EXPECT_EQ(zeroes, "0.5,0.5");
    const std::vector<int32_t> kinds = bench.context().takeEventKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 12), 1) << "one module command";
    // An argument that is not a string empties the list instead of leaving the old one in place.
    fir.oscCallback("/FIR/zeroes_set", {OSCArgument::fromInt(3)});
    fir.getParameter(FIR::ParameterZeroes)->getValue(zeroes);
    EXPECT_EQ(zeroes, "");
    std::vector<std::string> methods;
    fir.getOSCMethods(methods);
    // The module's own method is expected last in the list.
    EXPECT_EQ(methods.back(), "zeroes_set");
    std::string help;
    EXPECT_TRUE(fir.getOSCMethodDescription("zeroes_set", help));
    EXPECT_EQ(help, "Set the list of zeroes:\n[string]");
}

TEST(FIR, StopClearsTheDelayLineAndKeepsTheTable)
{
    ModuleBench bench(48000, 64);
    // This list delays the input by two frames, so whatever is left in the delay line shows up in
    // the first two outputs.
    makeFIR(bench, "0,0,1");
    bench.setAudioInput(0, 1.0f);
    bench.run(1);
    bench.stop();
    bench.start();
    // Outputs add up over runs; clearing them makes index 0 the first frame after the restart.
    bench.clearOutputs();
    bench.run(1);
    // An input of 1 kept from before the stop would already appear here.
    EXPECT_EQ(bench.output(0)[0], 0.0f);
    EXPECT_EQ(bench.output(0)[1], 0.0f);
    // No command was run after the restart, so this 1 can only come from the table built before
    // the stop.
    EXPECT_EQ(bench.output(0)[2], 1.0f);
}

} // namespace
} // namespace zentor::test
