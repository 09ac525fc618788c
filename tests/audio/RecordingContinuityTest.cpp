// The checks of the JACK recordings on made-up recordings: a clean signal
// loses nothing, each kind of whole-block loss counts its blocks, and a
// break that is not whole blocks is a fault.

#include "RecordingContinuity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zentor::test
{
namespace
{

constexpr size_t kBlock = 256;
constexpr int kRate = 48000;

// Silence for `lead` samples, then the signal from sample `start` of the
// signal on, then silence for two blocks.
using Signal = std::function<float(size_t)>;

float ramp(size_t k)
{
    return float(k % 4096 + 1) / 8192.0f;
}

float tone(size_t k)
{
    return float(0.25 * std::sin(2.0 * M_PI * 997.0 * double(k) / kRate + 0.3));
}

std::vector<float> recording(const Signal& signal, size_t blocks, size_t lead = 3 * kBlock,
                             size_t start = 1000)
{
    std::vector<float> heard(lead, 0.0f);
    for (size_t k = 0; k < blocks * kBlock; ++k)
        heard.push_back(signal(start + k));
    heard.resize(heard.size() + 2 * kBlock, 0.0f);
    return heard;
}

struct Damage
{
    const char* what;
    std::function<void(std::vector<float>&)> apply;
    size_t lost;
    bool fault;
};

// Block b of the recording (lead of three blocks).
size_t blockStart(size_t b)
{
    return (3 + b) * kBlock;
}

void silenceBlock(std::vector<float>& heard, size_t b)
{
    std::fill_n(heard.begin() + long(blockStart(b)), kBlock, 0.0f);
}

void repeatBlock(std::vector<float>& heard, size_t b)
{
    // The block before played again, and everything after one block late.
    heard.insert(heard.begin() + long(blockStart(b)), heard.begin() + long(blockStart(b - 1)),
                 heard.begin() + long(blockStart(b)));
}

void dropSamples(std::vector<float>& heard, size_t from, size_t count)
{
    heard.erase(heard.begin() + long(from), heard.begin() + long(from + count));
}

const Damage kDamages[] = {
    {"nothing", [](std::vector<float>&) {}, 0, false},
    {"a silent block, then the signal where it stopped",
     [](std::vector<float>& heard)
     {
         heard.insert(heard.begin() + long(blockStart(100)), kBlock, 0.0f);
         heard.resize(heard.size() - kBlock);
     },
     1, false},
    {"a silent block in place of the signal", [](std::vector<float>& heard) { silenceBlock(heard, 100); }, 1,
     false},
    {"a repeated block", [](std::vector<float>& heard) { repeatBlock(heard, 100); }, 1, false},
    {"two blocks never recorded",
     [](std::vector<float>& heard) { dropSamples(heard, blockStart(100), 2 * kBlock); }, 2, false},
    {"losses in two places",
     [](std::vector<float>& heard)
     {
         silenceBlock(heard, 50);
         dropSamples(heard, blockStart(150), kBlock);
     },
     2, false},
    {"one sample missing inside a block",
     [](std::vector<float>& heard) { dropSamples(heard, blockStart(100) + 17, 1); }, 0, true},
    {"half a block missing",
     [](std::vector<float>& heard) { dropSamples(heard, blockStart(100), kBlock / 2); }, 0, true},
    {"a repeat of 64 samples inside a block",
     [](std::vector<float>& heard)
     {
         heard.insert(heard.begin() + long(blockStart(100) + 64), heard.begin() + long(blockStart(100)),
                      heard.begin() + long(blockStart(100) + 64));
     },
     0, true},
};

TEST(RecordingContinuity, TheRampCountsWholeLostBlocksAndFaultsTheRest)
{
    for (const Damage& damage : kDamages)
    {
        SCOPED_TRACE(damage.what);
        std::vector<float> heard = recording(ramp, 300);
        damage.apply(heard);
        const Continuity result = rampContinuity(heard, kBlock);
        EXPECT_EQ(result.fault.empty(), !damage.fault) << result.fault;
        EXPECT_EQ(result.firstSound, 3 * kBlock);
        if (!damage.fault)
        {
            EXPECT_EQ(result.lostBlocks, damage.lost);
        }
    }
}

TEST(RecordingContinuity, TheToneCountsWholeLostBlocksAndFaultsTheRest)
{
    for (const Damage& damage : kDamages)
    {
        SCOPED_TRACE(damage.what);
        std::vector<float> heard = recording(tone, 300);
        damage.apply(heard);
        const Continuity result = toneContinuity(heard, 3 * kBlock, kBlock, 997.0, 0.25, kRate);
        EXPECT_EQ(result.fault.empty(), !damage.fault) << result.fault;
        EXPECT_NEAR(result.frequency, 997.0, 0.01);
        if (damage.fault)
            continue;
        EXPECT_EQ(result.lostBlocks, damage.lost);
        EXPECT_NEAR(result.level, 0.25, 0.001);
    }

    // A tone that is off in pitch or level is measured as it is.
    const std::vector<float> low = recording(
        [](size_t k) { return float(0.2 * std::sin(2.0 * M_PI * 990.0 * double(k) / kRate)); }, 300);
    const Continuity result = toneContinuity(low, 3 * kBlock, kBlock, 997.0, 0.2, kRate);
    EXPECT_EQ(result.fault, "");
    EXPECT_NEAR(result.frequency, 990.0, 0.01);
}

} // namespace
} // namespace zentor::test
