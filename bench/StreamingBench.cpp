// 64 streamed files of 30 s (48 kHz, mono 16-bit) rendered in blocks of 64
// from a thread paced like an audio callback, against 64 players of the same
// samples held in memory (each a small object of its own, as a player module
// keeps one), in the same periods of the same paced thread. Both take the block size at run time, as a
// module gets it from the engine (a constant would let the compiler unroll
// the reference's loop alone). Reports the underflows after start-up, the
// worst and 99.9 % callback times, the worst against the block period and
// the mean (and median) against the memory reference.

#include "foundation/Singleton.h"
#include "media/KormFactory.h"
#include "media/StreamedAudioFileRead.h"
#include "media/Streamer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kFiles = 64;
constexpr int kRate = 48000;
constexpr int kFrames = 30 * kRate;
constexpr int kBlock = 64;
constexpr int kCallbacks = 4 * kRate / kBlock;

struct Timings
{
    std::vector<double> micros;
    double mean() const { return std::accumulate(micros.begin(), micros.end(), 0.0) / double(micros.size()); }
    double worst() const { return *std::max_element(micros.begin(), micros.end()); }
    double median() const
    {
        std::vector<double> sorted = micros;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double permille999() const
    {
        std::vector<double> sorted = micros;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() * 999 / 1000];
    }
};

std::vector<int16_t> tone(int file)
{
    std::vector<int16_t> samples(kFrames);
    for (int i = 0; i < kFrames; ++i)
        samples[size_t(i)] = int16_t(12000.0 * std::sin(0.001 * (file + 1) * i));
    return samples;
}

void writeWav(const std::string& path, const std::vector<int16_t>& samples)
{
    auto u32 = [](std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream out(path, std::ios::binary);
    const auto bytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    u32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(out, 16);
    u16(out, 1);
    u16(out, 1);
    u32(out, kRate);
    u32(out, kRate * 2);
    u16(out, 2);
    u16(out, 16);
    out.write("data", 4);
    u32(out, bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(bytes));
}

// Runs both callbacks kCallbacks times, one block period apart, on a thread
// of its own, each timed apart; every other period the other one goes
// first, so that both come as often straight after the sleep. The first
// second is start-up and not timed.
template <class Streamed, class Memory>
std::pair<Timings, Timings> paced(Streamed streamedCallback, Memory memoryCallback)
{
    Timings streamed;
    Timings memory;
    streamed.micros.reserve(kCallbacks);
    memory.micros.reserve(kCallbacks);
    std::thread thread(
        [&]
        {
            const auto period = std::chrono::nanoseconds(int64_t(1e9 * kBlock / kRate));
            auto next = std::chrono::steady_clock::now();
            for (int n = 0; n < kCallbacks + kRate / kBlock; ++n)
            {
                std::this_thread::sleep_until(next);
                next += period;
                const bool timed = n >= kRate / kBlock;
                auto timeOne = [&](auto& callback, Timings& timings)
                {
                    const auto start = std::chrono::steady_clock::now();
                    callback(timed);
                    const auto spent = std::chrono::steady_clock::now() - start;
                    if (timed)
                        timings.micros.push_back(std::chrono::duration<double, std::micro>(spent).count());
                };
                if (n % 2 == 0)
                {
                    timeOne(streamedCallback, streamed);
                    timeOne(memoryCallback, memory);
                }
                else
                {
                    timeOne(memoryCallback, memory);
                    timeOne(streamedCallback, streamed);
                }
            }
        });
    thread.join();
    return {streamed, memory};
}

// The reference: a whole file in memory, played at speed 1.
struct MemoryPlayer
{
    const int16_t* samples = nullptr;
    int64_t frames = 0;
    int64_t position = 0;
    float* output = nullptr;

    void render(int32_t count)
    {
        if (position + count > frames)
            position = 0;
        const int16_t* from = samples + position;
        for (int32_t k = 0; k < count; ++k)
            output[k] = float(from[k]) * 0.000030517578125f;
        position += count;
    }
};

void BM_StreamedFilesInACallback(benchmark::State& state)
{
    const std::string folder =
        std::filesystem::temp_directory_path() / ("trunel-stream-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::vector<int16_t>> data;
    std::vector<std::string> paths;
    for (int f = 0; f < kFiles; ++f)
    {
        data.push_back(tone(f));
        paths.push_back(folder + "/file" + std::to_string(f) + ".wav");
        writeWav(paths.back(), data.back());
    }
    KORM::Factory& front = Singleton<KORM::Factory>::instance();
    if (!front.isSndfileLoaded() && !front.loadLibraries("libsndfile.so.1", folder + "/none.so"))
    {
        state.SkipWithError("libsndfile could not be loaded");
        return;
    }
    std::vector<std::unique_ptr<StreamedAudioFileRead>> readers;
    std::vector<StreamCursor> cursors(kFiles);
    // Outputs of their own, so that neither finds the other's lines warm.
    std::vector<std::vector<float>> outputs(kFiles, std::vector<float>(kBlock));
    std::vector<std::vector<float>> memoryOutputs(kFiles, std::vector<float>(kBlock));
    for (int f = 0; f < kFiles; ++f)
    {
        readers.push_back(std::make_unique<StreamedAudioFileRead>(paths[size_t(f)], 1000, 16 * kBlock, 0x66));
        readers.back()->initCursor(cursors[size_t(f)]);
        cursors[size_t(f)].channels = 1;
        cursors[size_t(f)].outputs[0] = outputs[size_t(f)].data();
    }

    std::vector<std::unique_ptr<MemoryPlayer>> players;
    for (int f = 0; f < kFiles; ++f)
    {
        players.push_back(std::make_unique<MemoryPlayer>());
        players.back()->samples = data[size_t(f)].data();
        players.back()->frames = kFrames;
        players.back()->output = memoryOutputs[size_t(f)].data();
    }

    // The block size as the engine gives it: a value known at run time only.
    const auto block = int32_t(state.range(0));
    for (auto _ : state)
    {
        uint64_t underflowsAfterStart = 0;
        const auto [streamed, memory] = paced(
            [&](bool timed)
            {
                const uint64_t before = StreamedAudioFileRead::getUnderflowCount();
                for (int f = 0; f < kFiles; ++f)
                    readers[size_t(f)]->render(cursors[size_t(f)], block);
                if (timed)
                    underflowsAfterStart += StreamedAudioFileRead::getUnderflowCount() - before;
            },
            [&](bool)
            {
                for (auto& player : players)
                    player->render(block);
                benchmark::ClobberMemory();
            });
        const double periodMicros = 1e6 * kBlock / kRate;
        state.counters["underflows"] = double(underflowsAfterStart);
        state.counters["worst_us"] = streamed.worst();
        state.counters["p999_us"] = streamed.permille999();
        state.counters["mean_us"] = streamed.mean();
        state.counters["memory_mean_us"] = memory.mean();
        state.counters["worst_to_period"] = streamed.worst() / periodMicros;
        state.counters["mean_ratio"] = memory.mean() > 0 ? streamed.mean() / memory.mean() : 0;
        state.counters["median_ratio"] = memory.median() > 0 ? streamed.median() / memory.median() : 0;
    }
    for (int f = 0; f < kFiles; ++f)
        readers[size_t(f)]->dropCursor(cursors[size_t(f)]);
    readers.clear();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StreamedFilesInACallback)->Arg(kBlock)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
