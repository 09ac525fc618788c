// One block of a 4-channel linked device driven through its module (the
// transport, the MIDI inputs, the requested outputs, the copy of the served
// audio) against calling the fake library's drive entry directly with the
// same records, in the same run. ratio = module / direct; at most 1.5.

#include "devices/DeviceModules.h"
#include "devices/ReWireDevice.h"
#include "devices/ReWireManager.h"
#include "devices/ReWireManagerDirectory.h"
#include "engine_records/DSPInfo.h"
#include "factory/ReWireDeviceFactory.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace zentor
{
namespace
{

// Blocks in each timed stretch: the clock is read only at the ends of 20000 blocks, so its own
// cost hardly weighs on a block.
constexpr int kBlocks = 20000;
constexpr uint32_t kFrames = 256;

double secondsOf(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both paths drive the same linked device: the module path through process(), the direct path
// through the handle taken from that module. The module therefore has to outlive both loops.
void BM_ReWireDeviceBlock(benchmark::State& state)
{
    setReWireLibraryFolders({TRUNEL_FAKE_LINK_FOLDER});
    ReWireManager& manager = ReWireManager::instance();
    manager.init(44100, kFrames);
    installDeviceModules();
    ReWireManagerDirectory directory(manager);
    ReWireDeviceFactory factory(&directory);
    DSPInfo dsp(44100, int(kFrames), 512, 2, 0, false);
    test::NullContext context(&dsp);
    std::unique_ptr<Trunel> module(factory.createTrunel(&context, "Synth A"));
    if (!module || !module->init(&context, &dsp))
    {
        state.SkipWithError("no linked device");
        return;
    }
    // The cast is unchecked: it relies on the factory making a ReWireDevice for this name. Null
    // was ruled out above.
    auto& device = static_cast<ReWireDevice&>(*module);
    for (int32_t i = 0; i < 4; ++i)
        device.channelConnectionOperation(ChannelDirectionOutput,
                                          device.findChannelOfKind(ChannelKindAudio, i, false, 0), 0);
    device.start();

    // One allocation holds the four channels end to end: channel 3 starts at sample 768 and ends
    // at 1024. The drive input keeps raw pointers into it, so it must not be resized while the
    // loop runs.
    std::vector<float> buffers(4 * kFrames);
    std::vector<ReWireEvent> inEvents(ReWireDevice::kInputEvents), outEvents(64);
    ReWireDriveInput input;
    ReWireDriveOutput output;
    prepareDriveInput(&input, ReWireDevice::kInputEvents, inEvents.data());
    prepareDriveOutput(&output, 64, outEvents.data());
    for (int i = 0; i < 4; ++i)
    {
        input.buffers[i] = buffers.data() + i * kFrames;
        setBit(input.requested, uint16_t(i));
    }
    input.frames = kFrames;
    input.tempo = 120000;
    input.numerator = input.denominator = 4;
    const ReWireDeviceHandle handle = device.getHandle();

    double moduleSeconds = 0, directSeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < kBlocks; ++b)
            device.process();
        moduleSeconds += secondsOf(start);
        start = std::chrono::steady_clock::now();
        for (int b = 0; b < kBlocks; ++b)
        {
            // The output record is reused, so its count goes back to zero for each block to start
            // with no events from the last one.
            output.events.count = 0;
            benchmark::DoNotOptimize(RWM2DriveAudio(handle, &input, &output));
        }
        directSeconds += secondsOf(start);
    }
    state.counters["module_us"] = moduleSeconds * 1e6 / kBlocks;
    state.counters["direct_us"] = directSeconds * 1e6 / kBlocks;
    // Both sums cover the same number of blocks, so the block count cancels out: 3 ms against 2 ms
    // gives 1.5. A direct time of zero reports 0 instead of dividing by it.
    state.counters["ratio"] = directSeconds > 0 ? moduleSeconds / directSeconds : 0;
    // Left to the end of the scope, the module would be destroyed after the manager; the reset
    // makes it go first.
    module.reset();
    ReWireManager::destroy();
    setReWireLibraryFolders({});
}
// Three iterations make 60000 blocks for each path. The library's own time covers both stretches
// together, so only the counters tell them apart.
BENCHMARK(BM_ReWireDeviceBlock)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zentor
