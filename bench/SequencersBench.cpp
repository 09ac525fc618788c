// The sequencer family's stepping against a plain loop counting down the same
// steps in the same run.
//
// thousandArpeggiators: 1000 arpeggiators ("Duration" 1/32: at 120 bpm and
// 48000 Hz a note of 2700 frames and a gap of 300) each holding a 4-note
// chord, pulled through their MIDI output in blocks of 64 and 256 frames.
// thousandEchoes: 1000 MIDI echoes fed a note of 1000 frames every beat
// (each note echoes three times, one echo a beat). The plain loops count down
// the same step lengths over 1000 states and write the same events. Counters
// (medians): "ns_per_block" (per module), "loop_ns_per_block" and
// "ratio_to_loop".

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "foundation/MIDIEvent.h"
#include "model/MIDIEventBuffer.h"
#include "model/Parameter.h"
#include "model/Trunel.h"
#include "modules/sequencers/TrunelArpeggiator.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 1000;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 40;
constexpr uint64_t kBeat = 24000;

// The chord once at the start (arpeggiators), or a note of 1000 frames every
// beat (echoes), on MIDI output 0.
class NoteSource : public Trunel
{
public:
    explicit NoteSource(bool chord) : chord(chord)
    {
        setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, 1);
    }
    void process() override
    {
        const uint32_t frames = getDSPInfo()->blockSize;
        MIDIEventBuffer& out = getMIDIOut(0);
        if (chord)
        {
            if (frame == 0)
                for (uint8_t note : {60, 64, 67, 71})
                    out.push_back(makeMIDIEvent(0x90, note, 100, 0));
        }
        else
            for (uint32_t n = 0; n < frames; ++n)
            {
                const uint64_t at = (frame + n) % kBeat;
                if (at == 0)
                    out.push_back(makeMIDIEvent(0x90, 60, 127, int32_t(n)));
                else if (at == 1000)
                    out.push_back(makeMIDIEvent(0x80, 60, 0, int32_t(n)));
            }
        frame += frames;
    }

private:
    bool chord;
    uint64_t frame = 0;
};

// Countdowns over 1000 states: each step writes an event and takes the next
// of `lengths` in turn.
class PlainStepLoop
{
public:
    PlainStepLoop(int blockSize, std::vector<double> lengths)
        : blockSize(blockSize), lengths(std::move(lengths))
    {
        states.resize(kModules);
        for (State& state : states)
            state.out.reserve(1024);
    }

    void runBlock()
    {
        for (State& state : states)
        {
            state.out.clear();
            double remaining = blockSize;
            while (state.countdown < remaining)
            {
                state.out.push_back(makeMIDIEvent(0x90, uint8_t(60 + state.step), 100,
                                                  int32_t(blockSize - remaining + state.countdown)));
                remaining -= state.countdown;
                state.step = (state.step + 1) % int(lengths.size());
                state.countdown = lengths[size_t(state.step)];
            }
            state.countdown -= remaining;
            benchmark::DoNotOptimize(state.out.data());
        }
    }

private:
    struct State
    {
        double countdown = 0.0;
        int step = 0;
        MIDIEventBuffer out;
    };
    int blockSize;
    std::vector<double> lengths;
    std::vector<State> states;
};

void setNumber(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

void pullMIDI(const std::vector<std::unique_ptr<Trunel>>& modules, MIDIEventBuffer& sink, int blocks,
              int blockSize, CycleStamp& stamp)
{
    for (int block = 0; block < blocks; ++block, stamp += CycleStamp(blockSize))
        for (const auto& module : modules)
        {
            sink.clear();
            module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, nullptr, &sink,
                                nullptr, nullptr);
            benchmark::DoNotOptimize(sink.data());
        }
}

void timeFamily(benchmark::State& state, const char* type, bool chord, std::vector<double> lengths)
{
    const int blockSize = int(state.range(0));
    bench::FamilyRig<> rig(kSampleRate, blockSize);
    auto& [quiet, dsp, context, factory, descriptions] = rig;
    NoteSource source(chord);
    source.init(&context, &dsp);
    std::vector<std::unique_ptr<Trunel>> modules;
    for (int m = 0; m < kModules; ++m)
    {
        std::unique_ptr<Trunel> module(factory.createTrunel(&context, type));
        module->init(&context, &dsp);
        module->start();
        if (chord)
            setNumber(*module, TrunelArpeggiator::ParameterDuration, 3.0); // 1/32
        bench::link(source, 0, *module, 0);
        modules.push_back(std::move(module));
    }
    MIDIEventBuffer sink;
    sink.reserve(1024);
    PlainStepLoop loop(blockSize, std::move(lengths));
    CycleStamp stamp = 0;
    bench::StretchTimes times;
    for (auto _ : state)
        times.measure([&] { pullMIDI(modules, sink, kBlocksPerStretch, blockSize, stamp); },
                      [&]
                      {
                          for (int block = 0; block < kBlocksPerStretch; ++block)
                              loop.runBlock();
                      });
    // Per module and block.
    bench::reportPerUnit(times, state, double(kBlocksPerStretch) * kModules, "block");
    modules.clear();
}

void thousandArpeggiators(benchmark::State& state)
{
    timeFamily(state, "com.zentor.Arpeggiator", true, {2700.0, 300.0});
}

void thousandEchoes(benchmark::State& state)
{
    // Played on and off, then three echoes of 1000 frames a beat apart.
    timeFamily(state, "com.zentor.MIDIEcho", false, {1000.0, 23000.0});
}

BENCHMARK(thousandArpeggiators)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();
BENCHMARK(thousandEchoes)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

} // namespace
