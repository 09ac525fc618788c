// The key stroke on the module bench: keys given to onKey, as its editor
// panel gives them, come out as frames of key number and triggers.

#include "modules/keys/KeyStroke.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace zentor::test
{
namespace
{

// One frame of the three outputs.
struct Frame
{
    float number;
    float down;
    float up;
    // Compares exactly, without a tolerance: key numbers and triggers are whole values that a
    // float holds without rounding.
    bool operator==(const Frame& other) const
    {
        return number == other.number && down == other.down && up == other.up;
    }
};

std::ostream& operator<<(std::ostream& out, const Frame& frame)
{
    return out << "{" << frame.number << ", " << frame.down << ", " << frame.up << "}";
}

// The frame for a key going down: its code with 1 on the down output and 0 on the up output.
Frame pressed(float code)
{
    return {code, 1.0f, 0.0f};
}

Frame released(float code)
{
    return {code, 0.0f, 1.0f};
}

// Runs one block and returns its frames up to the last non-silent one;
// fails when a frame after it is not silent.
std::vector<Frame> runBlock(ModuleBench& bench)
{
    // The bench appends each run to its outputs, so without clearing them the frames of earlier
    // blocks would be compared again.
    bench.clearOutputs();
    bench.run(1);
    std::vector<Frame> frames;
    const size_t count = bench.output(KeyStroke::OutputKeyNumber).size();
    for (size_t i = 0; i < count; ++i)
        frames.push_back({bench.output(KeyStroke::OutputKeyNumber)[i],
                          bench.output(KeyStroke::OutputKeyDown)[i],
                          bench.output(KeyStroke::OutputKeyUp)[i]});
    // Only all-zero frames at the end are dropped. A press of key number 0 is {0, 1, 0} and stays,
    // and a silent gap between two keys stays as well, so it makes the comparison fail.
    while (!frames.empty() && frames.back() == Frame{0.0f, 0.0f, 0.0f})
        frames.pop_back();
    return frames;
}

struct Key
{
    int32_t code;
    bool down;
};

// Keys and expected frames are matched by block, so both lists need the same length. An empty key
// list is a block without input.
struct StrokeCase
{
    const char* name;
    // Keys given before each block, one list per block.
    std::vector<std::vector<Key>> keys;
    // The frames of each block.
    std::vector<std::vector<Frame>> frames;
};

std::ostream& operator<<(std::ostream& out, const StrokeCase& c)
{
    return out << c.name;
}

class KeyStrokeReports : public ::testing::TestWithParam<StrokeCase>
{
};

TEST_P(KeyStrokeReports, EachKeyOncePerBlockWithItsLastChange)
{
    const StrokeCase& c = GetParam();
    // Blocks of only four frames, so that six keys already overflow one block.
    ModuleBench bench(48000, 4);
    KeyStroke& stroke = static_cast<KeyStroke&>(bench.create("com.zentor.KeyStroke"));
    ASSERT_EQ(c.keys.size(), c.frames.size());
    for (size_t block = 0; block < c.keys.size(); ++block)
    {
        // All keys of a block are given before it runs, so several changes of one key have to
        // merge into the last of them.
        for (const Key& key : c.keys[block])
            stroke.onKey(key.code, key.down);
        EXPECT_EQ(runBlock(bench), c.frames[block]) << "block " << block;
    }
}

// Auto-repeat gives one press however many downs arrive. Keys leave in order of code and not of
// arrival: 90, 10, 50, 20, 299, 40 comes out as 10, 20, 40, 50, and the remaining 90 and 299
// follow in the next block. Codes 300 and -5 are reported as 0, while 299 still passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyStrokeReports,
    ::testing::Values(
        StrokeCase{"a held with auto-repeat, then released",
                   {{{65, true}, {65, true}}, {{65, true}, {65, true}}, {{65, false}}, {}},
                   {{pressed(65)}, {}, {released(65)}, {}}},
        StrokeCase{"two keys in one block, lower code first",
                   {{{70, true}, {66, true}}, {{70, false}, {66, false}}},
                   {{pressed(66), pressed(70)}, {released(66), released(70)}}},
        StrokeCase{
            "pressed and released within one block", {{{32, true}, {32, false}}, {}}, {{released(32)}, {}}},
        StrokeCase{"released, then pressed again within one block",
                   {{{32, true}}, {{32, false}, {32, true}}},
                   {{pressed(32)}, {pressed(32)}}},
        StrokeCase{"code 0 and codes out of range as key number 0",
                   {{{0, true}}, {{0, false}}, {{300, true}}, {{-5, false}}},
                   {{pressed(0)}, {released(0)}, {pressed(0)}, {released(0)}}},
        StrokeCase{"more keys than frames wait for the next block",
                   {{{90, true}, {10, true}, {50, true}, {20, true}, {299, true}, {40, true}}, {}, {}},
                   {{pressed(10), pressed(20), pressed(40), pressed(50)}, {pressed(90), pressed(299)}, {}}}),
    [](const ::testing::TestParamInfo<StrokeCase>& info) { return "case" + std::to_string(info.index); });

// A key is sent first, so that the output buffers have held something other than zero. The three
// blocks after it must then be silent on all outputs, which would fail if an old frame were left
// in a buffer.
TEST(KeyStroke, WithoutKeysEveryOutputIsSilent)
{
    ModuleBench bench(44100, 64);
    KeyStroke& stroke = static_cast<KeyStroke&>(bench.create("com.zentor.KeyStroke"));
    stroke.onKey(65, true);
    bench.run(1);
    bench.clearOutputs();
    bench.run(3);
    for (int output = 0; output < 3; ++output)
    {
        const std::vector<float>& samples = bench.output(output);
        ASSERT_EQ(samples.size(), 3u * 64u);
        for (float sample : samples)
            ASSERT_EQ(sample, 0.0f) << "output " << output;
    }
}

} // namespace
} // namespace zentor::test
