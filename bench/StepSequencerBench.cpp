// The step and matrix sequencers against plain loops doing the same lookups
// in the same run, at 48000 Hz in blocks of 64 and 256 frames.
//
// thousandStepSequencers: 1000 step sequencers at 120 bpm, each playing 16
// busy channels (sequence c has four notes, each struck every fourth step
// and held one more), run as the engine runs them: the per-cycle transport
// update (the pass of the sync-source registry), then the pull of the MIDI
// output into a sink. The plain loop keeps
// the same pass of events as sorted times per module, rebuilds it from the
// same cells (each module's own, as each sequencer has its bank) at every
// pass boundary and, each block, fills the transport record a sync source
// publishes (with the clock read), finds the block's time range from where
// the last block ended (by binary search after a jump) and copies the events
// with their frame offsets. "lookup_loop_ns_per_block": the same loop
// without the transport record.
//
// thousandMatrixSequencers: 1000 8 x 8 matrix sequencers whose row and column
// inputs are cabled from two ramps (the column steps every 12 frames, the
// row every 96), pulled through their value output. The plain loop addresses
// the same cells from the same ramps and writes value, trigger and gate.
//
// Counters (medians, per module and block): "ns_per_block",
// "loop_ns_per_block" and "ratio_to_loop", and "idle_pull_ns_per_block":
// 1000 modules that do nothing, with the same channels and cables, pulled
// alike in the same run (the pull path's own floor).

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "foundation/MIDIEvent.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/sequencers/MIDIStepSequencer.h"
#include "modules/sequencers/MatrixSequencer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 1000;
constexpr int kIterations = 21;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 40;
constexpr int kSteps = 32;
constexpr double kStepLength = 0.125;

// Sequence c: notes 36 + c + 12 i (i = 0..3), struck where (step + i) is a
// multiple of 4 and held through the next step.
int8_t busyCell(int channel, int step, int note)
{
    for (int i = 0; i < 4; ++i)
        if (note == 36 + channel + 12 * i)
        {
            if ((step + i) % 4 == 0)
                return 100;
            if ((step + i) % 4 == 1)
                return -1;
        }
    return 0;
}

void setSwitch(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

// One pass of 16 channels as sorted times, rebuilt from plain cells of
// each module's own. With `transport`, each block also fills the record a
// sync source publishes: positions, tempo, signature, the system time read
// from the clock, the samples to the next bar.
class PlainStepLoop
{
public:
    PlainStepLoop(int blockSize, bool transport) : frames(blockSize), publishes(transport)
    {
        states.resize(kModules);
        for (State& state : states)
        {
            state.cells.reset(new int8_t[16 * kSteps * 128]);
            for (int c = 0; c < 16; ++c)
                for (int t = 0; t < kSteps; ++t)
                    for (int n = 0; n < 128; ++n)
                        state.cells[(c * kSteps + t) * 128 + n] = busyCell(c, t, n);
            state.times.resize(1024);
            state.events.resize(1024);
            state.out.reserve(2048);
            build(state);
        }
        sink.reserve(2048);
    }

    void runBlock()
    {
        const double a = 120.0 / 60.0 * frames / kSampleRate;
        const double bpf = a / frames;
        for (State& state : states)
        {
            state.out.clear();
            double start = state.position;
            double end = start + a;
            int32_t first = 0;
            int32_t remaining = frames - 1;
            double overflow = 0.0;
            if (publishes)
                publish(state, start, a);
            if (end > kSteps * kStepLength)
            {
                emit(state, start, kSteps * kStepLength, 0, a, frames - 1);
                first = int32_t((kSteps * kStepLength - start) / a * frames);
                build(state, bpf);
                state.passStart += kSteps * kStepLength;
                overflow = end - kSteps * kStepLength;
                end = overflow;
                remaining = frames - first - 1;
                start = 0.0;
            }
            emit(state, start, end, first, end - start, remaining);
            state.position = overflow > 0.0 ? overflow : state.position + a;
            sink.clear();
            sink.insert(sink.end(), state.out.begin(), state.out.end());
            benchmark::DoNotOptimize(sink.data());
        }
    }

private:
    struct Transport
    {
        double samplePosition = 0.0;
        double nanoSeconds = 0.0;
        double tempo = 120.0;
        double ppq = 0.0;
        double barStart = 0.0;
        double barLength = 4.0;
        double blockLength = 0.0;
        int32_t numerator = 4;
        int32_t denominator = 4;
        int32_t samplesToNextBar = 0;
        bool barInBlock = false;
    };
    struct State
    {
        double position = 0.0;
        double passStart = 0.0;
        size_t count = 0;
        size_t cursor = 0;
        Transport transport;
        std::unique_ptr<int8_t[]> cells;
        std::vector<double> times;
        std::vector<MIDIEvent> events;
        std::vector<MIDIEvent> out;
    };

    void publish(State& state, double start, double a)
    {
        Transport& t = state.transport;
        t.samplePosition += frames;
        t.nanoSeconds = double(std::chrono::steady_clock::now().time_since_epoch().count());
        t.ppq = state.passStart + start;
        t.barStart = state.passStart;
        t.barLength = double(t.numerator) / t.denominator * 4.0;
        t.blockLength = a;
        t.samplesToNextBar = int32_t((t.barStart + t.barLength - t.ppq) * 60.0 / t.tempo * kSampleRate);
        t.barInBlock = t.ppq + a > t.barStart + t.barLength;
        benchmark::DoNotOptimize(&t);
    }

    void build(State& state, double bpf = 1.0 / 24000.0)
    {
        size_t count = 0;
        bool on[16][128] = {};
        for (int t = 0; t <= kSteps; ++t)
        {
            for (int c = 0; c < 16; ++c)
                for (int i = 0; i < 4; ++i)
                {
                    const int n = 36 + c + 12 * i;
                    const int8_t v = t < kSteps ? state.cells[(c * kSteps + t) * 128 + n] : 0;
                    if (on[c][n] && v >= 0)
                    {
                        state.times[count] = t * kStepLength - bpf;
                        state.events[count++] = makeMIDIEvent(uint8_t(0x90 | c), uint8_t(n), 0, 0);
                        on[c][n] = false;
                    }
                }
            if (t == kSteps)
                break;
            for (int c = 0; c < 16; ++c)
                for (int i = 0; i < 4; ++i)
                {
                    const int n = 36 + c + 12 * i;
                    if (state.cells[(c * kSteps + t) * 128 + n] > 0)
                    {
                        state.times[count] = t * kStepLength;
                        state.events[count++] = makeMIDIEvent(uint8_t(0x90 | c), uint8_t(n), 100, 0);
                        on[c][n] = true;
                    }
                }
        }
        state.count = count;
        state.cursor = 0;
        state.position = 0.0;
    }

    void emit(State& state, double from, double to, int32_t first, double span, int32_t frameCount)
    {
        const double* times = state.times.data();
        size_t k = state.cursor;
        if (k > state.count || (k < state.count && times[k] < from) || (k > 0 && times[k - 1] >= from))
            k = size_t(std::lower_bound(times, times + state.count, from) - times);
        for (; k < state.count && times[k] < to; ++k)
        {
            MIDIEvent event = state.events[k];
            event.frame = std::min(first + int32_t((times[k] - from) / span * frameCount), frames - 1);
            state.out.push_back(event);
        }
        state.cursor = k;
    }

    int32_t frames;
    bool publishes;
    std::vector<State> states;
    MIDIEventBuffer sink;
};

void thousandStepSequencers(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    bench::FamilyRig<bench::SyncContext> rig(kSampleRate, blockSize);
    auto& [quiet, dsp, context, factory, descriptions] = rig;
    std::vector<std::unique_ptr<Trunel>> modules;
    for (int m = 0; m < kModules; ++m)
    {
        std::unique_ptr<Trunel> module(factory.createTrunel(&context, "com.zentor.MidiStepSequencer"));
        module->init(&context, &dsp);
        module->start();
        auto* sequencer = dynamic_cast<MIDIStepSequencer*>(module.get());
        for (int c = 0; c < 16; ++c)
            for (int t = 0; t < kSteps; ++t)
                for (int i = 0; i < 4; ++i)
                {
                    const int n = 36 + c + 12 * i;
                    sequencer->setCell(c, t, n, busyCell(c, t, n));
                }
        setSwitch(*module, MIDIStepSequencer::ParameterPlay, 1.0);
        modules.push_back(std::move(module));
    }
    MIDIEventBuffer sink;
    sink.reserve(2048);
    PlainStepLoop loop(blockSize, true);
    PlainStepLoop lookups(blockSize, false);
    std::vector<double> lookupTimes;
    bench::IdlePullFloor idle(&context, &dsp, kModules);
    CycleStamp stamp = 0;
    bench::StretchTimes times;
    for (auto _ : state)
    {
        idle.timeStretch(kBlocksPerStretch, blockSize);
        const auto begin = std::chrono::steady_clock::now();
        for (int block = 0; block < kBlocksPerStretch; ++block)
            lookups.runBlock();
        lookupTimes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        times.measure(
            [&]
            {
                for (int block = 0; block < kBlocksPerStretch; ++block, stamp += CycleStamp(blockSize))
                {
                    Trunel::setOnlyPullerFor(stamp);
                    context.sources.updateSources();
                    for (const auto& module : modules)
                    {
                        sink.clear();
                        module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, nullptr,
                                            &sink, nullptr, nullptr);
                        benchmark::DoNotOptimize(sink.data());
                    }
                }
            },
            [&]
            {
                for (int block = 0; block < kBlocksPerStretch; ++block)
                    loop.runBlock();
            });
    }
    bench::reportPerUnit(times, state, double(kBlocksPerStretch) * kModules, "block");
    idle.report(state, double(kBlocksPerStretch) * kModules, "block");
    std::sort(lookupTimes.begin(), lookupTimes.end());
    state.counters["lookup_loop_ns_per_block"] =
        lookupTimes[lookupTimes.size() / 2] * 1e9 / (double(kBlocksPerStretch) * kModules);
    modules.clear();
}

// Two ramps: the column position rises through 0..8 every 96 frames, the
// row every 768.
class RampSource : public Trunel
{
public:
    RampSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 2); }
    void process() override
    {
        const uint32_t frames = getDSPInfo()->blockSize;
        float* row = getSampleOut(0);
        float* column = getSampleOut(1);
        for (uint32_t n = 0; n < frames; ++n, ++frame)
        {
            row[n] = float(frame % 768) / 96.0f;
            column[n] = float(frame % 96) / 12.0f;
        }
    }

private:
    uint64_t frame = 0;
};

// A module with the matrix sequencer's channels that does nothing.
class IdleMatrixModule : public Trunel
{
public:
    IdleMatrixModule()
    {
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, 2);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 3);
    }
    void process() override {}
};

// 1000 idle matrix modules cabled from ramps of their own, pulled through
// output 0 as the sequencers are, with stamps of their own:
// "idle_pull_ns_per_block" (median of the stretches).
class IdleMatrixFloor
{
public:
    IdleMatrixFloor(TrunelContext* context, DSPInfo* dsp, Trunel& ramps)
    {
        for (int m = 0; m < kModules; ++m)
        {
            modules.push_back(std::make_unique<IdleMatrixModule>());
            modules.back()->init(context, dsp);
            bench::link(ramps, 0, *modules.back(), 0);
            bench::link(ramps, 1, *modules.back(), 1);
        }
    }

    void timeStretch(int blockSize)
    {
        const auto begin = std::chrono::steady_clock::now();
        bench::pullBlocks(modules, kBlocksPerStretch, blockSize, stamp);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }

    void report(benchmark::State& state)
    {
        std::sort(times.begin(), times.end());
        state.counters["idle_pull_ns_per_block"] =
            times[times.size() / 2] * 1e9 / (kBlocksPerStretch * kModules);
    }

private:
    std::vector<std::unique_ptr<Trunel>> modules;
    CycleStamp stamp = CycleStamp(1) << 40;
    std::vector<double> times;
};

class PlainMatrixLoop
{
public:
    explicit PlainMatrixLoop(int blockSize) : frames(uint32_t(blockSize)), row(frames), column(frames)
    {
        states.resize(kModules);
        for (State& state : states)
        {
            for (int k = 0; k < 64; ++k)
            {
                state.values[k] = 0.5;
                state.enabled[k] = true;
            }
            state.value.resize(frames);
            state.trigger.resize(frames);
            state.gate.resize(frames);
        }
    }

    void runBlock()
    {
        for (uint32_t n = 0; n < frames; ++n, ++frame)
        {
            row[n] = float(frame % 768) / 96.0f;
            column[n] = float(frame % 96) / 12.0f;
        }
        for (State& s : states)
        {
            for (uint32_t i = 0; i < frames; ++i)
            {
                float triggered = 0.0f;
                const float r = std::fabs(row[i]);
                const float c = std::fabs(column[i]);
                bool changed = false;
                if (r < 8.0f && uint32_t(r) != s.row)
                {
                    s.row = uint32_t(r);
                    changed = true;
                }
                if (c < 8.0f && uint32_t(c) != s.column)
                {
                    s.column = uint32_t(c);
                    changed = true;
                }
                if (changed)
                {
                    const uint32_t k = s.row * 8 + s.column;
                    s.active = int32_t(k);
                    s.outValue = 0.0f;
                    s.outGate = 0.0f;
                    if (s.enabled[k])
                    {
                        s.outValue = float(0.0 + (1.0 - 0.0) * s.values[k]);
                        s.outGate = 1.0f;
                        triggered = 1.0f;
                    }
                }
                s.value[i] = s.outValue;
                s.trigger[i] = triggered;
                s.gate[i] = s.outGate;
            }
            benchmark::DoNotOptimize(s.value.data());
        }
    }

private:
    struct State
    {
        double values[64];
        bool enabled[64];
        uint32_t row = 0;
        uint32_t column = 0;
        int32_t active = -1;
        float outValue = 0.0f;
        float outGate = 0.0f;
        std::vector<float> value, trigger, gate;
    };
    uint32_t frames;
    uint64_t frame = 0;
    std::vector<float> row, column;
    std::vector<State> states;
};

void thousandMatrixSequencers(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    bench::FamilyRig<> rig(kSampleRate, blockSize);
    auto& [quiet, dsp, context, factory, descriptions] = rig;
    RampSource ramps;
    ramps.init(&context, &dsp);
    std::vector<std::unique_ptr<Trunel>> modules;
    for (int m = 0; m < kModules; ++m)
    {
        std::unique_ptr<Trunel> module(factory.createTrunel(&context, "com.zentor.MatrixSequencer_8"));
        module->init(&context, &dsp);
        bench::link(ramps, 0, *module, 0);
        bench::link(ramps, 1, *module, 1);
        modules.push_back(std::move(module));
    }
    PlainMatrixLoop loop(blockSize);
    RampSource idleRamps;
    idleRamps.init(&context, &dsp);
    IdleMatrixFloor idle(&context, &dsp, idleRamps);
    CycleStamp stamp = 0;
    bench::StretchTimes times;
    for (auto _ : state)
    {
        idle.timeStretch(blockSize);
        times.measure([&] { bench::pullBlocks(modules, kBlocksPerStretch, blockSize, stamp); },
                      [&]
                      {
                          for (int block = 0; block < kBlocksPerStretch; ++block)
                              loop.runBlock();
                      });
    }
    bench::reportPerUnit(times, state, double(kBlocksPerStretch) * kModules, "block");
    idle.report(state);
    modules.clear();
}

BENCHMARK(thousandStepSequencers)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->UseRealTime();
BENCHMARK(thousandMatrixSequencers)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->UseRealTime();

} // namespace
