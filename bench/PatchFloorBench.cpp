// Big patches measured against the arithmetic floor: a plain loop of 64-frame
// float multiplies in place on one block (in the first cache). The patch and
// the floor loop run in alternating rounds of the same run (thread time);
// each patch figure is its time per module and block over the floor loop's
// time per block:
//   - 1000 sine oscillators, each fed by its own frequency constant, one
//     amplitude constant shared by all, all cabled into one terminal
//     ("floor_blocks_per_module_block", per oscillator-block);
//   - a chain of pass-throughs, of 1-in-1-out gains or of the stereo gain
//     (one channel cabled) after a noise source (per module-block);
//   - 1000 biquad low-passes on one noise source into one terminal.
// A block longer than 64 frames is also given per 64 frames
// ("floor_blocks_per_module_64_frames"). The patches come from the factory
// and are cabled as the patch reader cables them. Counter "resident_MiB":
// the peak resident size while the patch was built and pulled, over the
// resident size of the empty patch with its factory (/proc/self/status, the
// peak reset first); the process keeps what earlier benchmarks freed, so it
// is meaningful when the benchmark runs alone. moduleBytes: what one
// oscillator, constant or pass-through keeps, made and started 1000 times:
// "object_bytes" (the module objects and their arrays), "parameter_bytes"
// (the parameter objects) and "heap_bytes" (the rest of the heap: strings,
// maps, choice lists), per module.
//
// loadedChainOverFloor and loadedSinePatchOverFloor: the same chains and
// sines written as a patch document, read by the patch reader into a
// running instance and run with the offline timer's cycle, the patch's
// last module cabled into a terminal (bench/LoadedPatch.h). Each times the
// loaded patch, the same patch from the factory pulled directly and the
// floor loop in alternating rounds: "floor_blocks_per_module_block" is the
// loaded patch's, "direct_floor_blocks_per_module_block" the pulled one's,
// "loaded_over_direct" their ratio; for the sines "same_block" whether the
// last oscillators of both gave the same last block; for the chains
// "load_s" the reading of the document into the instance (thread time).

#include "BenchModules.h"
#include "LoadedPatch.h"
#include "PatchDocument.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "factory/Factory.h"
#include "foundation/LookupTables.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelStorage.h"
#include "model/parameters/Parameter.h"
#include "modules/control/Constant.h"
#include "modules/filters/Filter.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kSampleRate = 48000;
constexpr uint32_t kFloorFrames = 64;

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Sets the peak resident size back to the present one.
void resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The floor: `blocks` in-place multiplies of one 64-frame block by a factor
// the compiler cannot see (1, so the values stay normal numbers).
class FloorLoop
{
public:
    FloorLoop() { std::fill(std::begin(block), std::end(block), 0.5f); }
    void run(int blocks)
    {
        float factor = 1.0f;
        benchmark::DoNotOptimize(factor);
        for (int b = 0; b < blocks; ++b)
        {
            for (uint32_t i = 0; i < kFloorFrames; ++i)
                block[i] *= factor;
            float* written = block;
            benchmark::DoNotOptimize(written);
            benchmark::ClobberMemory();
        }
    }

private:
    alignas(64) float block[kFloorFrames];
};

// The modules' log stays out of the report.
class Quiet
{
public:
    Quiet() : saved(std::cout.rdbuf(sink.rdbuf())) {}
    ~Quiet() { std::cout.rdbuf(saved); }

private:
    std::ostringstream sink;
    std::streambuf* saved;
};

// A patch from the factory, pulled at its last module's output 0 as a device
// pulls it, with no DSP workers.
struct Patch
{
    explicit Patch(uint32_t blockSize) : dsp(kSampleRate, blockSize, 512, 2, 0, false), context(&dsp)
    {
        buildStartupTables();
        factory.getDescriptions(descriptions);
    }
    ~Patch()
    {
        // In the reverse order of their making.
        while (!modules.empty())
            modules.pop_back();
    }

    Trunel& add(const char* type)
    {
        modules.emplace_back(factory.createTrunel(&context, type));
        return adopt();
    }
    Trunel& adopt()
    {
        Trunel& module = *modules.back();
        module.init(&context, &dsp);
        module.start();
        return module;
    }
    void set(Trunel& module, int32_t parameter, double value)
    {
        Parameter* p = module.getParameter(parameter);
        module.setParameterDouble(p, value);
        module.fireParameterUpdate(p, true);
    }
    Trunel& constant(double value)
    {
        Trunel& c = add("com.zentor.Constant");
        set(c, Constant::ParameterValue, value);
        return c;
    }
    const float* pull()
    {
        Trunel& last = *pulled;
        Trunel::setOnlyPullerFor(stamp);
        float* samples = nullptr;
        last.fetchOutput(last.getChannelList(ChannelDirectionOutput)[0], stamp, &samples, nullptr, nullptr,
                         nullptr);
        stamp += dsp.blockSize;
        return samples;
    }

    DSPInfo dsp;
    test::NullContext context;
    BasicTrunelsFactory factory;
    std::vector<TrunelDescription> descriptions;
    std::vector<std::unique_ptr<Trunel>> modules;
    Trunel* pulled = nullptr;
    CycleStamp stamp = 0;
};

// Times the patch against the floor loop in alternating rounds and reports
// the figures per module-block; `resident` is the resident growth the set-up
// measured.
void timeAgainstFloor(benchmark::State& state, Patch& patch, int modules, double resident)
{
    constexpr int kRounds = 10;
    const int patchBlocks = std::max(1, int(2e6 / (double(modules) * patch.dsp.blockSize)));
    constexpr int kFloorBlocks = 200000;
    FloorLoop floor;
    double patchSeconds = 0.0, floorSeconds = 0.0;
    double loudest = 0.0;
    for (auto _ : state)
        for (int round = 0; round < kRounds; ++round)
        {
            double begin = threadSeconds();
            const float* out = nullptr;
            for (int b = 0; b < patchBlocks; ++b)
                out = patch.pull();
            patchSeconds += threadSeconds() - begin;
            if (out)
                loudest = std::max(loudest, double(std::fabs(out[0])));
            begin = threadSeconds();
            floor.run(kFloorBlocks);
            floorSeconds += threadSeconds() - begin;
        }
    const double rounds = double(state.iterations()) * kRounds;
    const double floorBlock = floorSeconds / (rounds * kFloorBlocks);
    const double moduleBlock = patchSeconds / (rounds * patchBlocks * double(modules));
    state.counters["floor_ns_per_block"] = floorBlock * 1e9;
    state.counters["ns_per_module_block"] = moduleBlock * 1e9;
    state.counters["floor_blocks_per_module_block"] = moduleBlock / floorBlock;
    state.counters["floor_blocks_per_module_64_frames"] =
        moduleBlock / floorBlock * double(kFloorFrames) / double(patch.dsp.blockSize);
    state.counters["sounds"] = loudest > 0.0 ? 1.0 : 0.0;
    if (resident > 0.0)
        state.counters["resident_MiB"] = resident / (1024.0 * 1024.0);
}

// A few blocks pulled so that whatever the pull touches is resident; returns
// the peak resident size over `before`, as the first build of the patch in
// the process measured it (later builds reuse the room the first one freed).
double residentGrowth(Patch& patch, double before, const std::string& key)
{
    for (int b = 0; b < 16; ++b)
        benchmark::DoNotOptimize(patch.pull());
    static std::map<std::string, double> first;
    return first.emplace(key, bench::statusBytes("VmHWM") - before).first->second;
}

// Arguments: oscillators, block size.
void sinePatchOverFloor(benchmark::State& state)
{
    const int oscillators = int(state.range(0));
    Quiet quiet;
    Patch patch(uint32_t(state.range(1)));
    resetPeakResident();
    const double before = bench::statusBytes("VmRSS");
    Trunel& amplitude = patch.constant(0.001);
    Trunel& terminal = patch.add("com.zentor.Dummy");
    for (int i = 0; i < oscillators; ++i)
    {
        Trunel& frequency = patch.constant(100.0 + 0.37 * i);
        Trunel& osc = patch.add("com.zentor.Oscillator");
        patch.set(osc, 0, 0.0); // "Wave Type": the sine
        bench::link(frequency, 0, osc, 0);
        bench::link(amplitude, 0, osc, 1);
        bench::link(osc, 0, terminal, 0);
    }
    patch.pulled = &terminal;
    const double resident = residentGrowth(
        patch, before, "sines " + std::to_string(oscillators) + " " + std::to_string(state.range(1)));
    timeAgainstFloor(state, patch, oscillators, resident);
}
BENCHMARK(sinePatchOverFloor)
    ->Args({1000, 64})
    ->Args({1000, 256})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

enum ChainKind
{
    ChainDummy,    // the factory's pass-through, one of its two channels cabled
    ChainMonoGain, // a 1-in-1-out gain
    ChainGain      // the factory's stereo gain, one channel cabled
};

// Arguments: modules, block size, chain kind.
void chainOverFloor(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto kind = ChainKind(state.range(2));
    Quiet quiet;
    Patch patch(uint32_t(state.range(1)));
    resetPeakResident();
    const double before = bench::statusBytes("VmRSS");
    Trunel* previous = &patch.add("com.zentor.Noise");
    for (int i = 0; i < count; ++i)
    {
        Trunel* next = nullptr;
        if (kind == ChainMonoGain)
        {
            patch.modules.push_back(std::make_unique<bench::MonoGain>());
            next = &patch.adopt();
        }
        else
            next = &patch.add(kind == ChainDummy ? "com.zentor.Dummy" : "com.zentor.Gain");
        bench::link(*previous, 0, *next, 0);
        previous = next;
    }
    patch.pulled = previous;
    const double resident =
        residentGrowth(patch, before,
                       "chain " + std::to_string(count) + " " + std::to_string(state.range(1)) + " " +
                           std::to_string(state.range(2)));
    timeAgainstFloor(state, patch, count, resident);
}
BENCHMARK(chainOverFloor)
    ->ArgNames({"modules", "block", "kind"})
    ->Args({10000, 64, ChainDummy})
    ->Args({10000, 64, ChainMonoGain})
    ->Args({10000, 64, ChainGain})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: filters, block size. Low-passes at 1 kHz on one noise source.
void biquadPatchOverFloor(benchmark::State& state)
{
    const int filters = int(state.range(0));
    Quiet quiet;
    Patch patch(uint32_t(state.range(1)));
    Trunel& noise = patch.add("com.zentor.Noise");
    Trunel& cutoff = patch.constant(1000.0);
    Trunel& terminal = patch.add("com.zentor.Dummy");
    for (int i = 0; i < filters; ++i)
    {
        Trunel& filter = patch.add("com.zentor.BiquadFilter");
        patch.set(filter, Filter::ParameterType, 0.0); // "Low pass"
        bench::link(noise, 0, filter, Filter::InputSample);
        bench::link(cutoff, 0, filter, Filter::InputFrequency);
        bench::link(filter, 0, terminal, 0);
    }
    patch.pulled = &terminal;
    timeAgainstFloor(state, patch, filters, 0.0);
}
BENCHMARK(biquadPatchOverFloor)->Args({1000, 64})->Unit(benchmark::kMillisecond)->UseRealTime();

// The loaded patch, the directly pulled one and the floor loop in
// alternating rounds; `modules` counts the modules of either patch that
// the figures are per.
void timeLoadedAgainstFloor(benchmark::State& state, bench::LoadedPatch& loaded, const Trunel& loadedLast,
                            Patch& direct, int modules)
{
    constexpr int kRounds = 10;
    const int patchBlocks = std::max(2, int(4e6 / (double(modules) * direct.dsp.blockSize)));
    constexpr int kFloorBlocks = 200000;
    FloorLoop floor;
    double loadedSeconds = 0.0, directSeconds = 0.0, floorSeconds = 0.0;
    const float* directOut = nullptr;
    for (auto _ : state)
        for (int round = 0; round < kRounds; ++round)
        {
            // Each patch's first block of a round, untimed, brings back into
            // the caches what the other patch pushed out.
            loaded.cycle();
            double begin = threadSeconds();
            for (int b = 0; b < patchBlocks; ++b)
                loaded.cycle();
            loadedSeconds += threadSeconds() - begin;
            directOut = direct.pull();
            begin = threadSeconds();
            for (int b = 0; b < patchBlocks; ++b)
                directOut = direct.pull();
            benchmark::DoNotOptimize(directOut);
            directSeconds += threadSeconds() - begin;
            begin = threadSeconds();
            floor.run(kFloorBlocks);
            floorSeconds += threadSeconds() - begin;
        }
    const double rounds = double(state.iterations()) * kRounds;
    const double floorBlock = floorSeconds / (rounds * kFloorBlocks);
    const double perModuleBlock = rounds * patchBlocks * double(modules);
    const double loadedBlock = loadedSeconds / perModuleBlock;
    const double directBlock = directSeconds / perModuleBlock;
    state.counters["floor_ns_per_block"] = floorBlock * 1e9;
    state.counters["ns_per_module_block"] = loadedBlock * 1e9;
    state.counters["floor_blocks_per_module_block"] = loadedBlock / floorBlock;
    state.counters["direct_floor_blocks_per_module_block"] = directBlock / floorBlock;
    state.counters["loaded_over_direct"] = loadedBlock / directBlock;
    const float* loadedOut = loadedLast.getSampleOut(0);
    double loudest = 0.0;
    for (uint32_t i = 0; i < direct.dsp.blockSize; ++i)
        loudest = std::max(loudest, double(std::fabs(loadedOut[i])));
    state.counters["sounds"] = loudest > 0.0 ? 1.0 : 0.0;
}

// Arguments: modules, block size, chain kind.
void loadedChainOverFloor(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto blockSize = uint32_t(state.range(1));
    const auto kind = ChainKind(state.range(2));
    Quiet quiet;
    static const char* const types[] = {"com.zentor.Dummy", bench::kMonoGainType, "com.zentor.Gain"};
    bench::LoadedPatch loaded(blockSize);
    const std::string path = bench::writeDocument("chain", bench::chainDocument(count, types[kind]));
    const double loadBegin = threadSeconds();
    const bool read = loaded.load(path);
    const double loadSeconds = threadSeconds() - loadBegin;
    std::remove(path.c_str());
    const Trunel* last = loaded.find(bench::kLastName);
    if (!read || !last)
    {
        state.SkipWithError(read ? "the chain document has no last module"
                                 : "the chain document was not read");
        return;
    }
    Patch direct(blockSize);
    Trunel* previous = &direct.add("com.zentor.Noise");
    for (int i = 0; i < count; ++i)
    {
        Trunel* next = nullptr;
        if (kind == ChainMonoGain)
        {
            direct.modules.emplace_back(
                Factory::instance().createTrunel(&direct.context, bench::kMonoGainType));
            next = &direct.adopt();
        }
        else
            next = &direct.add(kind == ChainDummy ? "com.zentor.Dummy" : "com.zentor.Gain");
        bench::link(*previous, 0, *next, 0);
        previous = next;
    }
    direct.pulled = previous;
    timeLoadedAgainstFloor(state, loaded, *last, direct, count);
    state.counters["load_s"] = loadSeconds;
}
BENCHMARK(loadedChainOverFloor)
    ->ArgNames({"modules", "block", "kind"})
    ->Args({10000, 64, ChainDummy})
    ->Args({10000, 64, ChainMonoGain})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: oscillators, block size.
void loadedSinePatchOverFloor(benchmark::State& state)
{
    const int oscillators = int(state.range(0));
    const auto blockSize = uint32_t(state.range(1));
    Quiet quiet;
    bench::LoadedPatch loaded(blockSize);
    const std::string path = bench::writeDocument("sines", bench::sineDocument(oscillators));
    const bool read = loaded.load(path);
    std::remove(path.c_str());
    const Trunel* last = loaded.find(bench::kLastName);
    if (!read || !last)
    {
        state.SkipWithError(read ? "the sine document has no last module" : "the sine document was not read");
        return;
    }
    Patch direct(blockSize);
    Trunel& amplitude = direct.constant(0.001);
    Trunel& terminal = direct.add("com.zentor.Dummy");
    Trunel* osc = nullptr;
    for (int i = 0; i < oscillators; ++i)
    {
        Trunel& frequency = direct.constant(100.0 + 0.37 * i);
        osc = &direct.add("com.zentor.Oscillator");
        direct.set(*osc, 0, 0.0); // "Wave Type": the sine
        bench::link(frequency, 0, *osc, 0);
        bench::link(amplitude, 0, *osc, 1);
        bench::link(*osc, 0, terminal, 0);
    }
    direct.pulled = &terminal;
    timeLoadedAgainstFloor(state, loaded, *last, direct, oscillators);
    // Both ran as many blocks: their last oscillators give the same block.
    state.counters["same_block"] =
        std::equal(last->getSampleOut(0), last->getSampleOut(0) + blockSize, osc->getSampleOut(0)) ? 1.0
                                                                                                   : 0.0;
}
BENCHMARK(loadedSinePatchOverFloor)->Args({1000, 64})->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: 0 the oscillator, 1 the constant, 2 the pass-through.
void moduleBytes(benchmark::State& state)
{
    static const char* const types[] = {"com.zentor.Oscillator", "com.zentor.Constant", "com.zentor.Dummy"};
    constexpr int kModules = 1000;
    Quiet quiet;
    Patch patch(64);
    using Area = TrunelStorage::Area;
    double objects = 0.0, parameters = 0.0, heap = 0.0;
    for (auto _ : state)
    {
        const double objectsBefore = double(TrunelStorage::bytesInUse(Area::Modules));
        const double parametersBefore = double(TrunelStorage::bytesInUse(Area::Parameters));
        const double heapBefore = double(mallinfo2().uordblks);
        for (int i = 0; i < kModules; ++i)
            patch.add(types[state.range(0)]);
        objects = double(TrunelStorage::bytesInUse(Area::Modules)) - objectsBefore;
        parameters = double(TrunelStorage::bytesInUse(Area::Parameters)) - parametersBefore;
        heap = double(mallinfo2().uordblks) - heapBefore;
        state.PauseTiming();
        patch.modules.clear();
        state.ResumeTiming();
    }
    state.counters["object_bytes"] = objects / kModules;
    state.counters["parameter_bytes"] = parameters / kModules;
    state.counters["heap_bytes"] = heap / kModules;
}
BENCHMARK(moduleBytes)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
