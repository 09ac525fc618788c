// The cost of the engine around what the modules compute. Each patch runs
// beside a plain loop doing the same arithmetic on flat arrays in the same
// run, and the counter "ratio" is the engine's processing time over the
// plain loop's (thread time, in alternating rounds):
//   - N sine oscillators (table path) cabled into one terminal; the plain
//     loop renders N table-lookup sines, one block each, and sums them in
//     cable order (the same sum to within 1e-6 of each oscillator's
//     amplitude: counter "same_sum");
//   - a chain of N pass-throughs; the plain loop makes N block copies;
//   - loading a patch file of N oscillators with 2 N cables and closing it,
//     medians of five ("load_us_per_module" makes the sizes comparable),
//     and the loads of N and 10 N modules in turn ("load_ratio");
//   - the heap in use with a loaded 1000-sine patch ("heap_MiB", from
//     mallinfo2, the whole process, with the module objects' room in use)
//     and the peak resident size
//     ("peak_rss_MiB", from getrusage; meaningful when run alone), beside
//     the resident size before the load ("rss_before_load_MiB": the
//     libraries, the factory and the tables of the process);
//   - starting and stopping the offline timer of an empty instance
//     ("start_stop_ms").

#include "BenchModules.h"
#include "engine/OfflineTimer.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "factory/Factory.h"
#include "foundation/LookupTables.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelStorage.h"
#include "model/parameters/Parameter.h"
#include "serialization/ParserLibrary.h"
#include "serialization/XMLSerializer.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace zentor;
using bench::ControlSource;
using bench::CopyModule;
using bench::link;
using bench::makeSine;
using bench::referenceSines;
using Clock = std::chrono::steady_clock;

constexpr int kSampleRate = 48000;

// The modules and the instance log their life; keep it out of the report.
class QuietOutput
{
public:
    QuietOutput() : saved(std::cout.rdbuf(&sink)) {}
    ~QuietOutput() { std::cout.rdbuf(saved); }

private:
    // Drops every character: what the modules log is neither kept nor counted.
    class Sink : public std::streambuf
    {
    protected:
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    };
    Sink sink;
    std::streambuf* saved;
};

double secondsSince(Clock::time_point begin)
{
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// One cycle's pull without DSP workers: the calling thread is the only one
// that pulls, as a driving thread tells the pull.
const float* pull(Trunel& module, CycleStamp stamp)
{
    Trunel::setOnlyPullerFor(stamp);
    float* samples = nullptr;
    module.fetchOutput(module.getChannelList(ChannelDirectionOutput)[0], stamp, &samples, nullptr, nullptr,
                       nullptr);
    return samples;
}

// The processing time of the calling thread: a loaded machine that takes
// the core away for a while does not count.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Times `blocks` blocks of the engine and of the plain loop in thread time,
// alternating short rounds so that both see the same state of the machine.
template <class Engine, class Plain>
void timeAgainstPlainLoop(benchmark::State& state, int blocks, int modules, Engine&& engine, Plain&& plain)
{
    constexpr int kRounds = 10;
    const int perRound = std::max(1, blocks / kRounds);
    double engineSeconds = 0.0;
    double plainSeconds = 0.0;
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            double begin = threadSeconds();
            engine(perRound);
            engineSeconds += threadSeconds() - begin;
            begin = threadSeconds();
            plain(perRound);
            plainSeconds += threadSeconds() - begin;
        }
    }
    const double rounds = double(state.iterations()) * kRounds * perRound;
    state.counters["ratio"] = engineSeconds / plainSeconds;
    state.counters["engine_ns_per_module_block"] = engineSeconds * 1e9 / (rounds * modules);
    state.counters["plain_ns_per_module_block"] = plainSeconds * 1e9 / (rounds * modules);
}

// Arguments: oscillators, block size.
void sinesIntoOneTerminal(benchmark::State& state)
{
    const int oscillators = int(state.range(0));
    const uint32_t blockSize = uint32_t(state.range(1));
    const int blocks = int(48000 / blockSize);
    QuietOutput quiet;
    buildStartupTables();
    DSPInfo dsp(kSampleRate, blockSize, 512, 2, 0, false);
    test::NullContext context(&dsp);
    BasicTrunelsFactory factory;
    std::vector<TrunelDescription> descriptions;
    factory.getDescriptions(descriptions);

    ControlSource controls;
    controls.init(&context, &dsp);
    CopyModule terminal;
    terminal.init(&context, &dsp);
    std::vector<std::unique_ptr<Trunel>> modules;
    for (int i = 0; i < oscillators; ++i)
    {
        modules.push_back(makeSine(factory, &context, &dsp, controls));
        link(*modules.back(), 0, terminal, 0);
    }

    std::vector<float> frequency(blockSize, 440.0f);
    std::vector<float> amplitude(blockSize, 0.001f);
    std::vector<double> phases(size_t(oscillators), 0.0);
    std::vector<float> voice(blockSize);
    std::vector<float> sum(blockSize);
    const WaveTablePoint* sine = interpolationWaveTable(WaveSine);

    CycleStamp stamp = 0;
    timeAgainstPlainLoop(
        state, blocks, oscillators,
        [&](int count)
        {
            for (int b = 0; b < count; ++b, stamp += blockSize)
                benchmark::DoNotOptimize(pull(terminal, stamp));
        },
        [&](int count)
        {
            for (int b = 0; b < count; ++b)
            {
                referenceSines(sine, dsp.phaseStep512Double, dsp.nyquistFloat, frequency.data(),
                               amplitude.data(), phases, voice.data(), sum.data(), blockSize);
                benchmark::DoNotOptimize(sum.data());
            }
        });
    // The engine's last block against the plain loop's: the same sum, to
    // within 1e-6 of each oscillator's amplitude.
    state.counters["same_sum"] = double(bench::sameWithin(sum.data(), pull(terminal, stamp - blockSize),
                                                          sum.size(), 1e-6 * 0.001 * oscillators));
}
BENCHMARK(sinesIntoOneTerminal)
    ->Args({1000, 64})
    ->Args({1000, 256})
    ->Args({5000, 64})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Arguments: modules, block size.
void chainOfPassThroughs(benchmark::State& state)
{
    const int count = int(state.range(0));
    const uint32_t blockSize = uint32_t(state.range(1));
    const int blocks = 200;
    QuietOutput quiet;
    DSPInfo dsp(kSampleRate, blockSize, 512, 2, 0, false);
    test::NullContext context(&dsp);
    ControlSource head;
    head.init(&context, &dsp);
    std::vector<std::unique_ptr<CopyModule>> chain;
    for (int i = 0; i < count; ++i)
    {
        chain.push_back(std::make_unique<CopyModule>());
        chain.back()->init(&context, &dsp);
        if (i == 0)
            link(head, 0, *chain.back(), 0);
        else
            link(*chain[size_t(i) - 1], 0, *chain.back(), 0);
    }

    std::vector<float> buffers(size_t(count + 1) * blockSize, 440.0f);
    CycleStamp stamp = 0;
    timeAgainstPlainLoop(
        state, blocks, count,
        [&](int rounds)
        {
            for (int b = 0; b < rounds; ++b, stamp += blockSize)
                benchmark::DoNotOptimize(pull(*chain.back(), stamp));
        },
        [&](int rounds)
        {
            for (int b = 0; b < rounds; ++b)
            {
                for (int i = 0; i < count; ++i)
                    std::copy_n(buffers.data() + size_t(i) * blockSize, blockSize,
                                buffers.data() + size_t(i + 1) * blockSize);
                benchmark::DoNotOptimize(buffers.data());
            }
        });
}
BENCHMARK(chainOfPassThroughs)->Args({10000, 64})->Unit(benchmark::kMillisecond)->UseRealTime();

// A patch document of `count` sine oscillators, each fed on both its
// frequency and amplitude inputs by the one before it (2 count - 2 cables
// plus two from a first oscillator): the file is written once per size.
std::string writePatch(int count)
{
    const std::string path =
        "/tmp/trunel-bench-patch-" + std::to_string(getpid()) + "-" + std::to_string(count) + ".trunel";
    std::ofstream file(path);
    file << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE BoardLayout>\n<BoardLayout>\n"
         << "<TrunelGroup id=\"UID_R\" displayName=\"Bench\">\n";
    for (int i = 0; i <= count; ++i)
        file << "<Trunel id=\"M" << i << "\" type=\"com.zentor.Oscillator\" displayName=\"O" << i << "\"/>\n";
    for (int i = 1; i <= count; ++i)
        for (int input = 0; input < 2; ++input)
            file << "<Link producerId=\"M" << i - 1 << "\" producerChannel=\"0\" listenerId=\"M" << i
                 << "\" listenerChannel=\"" << input << "\"/>\n";
    file << "</TrunelGroup>\n</BoardLayout>\n";
    return path;
}

class PatchLoader
{
public:
    PatchLoader() : dsp(kSampleRate, 256, 512, 2, 0, false), context(&dsp) { Factory::instance(); }
    ~PatchLoader() { Factory::destroy(); }

    std::unique_ptr<GroupHandle> load(const std::string& path)
    {
        XMLSerializer serializer;
        return serializer.load(path, &context, nullptr);
    }

private:
    ParserLibrary library;
    DSPInfo dsp;
    test::NullContext context;
};

// Argument: modules. Counters: load and close times per run, in thread time.
void loadAndClosePatch(benchmark::State& state)
{
    const int count = int(state.range(0));
    QuietOutput quiet;
    const std::string path = writePatch(count);
    PatchLoader loader;
    std::vector<double> loads, closes;
    size_t modules = 0;
    for (auto _ : state)
    {
        double begin = threadSeconds();
        std::unique_ptr<GroupHandle> patch = loader.load(path);
        loads.push_back(threadSeconds() - begin);
        modules = patch && patch->get() ? patch->get()->getChildren().size() : 0;
        begin = threadSeconds();
        patch.reset();
        closes.push_back(threadSeconds() - begin);
    }
    std::remove(path.c_str());
    // Medians: one load slowed by the machine does not move the figure.
    const double load = bench::median(loads);
    state.counters["load_s"] = load;
    state.counters["close_s"] = bench::median(closes);
    state.counters["load_us_per_module"] = load * 1e6 / double(count);
    state.counters["modules"] = double(modules);
}
BENCHMARK(loadAndClosePatch)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// Argument: the modules of the small patch; the large one has ten times as
// many. Each iteration loads and closes the small patch, then the large one,
// so that both see the same state of the machine. Counter "load_ratio": the
// median load of the large patch over the median load of the small one.
void loadTimeGrowth(benchmark::State& state)
{
    const int count = int(state.range(0));
    QuietOutput quiet;
    const std::string smallPath = writePatch(count);
    const std::string largePath = writePatch(count * 10);
    PatchLoader loader;
    std::vector<double> small, large;
    auto loadAndClose = [&loader](const std::string& path, std::vector<double>& loads)
    {
        const double begin = threadSeconds();
        std::unique_ptr<GroupHandle> patch = loader.load(path);
        loads.push_back(threadSeconds() - begin);
        patch.reset();
    };
    for (auto _ : state)
    {
        loadAndClose(smallPath, small);
        loadAndClose(largePath, large);
    }
    std::remove(smallPath.c_str());
    std::remove(largePath.c_str());
    state.counters["small_load_s"] = bench::median(small);
    state.counters["large_load_s"] = bench::median(large);
    state.counters["load_ratio"] = bench::median(large) / bench::median(small);
}
BENCHMARK(loadTimeGrowth)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(11)->UseRealTime();

double mebibytes(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0.0, resident = 0.0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE));
}

void memoryOfThousandSines(benchmark::State& state)
{
    QuietOutput quiet;
    const std::string path = writePatch(999);
    PatchLoader loader;
    const double before = residentBytes();
    double heap = 0.0;
    for (auto _ : state)
    {
        std::unique_ptr<GroupHandle> patch = loader.load(path);
        const struct mallinfo2 info = mallinfo2();
        heap = double(info.uordblks + info.hblkhd + TrunelStorage::bytesInUse());
        benchmark::DoNotOptimize(patch.get());
    }
    std::remove(path.c_str());
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["heap_MiB"] = mebibytes(heap);
    state.counters["peak_rss_MiB"] = mebibytes(double(usage.ru_maxrss) * 1024.0);
    state.counters["rss_before_load_MiB"] = mebibytes(before);
}
BENCHMARK(memoryOfThousandSines)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void offlineTimerStartAndStop(benchmark::State& state)
{
    QuietOutput quiet;
    TrunelInstance instance;
    instance.init(kSampleRate, 256, "", false);
    auto* timer = new OfflineTimer();
    double startStop = 0.0;
    for (auto _ : state)
    {
        const auto begin = Clock::now();
        timer->startTimer(&instance);
        timer->stopTimer();
        startStop += secondsSince(begin);
    }
    timer->dispose();
    state.counters["start_stop_ms"] = startStop * 1e3 / double(state.iterations());
}
BENCHMARK(offlineTimerStartAndStop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
