// 1000 sync extractors and 1000 DIN sync outputs ("1/96") following one
// playing transport at 120 bpm, 48000 Hz, blocks of 64 and 256 frames: each
// block runs the sync-source update, then every output of every module is
// pulled as a device pulls it. The same run times a plain C++ loop that
// writes the same outputs from the same record (twelve rows per extractor,
// pulse and gate per DIN output).
// Counters: "ns_per_block" of the modules and "ratio_vs_loop" (target at
// most 1.5).

#include "FamilyBenchRig.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSourceManager.h"
#include "modules/sync/SyncTransport.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;

// One transport and 2000 followers share a context that owns the sync source manager, and each
// follower is tied to the transport both as its source and through its listener list. Every
// iteration then covers about a second of audio twice: the modules are pulled block by block,
// after which the loop fills its rows from the transport's position. Both halves run the update on
// the same manager, so each bears that cost. The update has to precede the reading of a block,
// because the values written come from the record it leaves.
class SyncContext : public test::NullContext
{
public:
    explicit SyncContext(DSPInfo* dsp) : NullContext(dsp) {}
    // The context keeps ownership, so the pointer is good only while the context lives. The
    // benchmark updates this same object directly.
    SyncSourceManager* getSyncSourceManager() override { return &sources; }
    SyncSourceManager sources;
};

double secondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void set(Trunel& module, int32_t id, double value)
{
    // The result is used unchecked, so the id has to exist in the module; the follower setup tests
    // parameter 0 before calling.
    Parameter* parameter = module.getParameter(id);
    module.setParameterDouble(parameter, value);
    // Fired after the value is stored, so that a handler of the update reads the new value.
    module.fireParameterUpdate(parameter, true);
}

// The loop's state of one DIN output.
struct Pulse
{
    // Flipped at each half-period boundary and kept from block to block.
    bool high = true;
    // Samples since the last flip, which limits how long a pulse may last.
    int32_t count = 0;
};

void syncFollowers(benchmark::State& state)
{
    constexpr int followers = 1000;
    constexpr int sampleRate = 48000;
    const int blockSize = int(state.range(0));
    // Whole blocks in one second: 750 of 64 frames, but 187 of 256, which is 47872 frames rather
    // than 48000.
    const int blocks = sampleRate / blockSize;

    {
        bench::FamilyRig<SyncContext> rig(sampleRate, blockSize);
        auto& [quiet, dsp, context, factory, descriptions] = rig;

        std::unique_ptr<Trunel> made(factory.createTrunel(&context, "com.zentor.SyncTransport"));
        made->init(&context, &dsp);
        // A cast to a reference throws on a wrong type, so no null test is needed.
        auto& transport = dynamic_cast<SyncTransport&>(*made);
        set(transport, SyncTransport::ParameterOutPPQ, 1e6);
        set(transport, SyncTransport::ParameterPlay, 1.0);

        std::vector<std::unique_ptr<Trunel>> modules;
        for (int m = 0; m < followers; ++m)
            for (const char* type : {"com.zentor.SyncExtractor", "com.zentor.SyncToDINSync"})
            {
                std::unique_ptr<Trunel> module(factory.createTrunel(&context, type));
                module->init(&context, &dsp);
                if (module->getParameter(0))
                    set(*module, 0, 12.0); // "1/96"
                module->setSource(&transport);
                // Has to come before the move below, which leaves this pointer empty.
                transport.addListener(module.get());
                modules.push_back(std::move(module));
            }

        // Twelve rows of one block per extractor, laid end to end: row k of extractor m starts at
        // (m * 12 + k) * blockSize.
        std::vector<float> extractorRows(size_t(followers) * 12 * blockSize);
        std::vector<float> dinRows(size_t(followers) * 2 * blockSize);
        std::vector<Pulse> pulses(followers);

        CycleStamp stamp = 0;
        double pulled = 0.0, loop = 0.0;
        for (auto _ : state)
        {
            auto begin = std::chrono::steady_clock::now();
            for (int b = 0; b < blocks; ++b, stamp += CycleStamp(blockSize))
            {
                // Once per block and ahead of all pulls, so that every follower works from the
                // same update.
                context.sources.updateSources();
                for (const auto& module : modules)
                    for (const ChannelEntry& entry : module->getChannelList(ChannelDirectionOutput))
                    {
                        float* result = nullptr;
                        module->fetchOutput(entry, stamp, &result, nullptr, nullptr, nullptr);
                        benchmark::DoNotOptimize(result);
                    }
            }
            pulled += secondsSince(begin);

            begin = std::chrono::steady_clock::now();
            for (int b = 0; b < blocks; ++b)
            {
                context.sources.updateSources();
                const TimePosition& t = transport.getTimePosition();
                const float values[12] = {t.playing ? 1.0f : 0.0f,
                                          float(t.tempo),
                                          float(t.timeSigNumerator),
                                          float(t.timeSigDenominator),
                                          float(t.sampleRate * 60.0 / t.tempo),
                                          float(t.ppqPos),
                                          float(t.barStartPos),
                                          0.0f,
                                          t.looping ? 1.0f : 0.0f,
                                          float(t.cycleStartPos),
                                          float(t.cycleEndPos),
                                          float(t.samplePos)};
                // Quarter notes per sample: 120 / 60 / 48000 is 1/24000.
                const double perSample = t.tempo / 60.0 / sampleRate;
                // Half a period in quarter notes: 1/96 of a whole note is 4/96 of a quarter, and
                // half of that is about 0.0208, or some 500 samples at this tempo.
                const double half = 4.0 / 96.0 / 2.0;
                const int32_t length = int32_t(half / perSample);
                for (int m = 0; m < followers; ++m)
                {
                    float* rows = extractorRows.data() + size_t(m) * 12 * blockSize;
                    for (int k = 0; k < 12; ++k)
                        std::fill_n(rows + size_t(k) * blockSize, blockSize, values[k]);
                    // Row 7 has just been filled with zeros, so a bar start within the block
                    // leaves a single 1 there and a later bar leaves none.
                    if (t.samplesToNextBar < blockSize)
                        rows[7 * blockSize + t.samplesToNextBar] = 1.0f;
                    // The last row was filled with the block's first sample position; it is
                    // overwritten because the position rises by one with each frame.
                    float* samples = rows + 11 * blockSize;
                    for (int i = 0; i < blockSize; ++i)
                        samples[i] = values[11] + float(i);

                    float* pulse = dinRows.data() + size_t(m) * 2 * blockSize;
                    Pulse& p = pulses[size_t(m)];
                    // The next multiple of half above the block's position. At 0.04 it is
                    // (floor(1.92) + 1) * half, about 0.04167, which is reached some 40 samples
                    // into the block.
                    double g = (std::floor(t.ppqPos / half) + 1.0) * half;
                    for (int i = 0; i < blockSize; ++i)
                    {
                        if (t.ppqPos + i * perSample >= g)
                        {
                            p.high = !p.high;
                            p.count = 0;
                            g += half;
                        }
                        // High only in the high phase and only for the first length samples after
                        // the flip.
                        pulse[i] = p.high && p.count < length ? 1.0f : 0.0f;
                        ++p.count;
                    }
                    std::fill_n(pulse + blockSize, blockSize, 1.0f);
                    benchmark::DoNotOptimize(rows);
                    benchmark::DoNotOptimize(pulse);
                    // Makes the compiler treat the rows as read, so the stores can't be dropped.
                    benchmark::ClobberMemory();
                }
            }
            loop += secondsSince(begin);
        }
        const double runs = double(state.iterations());
        // The time of one block for all 2000 modules together, not for each module.
        state.counters["ns_per_block"] = pulled * 1e9 / (double(blocks) * runs);
        state.counters["ratio_vs_loop"] = pulled / loop;
        modules.clear();
    }
}

BENCHMARK(syncFollowers)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
