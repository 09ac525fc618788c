// 1000 lookup tables ("2-point linear") at 48000 Hz through the pull path, in
// blocks of 64 and 256 frames, fed by one ramp that sweeps the table, against
// a plain loop doing the same interpolation (the position held in range,
// split at the point below, the line in double precision, the output rounded
// to single precision) over 1000 tables of its own in the same run, each
// with an output block of its own as each module has. Each iteration times a
// stretch of blocks of both, one after the other; the counters take the
// medians, so that a stall of the shared machine moves neither:
// "ns_per_sample" (per module and frame), "loop_ns_per_sample" and
// "ratio_to_loop", the modules' time over the loop's.
// "idle_ns_per_block" and "idle_ratio_to_loop": as many modules of the same
// channels and cables that do nothing, pulled alike against the same loop
// (the pull path's share).

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/values/LookupTable.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 1000;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 40;
// The ramp's step in table points per frame.
constexpr float kRampStep = 0.37f;

// A ramp from 0 up to 512 and round again, kRampStep per frame of the
// cycle's stamp (so that pulls on stamps of their own leave the tables' ramp
// as it was).
class RampSource : public Trunel
{
public:
    RampSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1); }
    void process() override
    {
        float* out = getSampleOut(0);
        const CycleStamp start = getCurrentStamp();
        for (uint32_t n = 0; n < getDSPInfo()->blockSize; ++n)
            out[n] = float(std::fmod(double(start + n) * double(kRampStep), 512.0));
    }
};

// The module's arithmetic over plain tables laid out as the module keeps
// its own: two guard points before and three after.
class PlainLinearLoop
{
public:
    explicit PlainLinearLoop(int blockSize) : blockSize(blockSize), input(size_t(blockSize))
    {
        tables.resize(kModules);
        const double twoPi = 8.0 * std::atan(1.0);
        for (Table& table : tables)
        {
            table.storage.assign(520, 0.0f);
            for (int i = -2; i < 515; ++i)
                table.storage[size_t(i + 4)] = float(std::sin(twoPi * (i & 511) / 512.0));
            table.output.assign(size_t(blockSize), 0.0f);
        }
    }

    void runBlock()
    {
        for (int n = 0; n < blockSize; ++n)
        {
            input[size_t(n)] = position;
            position += kRampStep;
            if (position >= 512.0f)
                position -= 512.0f;
        }
        for (Table& table : tables)
        {
            const float* y = table.storage.data() + 4;
            float* output = table.output.data();
            for (int n = 0; n < blockSize; ++n)
            {
                const float in = input[size_t(n)];
                const float x =
                    in > -2147483648.0f ? (in < 2147483520.0f ? in : 2147483520.0f) : -2147483648.0f;
                int32_t i = int32_t(x);
                i -= int32_t(x < float(i));
                const double f = double(x) - double(i);
                i &= 511;
                const double y0 = y[i], y1 = y[i + 1];
                output[n] = float((y1 - y0) * f + y0);
            }
            benchmark::DoNotOptimize(output);
        }
    }

private:
    struct Table
    {
        std::vector<float> storage;
        std::vector<float> output;
    };
    int blockSize;
    float position = 0.0f;
    std::vector<float> input;
    std::vector<Table> tables;
};

void thousandLookupTables(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(kSampleRate, blockSize, 512, 2, 0, false);
        test::NullContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        RampSource ramp;
        ramp.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> modules;
        for (int m = 0; m < kModules; ++m)
        {
            std::unique_ptr<Trunel> table(factory.createTrunel(&context, "com.zentor.LookupTable"));
            table->init(&context, &dsp);
            Parameter* rule = table->getParameter(LookupTable::ParameterInterpolation);
            table->setParameterDouble(rule, LookupTable::Linear);
            table->fireParameterUpdate(rule, true);
            table->start();
            bench::link(ramp, 0, *table, 0);
            modules.push_back(std::move(table));
        }
        PlainLinearLoop loop(blockSize);

        std::vector<std::unique_ptr<Trunel>> idle = bench::makeIdleAudioLike(modules, &context, &dsp);
        bench::timeAgainstLoopAndIdle(state, modules, idle, loop, kBlocksPerStretch, blockSize);
        modules.clear();
    }
    std::cout.rdbuf(report);
}

BENCHMARK(thousandLookupTables)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();

} // namespace
