// The sequencer family's stepping against plain kernels doing the same work
// in the same run.
//
// thousandArpeggiators: 1000 arpeggiators ("Duration" 1/32: at 120 bpm and
// 48000 Hz a note of 2700 frames and a gap of 300) each holding a 4-note
// chord, pulled through their MIDI output in blocks of 64 and 256 frames.
// thousandEchoes: 1000 MIDI echoes ("Duration" 1/16: 6000 frames) fed a note
// of 1024 frames every 24576; each note echoes three times (velocities 89, 51
// and 13), 6000 frames apart. Each block is pulled as a device's cycle pulls
// it when no DSP worker runs. The same run pulls 1000 modules that do
// nothing, made in turn with the modules (as spread in memory) and cabled
// the same way: the pull path's own cost. The plain kernels keep 1000 states
// of plain fields and, block by block, read the same source events from a
// list: the arpeggio kernel keeps the held chord in the mode's order, steps
// through it at the intervals that the duration, gate ratio and swing give
// at the tempo and writes each note-on and note-off to the state's list; the
// echo kernel passes the played notes, makes the echo record of a note when
// it ends (the four steps of the swing pattern from the time it was held)
// and steps it, losing the decay at each echo; each hands its list on. The
// run stops with an error when a kernel does not write the modules' events.
// Counters (medians, per module and block): "ns_per_block",
// "idle_pull_ns_per_block", "kernel_ns_per_block", "above_idle_ns_per_block"
// and "above_idle_ratio_to_kernel" (the module's time less the idle pull's
// over the kernel's: target at most 1.5); beside them "events_per_block",
// the events a module writes in a block on average.

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "foundation/MIDIEvent.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/ParallelRunner.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/sequencers/TrunelArpeggiator.h"
#include "modules/sequencers/TrunelMIDIEcho.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 1000;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 40;
// A played note of 1024 frames every 24576: both start on a block of 64 or
// 256 frames.
constexpr uint64_t kNotePeriod = 24576;
constexpr uint64_t kNoteLength = 1024;

// The chord once at the start (arpeggiators), or the played note (echoes),
// on MIDI output 0.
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
                const uint64_t at = (frame + n) % kNotePeriod;
                if (at == 0)
                    out.push_back(makeMIDIEvent(0x90, 60, 127, int32_t(n)));
                else if (at == kNoteLength)
                    out.push_back(makeMIDIEvent(0x80, 60, 0, int32_t(n)));
            }
        frame += frames;
    }

private:
    bool chord;
    uint64_t frame = 0;
};

// Does nothing with the events its MIDI input gathers. It reads them in
// place, as the arpeggiator and the echo do, so that its pull is theirs.
class DoNothing : public Trunel
{
public:
    DoNothing()
    {
        setChannelCount(ChannelDirectionInput, ChannelKindMIDI, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, 1);
        setReadsMIDIInPlace(true);
    }
    void process() override {}
};

// The events the note source writes in a block, for the kernels.
void sourceEvents(bool chord, uint64_t frame, uint32_t frames, std::vector<MIDIEvent>& out)
{
    out.clear();
    if (chord)
    {
        if (frame == 0)
            for (uint8_t note : {60, 64, 67, 71})
                out.push_back(makeMIDIEvent(0x90, note, 100, 0));
        return;
    }
    for (uint32_t n = 0; n < frames; ++n)
    {
        const uint64_t at = (frame + n) % kNotePeriod;
        if (at == 0)
            out.push_back(makeMIDIEvent(0x90, 60, 127, int32_t(n)));
        else if (at == kNoteLength)
            out.push_back(makeMIDIEvent(0x80, 60, 0, int32_t(n)));
    }
}

// The tempo and the rate the kernels step at.
constexpr double kTempo = 120.0;
constexpr double kFramesPerBeat = 60.0 / kTempo * kSampleRate;

// 1000 arpeggios of plain fields: the held notes in ascending order, the
// next one to play, the countdown to the next step and the gap that follows
// the sounding note. Only a list with events is handed on, as the pull hands
// over only an output with events.
class PlainArpeggio
{
public:
    PlainArpeggio(int blockSize, double duration, double gateRatio, double swing)
        : blockSize(uint32_t(blockSize)), duration(duration), gateRatio(gateRatio), swing(swing)
    {
        states.resize(kModules);
        for (State& state : states)
            state.out.reserve(1024);
        input.reserve(64);
        sink.reserve(1024);
    }

    // Events handed on, and their sum.
    size_t runBlock(uint64_t& sum)
    {
        sourceEvents(true, frame, blockSize, input);
        frame += blockSize;
        size_t events = 0;
        for (State& state : states)
        {
            state.out.clear();
            uint32_t at = 0;
            for (const MIDIEvent& event : input)
            {
                const uint32_t f = uint32_t(std::clamp<int32_t>(event.frame, 0, int32_t(blockSize)));
                step(state, at, f);
                if ((event.status & 0xF0) == 0x90 && event.data2 > 0)
                    hold(state, event);
                else if ((event.status & 0xF0) == 0x80 || (event.status & 0xF0) == 0x90)
                    letGo(state, event.data1);
                else
                    state.out.push_back(event);
                at = std::max(at, f);
            }
            step(state, at, blockSize);
            // The rest of the hand-over is the pull's, which the idle
            // modules' time takes off the modules'.
            if (state.out.empty())
                continue;
            sink.clear();
            sink.insert(sink.end(), state.out.begin(), state.out.end());
            events += sink.size();
            sum += bench::eventSum(sink.data(), sink.size());
            benchmark::DoNotOptimize(sink.data());
        }
        return events;
    }

private:
    struct Held
    {
        uint8_t note;
        uint8_t velocity;
        uint8_t channel;
    };
    static constexpr int kHeldRoom = 16;
    struct State
    {
        double countdown = 0.0;
        double gap = 0.0;
        int count = 0;
        int next = 0;
        bool sounding = false;
        bool longHalf = true;
        Held playing{};
        Held held[kHeldRoom];
        std::vector<MIDIEvent> out;
    };

    void hold(State& state, const MIDIEvent& event)
    {
        if (state.count == kHeldRoom)
            return;
        if (state.count == 0)
        {
            state.next = 0;
            state.countdown = 0.0;
            state.longHalf = true;
        }
        int position = state.count;
        while (position > 0 && state.held[position - 1].note > event.data1)
        {
            state.held[position] = state.held[position - 1];
            --position;
        }
        state.held[position] = {event.data1, event.data2, uint8_t(event.channel())};
        if (position < state.next)
            ++state.next;
        ++state.count;
    }

    void letGo(State& state, uint8_t note)
    {
        for (int k = 0; k < state.count; ++k)
            if (state.held[k].note == note)
            {
                std::copy(state.held + k + 1, state.held + state.count, state.held + k);
                --state.count;
                if (state.next > k)
                    --state.next;
                if (state.next >= state.count)
                    state.next = 0;
                return;
            }
    }

    // The steps due in [from, to) of the block.
    void step(State& state, uint32_t from, uint32_t to)
    {
        if (state.count == 0 && !state.sounding)
            return;
        double remaining = double(to - from);
        while (state.countdown < remaining)
        {
            const int32_t at = int32_t(double(to) - remaining + state.countdown + 1e-6);
            remaining -= state.countdown;
            if (state.sounding)
            {
                state.out.push_back(
                    makeMIDIEvent(uint8_t(0x80 | state.playing.channel), state.playing.note, 0, at));
                state.sounding = false;
                state.countdown = std::max(1.0, state.gap);
                state.longHalf = !state.longHalf;
                continue;
            }
            if (state.count == 0)
            {
                state.countdown = 0.0;
                return;
            }
            state.playing = state.held[state.next];
            state.next = state.next + 1 < state.count ? state.next + 1 : 0;
            state.out.push_back(makeMIDIEvent(uint8_t(0x90 | state.playing.channel), state.playing.note,
                                              state.playing.velocity, at));
            state.sounding = true;
            // The note's length and its gap from the duration, the gate
            // ratio and the swing of the half.
            double on = duration * (1.0 - gateRatio);
            double off = duration - on;
            if (swing > 0.0)
            {
                const double w = duration * 0.5 * swing;
                on = duration + (state.longHalf ? w : -w);
                off = duration - on + on * gateRatio;
                on -= on * gateRatio;
            }
            state.gap = kFramesPerBeat * off;
            state.countdown = std::max(1.0, kFramesPerBeat * on);
        }
        state.countdown -= remaining;
    }

    uint32_t blockSize;
    double duration;
    double gateRatio;
    double swing;
    uint64_t frame = 0;
    std::vector<MIDIEvent> input;
    std::vector<State> states;
    std::vector<MIDIEvent> sink;
};

// 1000 echoes of plain fields: the played notes pass; a note's echo record
// is made when it ends (the four steps of the swing pattern, from how long
// it was held) and steps on, one echo every duration, losing the decay of
// its level at each echo until the level would fall below zero. One note
// sounds at a time. Only a list with events is handed on, as the pull hands
// over only an output with events.
class PlainEcho
{
public:
    PlainEcho(int blockSize, double duration, double decay, double swing)
        : blockSize(uint32_t(blockSize)), duration(duration), decay(decay), swing(swing)
    {
        states.resize(kModules);
        for (State& state : states)
            state.out.reserve(1024);
        input.reserve(64);
        sink.reserve(1024);
    }

    size_t runBlock(uint64_t& sum)
    {
        sourceEvents(false, frame, blockSize, input);
        frame += blockSize;
        size_t events = 0;
        for (State& state : states)
        {
            state.out.clear();
            uint32_t at = 0;
            for (const MIDIEvent& event : input)
            {
                const uint32_t f =
                    uint32_t(std::clamp<int32_t>(event.frame, int32_t(at), int32_t(blockSize)));
                step(state, at, f);
                const int kind = event.status & 0xF0;
                if (kind == 0x90 && event.data2 > 0)
                    played(state, event, f);
                else if (kind == 0x80 || kind == 0x90)
                    ended(state, event, f);
                else
                    state.out.push_back(event);
                at = f;
            }
            step(state, at, blockSize);
            // The rest of the hand-over is the pull's, which the idle
            // modules' time takes off the modules'.
            if (state.out.empty())
                continue;
            sink.clear();
            sink.insert(sink.end(), state.out.begin(), state.out.end());
            events += sink.size();
            sum += bench::eventSum(sink.data(), sink.size());
            benchmark::DoNotOptimize(sink.data());
        }
        return events;
    }

private:
    struct Echo
    {
        double times[4] = {};
        // Frames to the next step; while the key is held, the frames since
        // it was struck, counted down.
        double countdown = 0.0;
        float level = 0.0f;
        int step = 0;
        uint8_t note = 0;
        bool held = false;
        bool active = false;
    };
    struct State
    {
        Echo echo;
        int sounding = -1;
        std::vector<MIDIEvent> out;
    };

    void sound(State& state, uint8_t status, uint8_t note, uint8_t velocity, int32_t at)
    {
        if (status == 0x90)
        {
            if (state.sounding >= 0 && state.sounding != note)
                state.out.push_back(makeMIDIEvent(0x80, uint8_t(state.sounding), 0, at));
            state.sounding = note;
        }
        else if (state.sounding == note)
            state.sounding = -1;
        state.out.push_back(makeMIDIEvent(status, note, velocity, at));
    }

    void played(State& state, const MIDIEvent& event, uint32_t f)
    {
        sound(state, 0x90, event.data1, event.data2, int32_t(f));
        state.echo = Echo();
        state.echo.note = event.data1;
        state.echo.level = event.data2 / 127.0f;
        state.echo.countdown = f;
        state.echo.held = true;
        state.echo.active = true;
    }

    void ended(State& state, const MIDIEvent& event, uint32_t f)
    {
        sound(state, 0x80, event.data1, 0, int32_t(f));
        Echo& echo = state.echo;
        if (!echo.active || !echo.held || echo.note != event.data1)
            return;
        echo.held = false;
        double lead = 0.0;
        double since = echo.countdown - f;
        if (since > 0.0)
        {
            lead = since;
            since = 0.0;
        }
        const double hold = -since / kFramesPerBeat;
        const double w = duration * 0.5 * swing;
        if (hold > duration)
        {
            echo.times[0] = duration - w;
            echo.times[1] = 0.0;
            echo.times[2] = duration + w;
            echo.times[3] = 0.0;
            echo.countdown = f + lead;
        }
        else
        {
            const double gap = duration - hold;
            echo.times[0] = w > gap ? hold - w : hold;
            echo.times[1] = w > gap ? gap : gap - w;
            echo.times[2] = hold;
            echo.times[3] = gap + w;
            if (w > 0.0)
                lead += kFramesPerBeat * w;
            echo.countdown = kFramesPerBeat * (duration - hold) + f + lead;
        }
        echo.step = 0;
    }

    // The echoes due in [from, to) of the block.
    void step(State& state, uint32_t from, uint32_t to)
    {
        Echo& echo = state.echo;
        if (!echo.active)
            return;
        if (echo.held)
        {
            echo.countdown -= double(to - from);
            return;
        }
        double remaining = double(to - from);
        while (echo.countdown < remaining)
        {
            const int32_t at = int32_t(double(to) - remaining + echo.countdown + 1e-6);
            remaining -= echo.countdown;
            const bool on = echo.step % 2 == 0;
            double wait = std::max(0.0, kFramesPerBeat * echo.times[echo.step]);
            if (on)
            {
                const float level = float(echo.level - decay);
                if (level < 0.0f)
                {
                    echo.active = false;
                    return;
                }
                echo.level = level;
                sound(state, 0x90, echo.note, uint8_t(int32_t(level * 127.0f + 0.5f)), at);
                wait = std::max(1.0, wait);
            }
            else
                sound(state, 0x80, echo.note, 0, at);
            echo.step = (echo.step + 1) % 4;
            echo.countdown = wait;
        }
        echo.countdown -= remaining;
    }

    uint32_t blockSize;
    double duration;
    double decay;
    double swing;
    uint64_t frame = 0;
    std::vector<MIDIEvent> input;
    std::vector<State> states;
    std::vector<MIDIEvent> sink;
};

void setNumber(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

// Pulls MIDI output 0 of every module, block by block, as the only puller
// of each block's stamp; the events handed over, and their sum.
size_t pullMIDI(const std::vector<std::unique_ptr<Trunel>>& modules, MIDIEventBuffer& sink, int blocks,
                int blockSize, CycleStamp& stamp, uint64_t& sum)
{
    size_t events = 0;
    for (int block = 0; block < blocks; ++block, stamp += CycleStamp(blockSize))
    {
        Trunel::setOnlyPullerFor(stamp);
        for (const auto& module : modules)
        {
            sink.clear();
            module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, nullptr, &sink,
                                nullptr, nullptr);
            events += sink.size();
            sum += bench::eventSum(sink.data(), sink.size());
            benchmark::DoNotOptimize(sink.data());
        }
    }
    Trunel::setOnlyPullerFor(ParallelRunner::kNoPass);
    return events;
}

template <typename Kernel>
void timeFamily(benchmark::State& state, const char* type, bool chord, int32_t durationParameter,
                double durationChoice, Kernel& kernel)
{
    const int blockSize = int(state.range(0));
    bench::FamilyRig<> rig(kSampleRate, blockSize);
    auto& [quiet, dsp, context, factory, descriptions] = rig;
    // Each set its own source, so that each sees every block of its events.
    NoteSource source(chord), idleSource(chord);
    source.init(&context, &dsp);
    idleSource.init(&context, &dsp);
    std::vector<std::unique_ptr<Trunel>> modules, idle;
    for (int m = 0; m < kModules; ++m)
    {
        std::unique_ptr<Trunel> module(factory.createTrunel(&context, type));
        module->init(&context, &dsp);
        module->start();
        setNumber(*module, durationParameter, durationChoice);
        bench::link(source, 0, *module, 0);
        modules.push_back(std::move(module));

        auto nothing = std::make_unique<DoNothing>();
        nothing->init(&context, &dsp);
        bench::link(idleSource, 0, *nothing, 0);
        idle.push_back(std::move(nothing));
    }
    MIDIEventBuffer sink;
    sink.reserve(1024);
    CycleStamp stamp = 0;
    CycleStamp idleStamp = 0;
    size_t moduleEvents = 0;
    size_t kernelEvents = 0;
    uint64_t moduleSum = 0;
    uint64_t idleSum = 0;
    uint64_t kernelSum = 0;
    bench::AboveIdleTimes times;
    for (auto _ : state)
        times.measure(
            [&] { moduleEvents += pullMIDI(modules, sink, kBlocksPerStretch, blockSize, stamp, moduleSum); },
            [&] { pullMIDI(idle, sink, kBlocksPerStretch, blockSize, idleStamp, idleSum); },
            [&]
            {
                for (int block = 0; block < kBlocksPerStretch; ++block)
                    kernelEvents += kernel.runBlock(kernelSum);
            });
    if (moduleEvents != kernelEvents || moduleSum != kernelSum || moduleEvents == 0)
        state.SkipWithError("the plain kernel does not write the modules' events");
    times.report(state, double(kBlocksPerStretch) * kModules, "block");
    state.counters["events_per_block"] =
        double(moduleEvents) / (double(state.iterations()) * kBlocksPerStretch * kModules);
    modules.clear();
    idle.clear();
}

void thousandArpeggiators(benchmark::State& state)
{
    // "1/32": a note of 2700 frames, a gap of 300 at the default gate ratio
    // (0.1) and no swing.
    PlainArpeggio kernel(int(state.range(0)), TrunelArpeggiator::durationOfChoice(3), 0.1, 0.0);
    timeFamily(state, "com.zentor.Arpeggiator", true, TrunelArpeggiator::ParameterDuration, 3.0, kernel);
}

void thousandEchoes(benchmark::State& state)
{
    // "1/16" at the default decay (0.3) and no swing: played for 1024 frames,
    // then three echoes as long, 6000 frames apart, and the next played note.
    PlainEcho kernel(int(state.range(0)), TrunelMIDIEcho::durationOfChoice(6), 0.3, 0.0);
    timeFamily(state, "com.zentor.MIDIEcho", false, TrunelMIDIEcho::ParameterDuration, 6.0, kernel);
}

BENCHMARK(thousandArpeggiators)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();
BENCHMARK(thousandEchoes)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

} // namespace
