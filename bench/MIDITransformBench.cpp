// 1000 "Note Transposer"s (+5 semitones, +12.5 cents, velocity +3) at 48000
// Hz through the pull path, in blocks of 64 and 256 frames, all cabled from
// one source of 8 note pairs a block (each block ends the 8 notes of the
// block before and starts 8 more), against a plain loop doing the same work
// per transposer in the same run: the source's events copied into an input
// list, the same target and velocity arithmetic, the same sorted note table
// searched, filled and emptied, and the results appended to an output list
// that a consumer copies. Counters (medians over stretches of blocks):
// "ns_per_event" per transposer and event, "loop_ns_per_event" and
// "ratio_to_loop"; "idle_ns_per_event" and "idle_ratio_to_loop" for as many
// modules that do nothing, pulled the same way: the pull path's share.

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 1000;
constexpr int kSampleRate = 48000;
constexpr int kPairs = 8;
constexpr int kBlocksPerStretch = 40;
constexpr int kNoteOffset = 5;
constexpr float kDetuneOffset = 12.5f;
constexpr int kVelocityOffset = 3;

// The note of pair i of block b.
uint8_t noteOf(uint64_t block, int i)
{
    return uint8_t(24 + (block * 7 + uint64_t(i) * 11) % 80);
}

// The events of block b: the note-offs of block b - 1, then the note-ons.
void blockEvents(uint64_t block, int blockSize, std::vector<MIDIEvent>& out)
{
    out.clear();
    const int step = blockSize / (2 * kPairs);
    for (int i = 0; i < kPairs && block > 0; ++i)
        out.push_back(makeMIDIEvent(0x80, noteOf(block - 1, i), 0, i * step));
    for (int i = 0; i < kPairs; ++i)
    {
        MIDIEvent on = makeMIDIEvent(0x90, noteOf(block, i), uint8_t(60 + i), (kPairs + i) * step);
        on.detune = float(i % 3) * 10.0f;
        out.push_back(on);
    }
}

class NoteSource : public Trunel
{
public:
    NoteSource()
    {
        setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, 1);
        events.reserve(2 * kPairs);
    }
    void process() override
    {
        blockEvents(getCurrentStamp() / getDSPInfo()->blockSize, int(getDSPInfo()->blockSize), events);
        MIDIEventBuffer& out = getMIDIOut(0);
        out.insert(out.end(), events.begin(), events.end());
    }

private:
    std::vector<MIDIEvent> events;
};

// The transposer's work on plain fields.
class PlainTransposers
{
public:
    explicit PlainTransposers(int blockSize) : blockSize(blockSize), states(kModules)
    {
        for (State& state : states)
        {
            state.input.reserve(64);
            state.output.reserve(64);
            state.sounding.reserve(2048);
            state.dropped.reserve(2048);
        }
        source.reserve(64);
        consumer.reserve(64);
    }

    void runBlock()
    {
        blockEvents(block++, blockSize, source);
        for (State& state : states)
        {
            state.input.assign(source.begin(), source.end());
            state.output.clear();
            for (const MIDIEvent& event : state.input)
                transpose(state, event);
            consumer.clear();
            consumer.insert(consumer.end(), state.output.begin(), state.output.end());
            benchmark::DoNotOptimize(consumer.data());
        }
        benchmark::ClobberMemory();
    }

private:
    struct Key
    {
        uint8_t channel, note;
        float detune;
    };
    struct Entry
    {
        Key key;
        uint8_t note;
        float detune;
    };
    struct State
    {
        std::vector<MIDIEvent> input, output;
        std::vector<Entry> sounding;
        std::vector<Key> dropped;
    };

    static bool before(const Key& a, const Key& b)
    {
        const unsigned an = unsigned(a.channel) << 8 | a.note, bn = unsigned(b.channel) << 8 | b.note;
        if (an != bn)
            return an < bn;
        if (a.detune < b.detune)
            return true;
        if (a.detune >= b.detune)
            return false;
        return !std::isnan(a.detune);
    }
    static bool same(const Key& a, const Key& b) { return !before(a, b) && !before(b, a); }

    static bool target(const Key& key, uint8_t& note, float& detune)
    {
        float h = kDetuneOffset + key.detune;
        int n = key.note;
        if (h > 50.0f)
        {
            n += 1;
            h = -(h - 50.0f);
        }
        else if (h < -50.0f || std::isnan(h))
        {
            n -= 1;
            h = -(h + 50.0f);
        }
        n += kNoteOffset;
        if (n > 127)
            n -= 128;
        else if (n < 0)
            n += 128;
        note = uint8_t(n);
        detune = h;
        return n >= 0 && n <= 127;
    }

    void transpose(State& state, const MIDIEvent& event)
    {
        const int kind = event.status & 0xF0;
        const bool on = kind == 0x90 && (event.data2 & 0x7F) != 0;
        if (!on && kind != 0x80 && kind != 0x90)
        {
            state.output.push_back(event);
            return;
        }
        const Key key{uint8_t(event.status & 0x0F), uint8_t(event.data1 & 0x7F), event.detune};
        auto at = std::lower_bound(state.sounding.begin(), state.sounding.end(), key,
                                   [](const Entry& e, const Key& k) { return before(e.key, k); });
        MIDIEvent copy = event;
        if (on)
        {
            if (!target(key, copy.data1, copy.detune))
            {
                state.dropped.push_back(key);
                return;
            }
            if ((at == state.sounding.end() || !same(at->key, key)) && state.sounding.size() < 2048)
                state.sounding.insert(at, Entry{key, copy.data1, copy.detune});
            int v = (event.data2 & 0x7F) + kVelocityOffset;
            copy.data2 = uint8_t(v <= 0 ? 1 : (v > 127 ? 127 : v));
            state.output.push_back(copy);
            return;
        }
        auto gone = std::find_if(state.dropped.begin(), state.dropped.end(),
                                 [&](const Key& k) { return same(k, key); });
        if (gone != state.dropped.end())
        {
            state.dropped.erase(gone);
            return;
        }
        if (at != state.sounding.end() && same(at->key, key))
        {
            copy.data1 = at->note;
            copy.detune = at->detune;
            state.sounding.erase(at);
        }
        else if (!target(key, copy.data1, copy.detune))
            return;
        state.output.push_back(copy);
    }

    int blockSize;
    uint64_t block = 0;
    std::vector<State> states;
    std::vector<MIDIEvent> source, consumer;
};

void thousandNoteTransposers(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    {
        bench::FamilyRig<> rig(kSampleRate, blockSize);
        auto& [quiet, dsp, context, factory, descriptions] = rig;
        NoteSource source;
        source.init(&context, &dsp);
        std::vector<std::unique_ptr<Trunel>> modules = rig.makeCabled(
            "com.zentor.MIDITranspose", kModules, source,
            [](Trunel& module)
            {
                const double settings[][2] = {{0, kNoteOffset}, {1, kDetuneOffset}, {3, kVelocityOffset}};
                for (const auto& [id, value] : settings)
                {
                    Parameter* parameter = module.getParameter(int32_t(id));
                    module.setParameterDouble(parameter, value);
                    module.fireParameterUpdate(parameter, true);
                }
            });

        std::vector<std::unique_ptr<Trunel>> idle = bench::makeIdleModules(rig, kModules, 1, source);
        MIDIEventBuffer consumer;
        consumer.reserve(64);
        // The idle modules' stamps lie far from the transposers', so the
        // transposers see every block of the source in turn.
        CycleStamp stamp = 0, idleStamp = CycleStamp(1) << 40;
        auto pull = [&](const std::vector<std::unique_ptr<Trunel>>& pulled, CycleStamp& stamp)
        {
            for (int b = 0; b < kBlocksPerStretch; ++b, stamp += CycleStamp(blockSize))
                for (const auto& module : pulled)
                {
                    consumer.clear();
                    module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, nullptr,
                                        &consumer, nullptr, nullptr);
                    benchmark::DoNotOptimize(consumer.data());
                }
        };
        PlainTransposers loop(blockSize);
        auto plain = [&]
        {
            for (int b = 0; b < kBlocksPerStretch; ++b)
                loop.runBlock();
        };

        bench::StretchTimes times, idleTimes;
        for (auto _ : state)
        {
            idleTimes.measure([&] { pull(idle, idleStamp); }, plain);
            times.measure([&] { pull(modules, stamp); }, plain);
        }
        const double events = double(kBlocksPerStretch) * kModules * 2 * kPairs;
        bench::reportIdlePerUnit(idleTimes, state, events, "event");
        bench::reportPerEvent(times, state, events);
        modules.clear();
        idle.clear();
    }
}

BENCHMARK(thousandNoteTransposers)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();

} // namespace
