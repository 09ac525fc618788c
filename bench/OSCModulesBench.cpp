// The OSC extractors' playing of queued messages against a plain copy of the
// same frames in the same run.
//
// extractors: 64 eight-value extractors, each with 300 messages queued before
// the stretch (the receiving thread's work, not timed), played out through
// the pull path in blocks of 64 frames until every queue is empty (5 blocks),
// against a plain loop that copies the same frames into held values and nine
// output blocks per module. Counters (medians): "ns_per_block" (per module
// and block), "loop_ns_per_block" and "ratio_to_loop" (target: at most 1.5);
// "idle_ns_per_block" and "idle_ratio_to_loop": as many modules of the same
// channels that do nothing, pulled alike against the same loop.

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "model/parameters/Parameter.h"
#include "model/services/OSCCallback.h"
#include "modules/osc/OSCExtractor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 64;
constexpr int kValues = 8;
constexpr int kMessages = 300;
constexpr int kBlockSize = 64;
constexpr int kBlocks = (kMessages + kBlockSize - 1) / kBlockSize;

float valueOf(int message, int k)
{
    return float(message) * 0.01f + float(k);
}

// The same frames copied into held values and the outputs, one per frame.
class PlainCopyLoop
{
public:
    PlainCopyLoop() : modules(kModules)
    {
        for (Module& module : modules)
        {
            module.frames.resize(size_t(kMessages) * kValues);
            for (int m = 0; m < kMessages; ++m)
                for (int k = 0; k < kValues; ++k)
                    module.frames[size_t(m) * kValues + size_t(k)] = valueOf(m, k);
            module.outputs.assign(size_t(kValues + 1) * kBlockSize, 0.0f);
        }
    }
    void refill()
    {
        for (Module& module : modules)
            module.taken = 0;
    }
    void runBlock()
    {
        for (Module& module : modules)
        {
            float* trigger = module.outputs.data() + size_t(kValues) * kBlockSize;
            for (int f = 0; f < kBlockSize; ++f)
            {
                float pulse = 0.0f;
                if (module.taken < kMessages)
                {
                    std::memcpy(module.held, module.frames.data() + size_t(module.taken) * kValues,
                                sizeof module.held);
                    ++module.taken;
                    pulse = 1.0f;
                }
                for (int k = 0; k < kValues; ++k)
                    module.outputs[size_t(k) * kBlockSize + size_t(f)] = module.held[k];
                trigger[f] = pulse;
            }
            benchmark::DoNotOptimize(module.outputs.data());
        }
    }

private:
    struct Module
    {
        std::vector<float> frames;
        std::vector<float> outputs;
        float held[kValues] = {};
        int taken = 0;
    };
    std::vector<Module> modules;
};

void extractors(benchmark::State& state)
{
    bench::FamilyRig<> rig(44100, kBlockSize);
    std::vector<std::unique_ptr<Trunel>> modules;
    std::vector<OSCArgumentList> messages(kMessages);
    for (int m = 0; m < kMessages; ++m)
        for (int k = 0; k < kValues; ++k)
            messages[size_t(m)].push_back(OSCArgument::fromFloat(valueOf(m, k)));
    for (int i = 0; i < kModules; ++i)
    {
        std::unique_ptr<Trunel> module(rig.factory.createTrunel(&rig.context, "com.zentor.OSCExtractor"));
        module->init(&rig.context, &rig.dsp);
        Parameter* address = module->getParameter(OSCExtractor::ParameterAddress);
        module->setParameterText(address, "foo");
        module->handleCommand("OSCE_setAddress", "");
        modules.push_back(std::move(module));
    }
    std::vector<std::unique_ptr<Trunel>> idle = bench::makeIdleAudioLike(modules, &rig.context, &rig.dsp);
    PlainCopyLoop loop;
    CycleStamp stamp = 0, idleStamp = CycleStamp(1) << 40;
    auto plain = [&]
    {
        loop.refill();
        for (int block = 0; block < kBlocks; ++block)
            loop.runBlock();
    };
    bench::StretchTimes times, idleTimes;
    for (auto _ : state)
    {
        for (const auto& module : modules)
            for (const OSCArgumentList& message : messages)
                module->oscCallback("/foo", message);
        times.measure([&] { bench::pullBlocks(modules, kBlocks, kBlockSize, stamp); }, plain);
        idleTimes.measure([&] { bench::pullBlocks(idle, kBlocks, kBlockSize, idleStamp); }, plain);
    }
    bench::reportIdlePerUnit(idleTimes, state, double(kBlocks) * kModules, "block");
    bench::reportPerUnit(times, state, double(kBlocks) * kModules, "block");
}

BENCHMARK(extractors)->Unit(benchmark::kMicrosecond);

} // namespace
