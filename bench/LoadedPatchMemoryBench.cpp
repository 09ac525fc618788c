// The memory of a patch opened from its document. Each case writes the patch
// through the patch writer (a process of its own), then opens it through the
// patch reader in a fresh process: the parser, the factory and an empty
// patch loaded first, then the document, then 16 blocks pulled at the last
// module. Counters (medians over the iterations, one process each):
//   - "resident_MiB": the peak resident size from before the load to the
//     end of the pulls, over the resident size with the empty patch;
//   - "load_s": the wall time of the document's load;
//   - "load_cpu_s": the processor time the load took, which other work on
//     the machine does not lengthen;
//   - "kept_MiB": the resident size that stays after the pulls, once the
//     heap gave back what it could (malloc_trim), over the same.
// The patches:
//   - sines/1000: 1000 sine oscillators, each fed by its own frequency
//     constant, one amplitude constant shared by all, all cabled into one
//     pass-through;
//   - chain/10000: a chain of pass-throughs (one channel cabled) after a
//     noise source.

#include "BenchModules.h"
#include "PatchDocument.h"
#include "modules/control/Constant.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace zentor;
using bench::PatchWriter;
using bench::ReaderSetting;

constexpr int kSampleRate = 48000;
constexpr uint32_t kBlockSize = 64;

enum PatchKind
{
    PatchSines,
    PatchChain
};

void buildPatch(PatchWriter& patch, PatchKind kind, int count)
{
    if (kind == PatchSines)
    {
        Trunel& amplitude = patch.add("com.zentor.Constant");
        patch.set(amplitude, Constant::ParameterValue, 0.001);
        Trunel& terminal = patch.add("com.zentor.Dummy");
        for (int i = 0; i < count; ++i)
        {
            Trunel& frequency = patch.add("com.zentor.Constant");
            patch.set(frequency, Constant::ParameterValue, 100.0 + 0.37 * i);
            Trunel& osc = patch.add("com.zentor.Oscillator");
            patch.set(osc, 0, 0.0); // "Wave Type": the sine
            patch.link(frequency, 0, osc, 0);
            patch.link(amplitude, 0, osc, 1);
            patch.link(osc, 0, terminal, 0);
        }
        return;
    }
    Trunel* previous = &patch.add("com.zentor.Noise");
    for (int i = 0; i < count; ++i)
    {
        Trunel* next = &patch.add("com.zentor.Dummy");
        patch.link(*previous, 0, *next, 0);
        previous = next;
    }
}

// The processor time of the process so far, in seconds.
double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// In the child: [0] the peak resident growth, [1] the load's seconds, [2]
// the resident growth that stays, [3] the load's processor seconds.
bool measureLoad(const std::string& path, const std::string& emptyPath, double* result)
{
    ReaderSetting setting(kSampleRate, kBlockSize);
    {
        XMLSerializer reader;
        reader.setWholeDocument(true);
        std::unique_ptr<GroupHandle> empty = reader.load(emptyPath, &setting.context, nullptr);
        if (!empty)
            return false;
    }
    // What the parent freed is not counted as the patch's.
    malloc_trim(0);
    const double before = bench::statusBytes("VmRSS");
    bench::resetPeakResident();
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = processSeconds();
    std::unique_ptr<GroupHandle> patch;
    {
        XMLSerializer reader;
        reader.setWholeDocument(true);
        patch = reader.load(path, &setting.context, nullptr);
    }
    result[1] = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    result[3] = processSeconds() - cpuBegin;
    Trunel* pulled = patch ? bench::findSink(*patch->get()) : nullptr;
    if (!pulled)
        return false;
    CycleStamp stamp = 0;
    for (int b = 0; b < 16; ++b, stamp += kBlockSize)
    {
        Trunel::setOnlyPullerFor(stamp);
        float* samples = nullptr;
        pulled->fetchOutput(pulled->getChannelList(ChannelDirectionOutput)[0], stamp, &samples, nullptr,
                            nullptr, nullptr);
        benchmark::DoNotOptimize(samples);
    }
    Trunel::setOnlyPullerFor(ParallelRunner::kNoPass);
    result[0] = bench::statusBytes("VmHWM") - before;
    // What stays once the reader's memory went back.
    malloc_trim(0);
    result[2] = bench::statusBytes("VmRSS") - before;
    return true;
}

// Arguments: patch kind, modules.
void loadedPatchMemory(benchmark::State& state)
{
    const auto kind = PatchKind(state.range(0));
    const int count = int(state.range(1));
    const std::string stem = "/tmp/trunel-bench-memory-" + std::to_string(getpid()) + "-" +
                             std::to_string(kind) + "-" + std::to_string(count);
    const std::string path = stem + ".trunel";
    const std::string emptyPath = stem + "-empty.trunel";
    double unused = 0.0;
    const bool written = bench::inChild(
        [&](double*)
        {
            ReaderSetting setting(kSampleRate, kBlockSize);
            PatchWriter empty(setting);
            if (!empty.save(emptyPath))
                return false;
            PatchWriter patch(setting);
            buildPatch(patch, kind, count);
            return patch.save(path);
        },
        &unused, 1);
    if (!written)
    {
        state.SkipWithError("the patch could not be written");
        return;
    }
    std::vector<double> resident, loads, kept, loadProcessor;
    for (auto _ : state)
    {
        double result[4] = {0.0, 0.0, 0.0, 0.0};
        if (!bench::inChild([&](double* out) { return measureLoad(path, emptyPath, out); }, result, 4))
        {
            state.SkipWithError("the patch did not load");
            break;
        }
        resident.push_back(result[0]);
        loads.push_back(result[1]);
        kept.push_back(result[2]);
        loadProcessor.push_back(result[3]);
    }
    std::remove(path.c_str());
    std::remove(emptyPath.c_str());
    if (resident.empty())
        return;
    state.counters["resident_MiB"] = bench::median(resident) / (1024.0 * 1024.0);
    state.counters["load_s"] = bench::median(loads);
    state.counters["kept_MiB"] = bench::median(kept) / (1024.0 * 1024.0);
    state.counters["load_cpu_s"] = bench::median(loadProcessor);
}
BENCHMARK(loadedPatchMemory)
    ->ArgNames({"kind", "modules"})
    ->Args({PatchSines, 1000})
    ->Args({PatchChain, 10000})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
