// 1000 formula modules computing "x*y+z" at 48000 Hz, blocks of 64 and 256
// frames, pulled through the module's output as a device pulls it, their
// three inputs fed by one source. The same run times two references over
// the same input buffers: 1000 programs compiled from the same text
// evaluated in a plain loop, and a native C++ loop of x*y+z.
// Counters: "ns_per_sample" of the modules, "ratio_vs_program_loop"
// (target at most 1.5) and "ratio_vs_native" (for information).

#include "BenchModules.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/formula/TrunelFunction.h"
#include "platform/formula/FormulaCompiler.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;

// Outputs x, y and z: slow ramps, the same every block.
class XYZSource : public Trunel
{
public:
    // One audio output for each of the formula's variables, so output 0 is x, 1 is y and 2 is z.
    XYZSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 3); }
    void process() override
    {
        // The frame count comes from the DSP settings given to init(), so init() has to run before
        // process().
        const uint32_t frames = getDSPInfo()->blockSize;
        for (int32_t channel = 0; channel < 3; ++channel)
        {
            float* out = getSampleOut(channel);
            // Channel 0 starts at 0.25 and channel 2 at 0.75. At frame 63 channel 0 has reached
            // 0.063 + 0.25 = 0.313.
            for (uint32_t i = 0; i < frames; ++i)
                out[i] = 0.001f * float(i) + 0.25f * float(channel + 1);
        }
    }
};

double secondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void thousandFormulaModules(benchmark::State& state)
{
    constexpr int modulesCount = 1000;
    constexpr int sampleRate = 48000;
    const int blockSize = int(state.range(0));
    // The division truncates: 48000 / 64 is 750 blocks, but 48000 / 256 is 187, not 187.5. The
    // sample count is therefore built from the blocks really run, 1000 * 187 * 256 = 47872000, and
    // not from the sample rate.
    const int blocks = sampleRate / blockSize;
    const double samples = double(modulesCount) * blocks * blockSize;

    // Standard output goes into this buffer while the engine objects live. The inner scope ends
    // before the old buffer is put back, so what their destructors print is caught too.
    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(sampleRate, blockSize, 512, 2, 0, false);
        test::NullContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        XYZSource source;
        source.init(&context, &dsp);

        std::vector<std::unique_ptr<Trunel>> modules;
        for (int m = 0; m < modulesCount; ++m)
        {
            std::unique_ptr<Trunel> module(factory.createTrunel(&context, "com.zentor.Function"));
            module->init(&context, &dsp);
            // The text has to be in the parameter before the command is handled, and the wait
            // keeps compile time out of the timed loops.
            module->setParameterText(module->getParameter(TrunelFunction::ParameterFormula), "x*y+z");
            module->handleCommand(TrunelFunction::setFunctionCommand, "");
            static_cast<TrunelFunction&>(*module).waitForCompile();
            for (int32_t input = 0; input < 3; ++input)
                bench::link(source, input, *module, input);
            modules.push_back(std::move(module));
        }

        // One program per module, not one shared by all, so that the reference also walks 1000
        // separate objects.
        std::unique_ptr<platform::FormulaCompiler> compiler = platform::createFormulaCompiler();
        std::vector<std::unique_ptr<platform::FormulaProgram>> programs;
        for (int m = 0; m < modulesCount; ++m)
            programs.push_back(compiler->compile("x*y+z", nullptr).program);
        // One block of output per module: with 64 frames, module 2 writes from float 128 on.
        std::vector<float> out(size_t(modulesCount) * blockSize);
        // Run once by hand so that the buffers are filled before the references read them through
        // these pointers.
        source.process();
        const float* x = source.getSampleOut(0);
        const float* y = source.getSampleOut(1);
        const float* z = source.getSampleOut(2);

        // The stamp carries on across iterations. All modules of a block are pulled with the same
        // stamp, and no later block repeats an earlier one.
        CycleStamp stamp = 0;
        double pulled = 0.0, programLoop = 0.0, native = 0.0;
        for (auto _ : state)
        {
            auto begin = std::chrono::steady_clock::now();
            for (int b = 0; b < blocks; ++b, stamp += CycleStamp(blockSize))
                for (const auto& module : modules)
                {
                    float* result = nullptr;
                    module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, &result,
                                        nullptr, nullptr, nullptr);
                    benchmark::DoNotOptimize(result);
                }
            pulled += secondsSince(begin);

            begin = std::chrono::steady_clock::now();
            for (int b = 0; b < blocks; ++b)
                for (int m = 0; m < modulesCount; ++m)
                {
                    float* result = out.data() + size_t(m) * blockSize;
                    programs[size_t(m)]->evaluateBlock(x, y, z, result, uint32_t(blockSize));
                    benchmark::DoNotOptimize(result);
                }
            programLoop += secondsSince(begin);

            begin = std::chrono::steady_clock::now();
            for (int b = 0; b < blocks; ++b)
                for (int m = 0; m < modulesCount; ++m)
                {
                    float* result = out.data() + size_t(m) * blockSize;
                    for (int i = 0; i < blockSize; ++i)
                        result[i] = x[i] * y[i] + z[i];
                    benchmark::DoNotOptimize(result);
                    // The inputs never change, so without this barrier the compiler could treat
                    // the repeated stores as redundant and drop them.
                    benchmark::ClobberMemory();
                }
            native += secondsSince(begin);
        }
        // The three times are sums over all iterations, while samples counts one iteration, hence
        // the factor. The ratios need none, as both of their sums cover the same iterations.
        const double runs = double(state.iterations());
        state.counters["ns_per_sample"] = pulled * 1e9 / (samples * runs);
        state.counters["ratio_vs_program_loop"] = pulled / programLoop;
        state.counters["ratio_vs_native"] = pulled / native;
        // The modules go while the source they are linked to, the context and the DSP settings
        // still exist.
        modules.clear();
    }
    std::cout.rdbuf(report);
}

// An iteration's reported time covers all three passes together, so the counters are the figures
// to compare.
BENCHMARK(thousandFormulaModules)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
