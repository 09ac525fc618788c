#include "platform/threads/ProcessBarrier.h"
#include "platform/threads/CpuRelax.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// One round of a hand-shake: each side stores its flag, then loads the
// other's.
struct BarrierRound
{
    std::atomic<int> lightFlag{0};
    std::atomic<int> heavyFlag{0};
    int lightSaw = -1;
    int heavySaw = -1;
};

// The frequent side stores, puts only a compiler barrier before its load,
// and starts a little later or sooner from round to round, so that its
// store and load meet the other side's store and barrier at varying points;
// the rare side pays for the ordering with the process barrier. In no round
// may both miss the other's store (which the store buffer allows between a
// plain store and a later load on each side).
TEST(ProcessBarrier, LetsTheOtherSideOfAStoreThenLoadHandShakeTakeOnlyACompilerBarrier)
{
    if (!platform::processBarrierAvailable())
        GTEST_SKIP() << "no process barrier on this system";
    constexpr int kRounds = 20000;
    std::vector<BarrierRound> rounds(kRounds);
    std::atomic<int> started{-1};
    std::atomic<int> lightDone{-1};
    std::thread light(
        [&]
        {
            for (int r = 0; r < kRounds; ++r)
            {
                while (started.load(std::memory_order_acquire) < r)
                    cpuRelax();
                for (int wait = r % 5; wait > 0; --wait)
                    cpuRelax();
                BarrierRound& round = rounds[size_t(r)];
                round.lightFlag.store(1, std::memory_order_relaxed);
                std::atomic_signal_fence(std::memory_order_seq_cst);
                round.lightSaw = round.heavyFlag.load(std::memory_order_relaxed);
                lightDone.store(r, std::memory_order_release);
            }
        });
    for (int r = 0; r < kRounds; ++r)
    {
        BarrierRound& round = rounds[size_t(r)];
        started.store(r, std::memory_order_release);
        round.heavyFlag.store(1, std::memory_order_relaxed);
        platform::processBarrier();
        round.heavySaw = round.lightFlag.load(std::memory_order_relaxed);
        while (lightDone.load(std::memory_order_acquire) < r)
            cpuRelax();
    }
    light.join();
    int bothMissed = 0;
    for (const BarrierRound& round : rounds)
        bothMissed += round.lightSaw == 0 && round.heavySaw == 0;
    EXPECT_EQ(bothMissed, 0) << "rounds in which neither side saw the other's store";
}

} // namespace
} // namespace zentor::test
