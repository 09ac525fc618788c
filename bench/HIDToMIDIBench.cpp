// The HID-to-MIDI module's block with 64 element changes queued each block
// (stick, hat and buttons of the scripted joystick, handed over as the
// manager's thread does), in blocks of 256 frames, against a plain loop
// writing the same 64 MIDI events into the same kind of output list in the
// same run. Counters (medians over stretches of blocks): "ns_per_event",
// "loop_ns_per_event" and "ratio_to_loop".

#include "FamilyBenchRig.h"
#include "devices/HIDManager.h"
#include "devices/HIDToMIDI.h"
#include "foundation/Singleton.h"
#include "platform/hid/FakeHIDBackend.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kBlockSize = 256;
constexpr int kEventsPerBlock = 64;
constexpr int kBlocksPerStretch = 200;

class ScriptedDevices : public HIDBackendSource
{
public:
    ScriptedDevices() { setHIDBackendSource(this); }
    ~ScriptedDevices() override
    {
        Singleton<ZHIDManager>::destroy();
        setHIDBackendSource(nullptr);
    }
    std::unique_ptr<platform::hid::HIDBackend> makeBackend() override
    {
        auto backend = std::make_unique<platform::hid::FakeHIDBackend>();
        for (const auto& device : platform::hid::standardFakeDevices())
            backend->addDevice(device);
        return backend;
    }
};

// The changes of one block: the stick's sweep, the hat, presses and releases.
platform::hid::ElementChange changeOf(int i)
{
    switch (i % 4)
    {
    case 0:
        return {0, (i * 1021) % 65536, 0};
    case 1:
        return {32, (i % 8) * 4500, 0};
    case 2:
        return {48, 128, 0};
    default:
        return {48, 0, 0};
    }
}

// The same MIDI, written by a plain loop.
class PlainLoop
{
public:
    PlainLoop() { out.reserve(kEventsPerBlock); }
    void runBlock()
    {
        out.clear();
        for (int i = 0; i < kEventsPerBlock; ++i)
        {
            const platform::hid::ElementChange c = changeOf(i);
            if (c.offset == 0)
            {
                const int bend = int(double(c.value) / 65535.0 * 16383.0);
                out.push_back(makeMIDIEvent(0xE0, uint8_t(bend % 128), uint8_t(bend / 128), i));
            }
            else if (c.offset == 32)
                out.push_back(makeMIDIEvent(0xB0, 1, uint8_t(int(double(c.value) / 36000.0 * 127.0)), i));
            else
                out.push_back(c.value ? makeMIDIEvent(0x90, 0, 127, i) : makeMIDIEvent(0x80, 0, 0, i));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }

private:
    MIDIEventBuffer out;
};

void hidToMIDIBlocks(benchmark::State& state)
{
    bench::FamilyRig<> rig(44100, kBlockSize);
    bench::QuietReports quiet;
    ScriptedDevices devices;
    ZHIDToMIDI module;
    if (!module.init(&rig.context, &rig.dsp))
    {
        state.SkipWithError("the module did not start");
        return;
    }
    Parameter* device = module.getParameter(ZHIDToMIDI::ParameterDevice);
    module.setParameterDouble(device, 1.0);
    module.fireParameterUpdate(device, true);
    module.start();
    ZHIDDevice& joystick = *Singleton<ZHIDManager>::instance().getDevices()[0];
    PlainLoop loop;
    size_t sent = 0;
    // Only the block is timed: the hand-over runs on the manager's thread.
    auto engineSeconds = [&]
    {
        double seconds = 0.0;
        for (int block = 0; block < kBlocksPerStretch; ++block)
        {
            for (int i = 0; i < kEventsPerBlock; ++i)
                joystick.dispatchElementData(changeOf(i));
            const auto begin = std::chrono::steady_clock::now();
            module.getMIDIOut(0).clear();
            module.process();
            benchmark::ClobberMemory();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            sent = module.getMIDIOut(0).size();
        }
        return seconds;
    };
    auto plainSeconds = [&]
    {
        double seconds = 0.0;
        for (int block = 0; block < kBlocksPerStretch; ++block)
        {
            const auto begin = std::chrono::steady_clock::now();
            loop.runBlock();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        return seconds;
    };
    std::vector<double> engineTimes, plainTimes, ratios;
    for (auto _ : state)
    {
        engineTimes.push_back(engineSeconds());
        plainTimes.push_back(plainSeconds());
        ratios.push_back(engineTimes.back() / plainTimes.back());
    }
    if (sent != size_t(kEventsPerBlock))
        state.SkipWithError("the module did not send 64 events a block");
    module.stop();
    const double events = double(kBlocksPerStretch) * kEventsPerBlock;
    state.counters["ns_per_event"] = bench::median(engineTimes) * 1e9 / events;
    state.counters["loop_ns_per_event"] = bench::median(plainTimes) * 1e9 / events;
    state.counters["ratio_to_loop"] = bench::median(ratios);
}

BENCHMARK(hidToMIDIBlocks)->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace
