// A start of the VST 3 factory over an unchanged folder of 200 bundles:
// both caches read, the folder walked (one stat per library), the palette
// built; against 200 stat calls on the same libraries in the same run. No
// probe may start (the probe program named does not exist). Each
// iteration times one start and one pass of stats; the counters are
// medians: "ns_per_start", "stat_ns_per_200" and "ratio_to_stats".

#include "plugins/vst3/VST3Factory.h"

#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kBundles = 200;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work> double secondsOf(Work&& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The folder of bundles and the caches a first start left.
struct Folder
{
    Folder()
    {
        char pattern[] = "/tmp/trunel-vst3-bench-XXXXXX";
        root = mkdtemp(pattern) ? pattern : "";
        const std::string bundles = root + "/vst3";
        data = root + "/data";
        std::filesystem::create_directories(data);
        std::ofstream records(data + "/vst3_x64.cache");
        std::ofstream list(data + "/vst3filelist_x64.cache");
        for (int i = 0; i < kBundles; ++i)
        {
            const std::string name = "Bundle" + std::to_string(i);
            const std::string library = bundles + "/" + name + ".vst3/Contents/x86_64-linux/" + name + ".so";
            std::filesystem::create_directories(std::filesystem::path(library).parent_path());
            std::filesystem::copy_file(TRUNEL_VST3_BENCH_BUNDLE, library);
            libraries.push_back(library);
            struct stat status = {};
            ::stat(library.c_str(), &status);
            char classId[40];
            std::snprintf(classId, sizeof classId, "{54524E4C-5633-0000-0000-%012d}", i);
            records << library << ";" << name << ";Bench Vendor;" << classId << ";" << (i % 2)
                    << ";0;0;0;0;\n";
            list << library << "|" << status.st_size << "|" << status.st_mtime << "\n";
        }
        setenv("VST3_PATH", bundles.c_str(), 1);
    }
    ~Folder()
    {
        if (!root.empty())
            std::filesystem::remove_all(root);
    }

    std::string root;
    std::string data;
    std::vector<std::string> libraries;
};

void BM_VST3FactoryStartOverUnchangedFolder(benchmark::State& state)
{
    Folder folder;
    VST3FactorySetup setup;
    setup.dataFolder = folder.data;
    setup.baseFolder = folder.root;
    setup.probeProgram = folder.root + "/no-probe-program";
    std::vector<double> starts, stats, ratios;
    for (auto _ : state)
    {
        int probes = 0;
        size_t entries = 0;
        const double start = secondsOf(
            [&]
            {
                VST3Factory factory(setup);
                probes = factory.getProbeCount();
                entries = factory.getEntries().size();
            });
        if (probes != 0 || entries != size_t(kBundles))
        {
            state.SkipWithError("the start probed a library or lost an entry");
            break;
        }
        const double statPass = secondsOf(
            [&]
            {
                for (const std::string& library : folder.libraries)
                {
                    struct stat status = {};
                    benchmark::DoNotOptimize(::stat(library.c_str(), &status));
                }
            });
        starts.push_back(start);
        stats.push_back(statPass);
        ratios.push_back(start / statPass);
    }
    if (starts.empty())
        return;
    state.counters["ns_per_start"] = median(starts) * 1e9;
    state.counters["stat_ns_per_200"] = median(stats) * 1e9;
    state.counters["ratio_to_stats"] = median(ratios);
}
BENCHMARK(BM_VST3FactoryStartOverUnchangedFolder)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
