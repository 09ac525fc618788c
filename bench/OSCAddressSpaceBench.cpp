// Adding and removing the addresses of one module with many parameters, as
// the OSC server does: each name made unique against the container's
// methods, a method per parameter, then every method removed by its handler
// in the order of the server's records (not the order added). The same run
// also adds and removes as many module containers below one group.
//
// methods/N and children/N: N methods (children: containers) added and
// removed, N = 64, 1024 and 16384. Counters: "ns_per_address" (add and remove
// of one) and, on the larger rows, "ratio_to_64" (per address against 64 of
// them in the same run; the target is at most 2 at 16384).
//
// dispatch: the matching the receiving thread does under the server lock,
// over 100 containers of 10 methods: "ns_literal" for "/module57/param3" and
// "ns_pattern" for "/module*/param[2-4]" (300 methods), per message;
// "ns_pattern_children" for "/module*/param3", "ns_pattern_methods" for
// "/module57/param[2-4]".

#include "osc/OSCAddressSpace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace zentor;

void ignoreMessage(const char*, void*, int32_t, const char*, uint64_t, const OSCReturnAddress*) {}

std::string uniqueIn(const std::string& safe, bool (*taken)(const OSCContainer*, std::string_view),
                     const OSCContainer* container)
{
    if (!taken(container, safe))
        return safe;
    for (int n = 1;; ++n)
    {
        std::string candidate = safe + "_" + std::to_string(n);
        if (!taken(container, candidate))
            return candidate;
    }
}

struct Workload
{
    std::vector<std::string> names;
    std::vector<size_t> removeOrder;
};

Workload makeWorkload(size_t count)
{
    Workload work;
    for (size_t i = 0; i < count; ++i)
        work.names.push_back("RPN_" + std::to_string(i / 128) + "_" + std::to_string(i % 128));
    for (size_t i = 0; i < count; ++i)
        work.removeOrder.push_back(i);
    std::shuffle(work.removeOrder.begin(), work.removeOrder.end(), std::mt19937(7));
    return work;
}

// Nanoseconds per address of one add and remove pass.
double methodsPass(const Workload& work, std::vector<uintptr_t>& tags)
{
    OSCContainer root;
    OSCContainer* module = newContainer("module", &root);
    std::vector<std::string> added(work.names.size());
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < work.names.size(); ++i)
    {
        added[i] = uniqueIn(work.names[i], hasMethod, module);
        newMethod(added[i], module, ignoreMessage, &tags[i]);
    }
    for (size_t i : work.removeOrder)
        removeMethodHandler(module, added[i], ignoreMessage, &tags[i]);
    auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(module->methods.size());
    return std::chrono::duration<double, std::nano>(stop - start).count() / double(work.names.size());
}

double childrenPass(const Workload& work)
{
    OSCContainer root;
    OSCContainer* group = newContainer("group", &root);
    std::vector<OSCContainer*> added(work.names.size());
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < work.names.size(); ++i)
        added[i] = newContainer(uniqueIn(work.names[i], hasChild, group), group);
    for (size_t i : work.removeOrder)
        removeChild(group, added[i]);
    auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(group->children.size());
    return std::chrono::duration<double, std::nano>(stop - start).count() / double(work.names.size());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Pass> void runRows(benchmark::State& state, Pass pass)
{
    const size_t count = size_t(state.range(0));
    const Workload small = makeWorkload(64);
    const Workload large = makeWorkload(count);
    std::vector<uintptr_t> tags(count);
    std::vector<double> smallTimes;
    std::vector<double> largeTimes;
    for (auto _ : state)
    {
        for (int r = 0; r < 64; ++r)
            smallTimes.push_back(pass(small, tags));
        largeTimes.push_back(pass(large, tags));
    }
    state.counters["ns_per_address"] = median(largeTimes);
    if (count != 64)
        state.counters["ratio_to_64"] = median(largeTimes) / median(smallTimes);
}

void BM_OSCAddressSpaceMethods(benchmark::State& state)
{
    runRows(state, methodsPass);
}

void BM_OSCAddressSpaceChildren(benchmark::State& state)
{
    runRows(state, [](const Workload& work, std::vector<uintptr_t>&) { return childrenPass(work); });
}

void BM_OSCAddressSpaceDispatch(benchmark::State& state)
{
    OSCContainer root;
    static uintptr_t tag;
    for (int k = 0; k < 100; ++k)
    {
        OSCContainer* module = newContainer("module" + std::to_string(k), &root);
        for (int j = 0; j < 10; ++j)
            newMethod("param" + std::to_string(j), module, ignoreMessage, &tag);
    }
    auto timeOf = [&root](std::string_view address, int rounds)
    {
        OSCHandlerList found;
        auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r)
        {
            found.clear();
            dispatchAddress(root, address, found);
            benchmark::DoNotOptimize(found.size());
        }
        auto stop = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::nano>(stop - start).count() / rounds;
    };
    std::vector<double> literal;
    std::vector<double> pattern;
    std::vector<double> patternChildren;
    std::vector<double> patternMethods;
    for (auto _ : state)
    {
        literal.push_back(timeOf("/module57/param3", 20000));
        pattern.push_back(timeOf("/module*/param[2-4]", 2000));
        patternChildren.push_back(timeOf("/module*/param3", 2000));
        patternMethods.push_back(timeOf("/module57/param[2-4]", 20000));
    }
    state.counters["ns_literal"] = median(literal);
    state.counters["ns_pattern"] = median(pattern);
    state.counters["ns_pattern_children"] = median(patternChildren);
    state.counters["ns_pattern_methods"] = median(patternMethods);
}

} // namespace

BENCHMARK(BM_OSCAddressSpaceDispatch)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OSCAddressSpaceMethods)
    ->Arg(64)
    ->Arg(1024)
    ->Arg(16384)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OSCAddressSpaceChildren)
    ->Arg(64)
    ->Arg(1024)
    ->Arg(16384)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
