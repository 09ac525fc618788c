// Encoding and decoding of plug-in-sized blocks.

#include "foundation/Base64.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

// The fixed seed gives the same bytes in every run, so timings compare like with like; each byte
// is the low eight bits of one draw.
std::vector<unsigned char> block(size_t size)
{
    std::mt19937 random(5);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

void encodeBlock(benchmark::State& state)
{
    const auto bytes = block(static_cast<size_t>(state.range(0)));
    std::string text;
    for (auto _ : state)
        benchmark::DoNotOptimize(zentor::encodeBase64(bytes.data(), bytes.size(), text));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// The arguments are raw block sizes in bytes: 1 << 20 is 1 MiB, 16 << 20 is 16 MiB.
BENCHMARK(encodeBlock)->Arg(1 << 20)->Arg(16 << 20);

void decodeBlock(benchmark::State& state)
{
    const auto bytes = block(static_cast<size_t>(state.range(0)));
    std::string text;
    // Encoded once before the timed loop, so only decoding is measured.
    zentor::encodeBase64(bytes.data(), bytes.size(), text);
    std::vector<unsigned char> out(bytes.size());
    size_t count = 0;
    int64_t sum = 0;
    for (auto _ : state)
    {
        zentor::decodeBase64(text, &count, &sum, out.data(), out.size());
        benchmark::DoNotOptimize(sum);
    }
    // Counts decoded bytes, not the longer Base64 text, so the rate compares directly with
    // encodeBlock's.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(decodeBlock)->Arg(1 << 20)->Arg(16 << 20);

} // namespace
