// Every module of the family runs at one sample: on a noise of ordinary
// values, zeros and triggers, the value path gives exactly what blocks of
// 4 and of 64 give, for a spread of settings of each type.

#include "ControlPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Values in [-3, 3] with zeros, exact 1.0 triggers and repeats mixed in.
std::vector<float> noise(uint32_t seed, size_t frames)
{
    std::vector<float> samples;
    uint32_t state = seed * 2654435761u + 1u;
    for (size_t i = 0; i < frames; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const uint32_t pick = state >> 28;
        const float value = float(int32_t(state >> 8) % 6000) / 1000.0f - 3.0f;
        samples.push_back(pick == 0 ? 0.0f : pick == 1 ? 1.0f : pick == 2 && i ? samples.back() : value);
    }
    return samples;
}

bool same(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

TEST(ControlModules, TheValuePathEqualsTheBlockPathOnNoise)
{
    constexpr size_t frames = 136;
    struct
    {
        const char* type;
        int inputs;
        std::vector<std::vector<std::pair<int32_t, double>>> settings;
    } cases[] = {
        {"com.zentor.Change", 1, {{}}},
        {"com.zentor.Constant", 0, {{{0, 0}, {1, 0.75}}, {{0, 3}}, {{0, 13}}}},
        {"com.zentor.BinaryOperator",
         2,
         {{{0, 0}}, {{0, 3}, {1, 1}}, {{0, 4}}, {{0, 5}}, {{0, 8}}, {{0, 10}, {1, 1}}}},
        {"com.zentor.UnaryOperator",
         1,
         {{{0, 1}}, {{0, 3}}, {{0, 4}}, {{0, 9}}, {{0, 20}}, {{0, 21}}, {{0, 24}, {1, 1}}}},
        {"com.zentor.BinaryLogicOperator", 2, {{{0, 0}}, {{0, 3}}, {{0, 4}}, {{0, 8}}, {{0, 11}}}},
        {"com.zentor.LogicGate", 4, {{{0, 1}}, {{0, 5}}, {{0, 9}}}},
        {"com.zentor.Accum", 5, {{{0, 0}}, {{0, 1}, {1, 1}}, {{0, 2}, {1, 1}}, {{0, 3}}}},
        // The counter's interval comes from input 0 once per block: the
        // noise goes to its reset only.
        {"com.zentor.Counter", 2, {{{1, 5}}, {{0, -2}, {1, 2}}}},
        {"com.zentor.LFSR", 2, {{{32, 5}, {0, 1}, {3, 1}}, {{33, 1}, {34, 77}, {2, 1}}}},
        {"com.zentor.UnitConverter", 1, {{{0, 2}}, {{0, 5}}, {{0, 7}}, {{0, 11}}, {{0, 13}}, {{0, 15}}}},
    };
    for (const auto& c : cases)
        for (const auto& parameters : c.settings)
        {
            Render r{c.type, parameters, {}, frames};
            for (int input = 0; input < c.inputs; ++input)
                r.inputs.push_back(noise(uint32_t(input + 7), frames));
            if (std::string(c.type) == "com.zentor.Counter")
                r.inputs[0] = std::vector<float>(frames, 3.0f);
            if (std::string(c.type) == "com.zentor.LFSR")
                r.inputs[0] = std::vector<float>(frames, 2.0f);
            const auto values = render(r, Path::Values);
            for (Path path : {Path::Block4, Path::Block64})
            {
                const auto blocks = render(r, path);
                for (size_t k = 0; k < values.size(); ++k)
                    for (size_t i = 0; i < frames; ++i)
                        ASSERT_TRUE(same(blocks[k][i], values[k][i]))
                            << c.type << " setting " << (&parameters - c.settings.data()) << ", output " << k
                            << ", sample " << i << ", " << pathName(path) << ": " << blocks[k][i]
                            << " against " << values[k][i];
            }
        }
}

} // namespace
} // namespace zentor::test
