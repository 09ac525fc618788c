// The MIDI file player's block against a plain kernel taking the same event
// window in the same run.
//
// thousandFollowingPlayers: 1000 merged players following one transport at
// 120 bpm over a file of 16 notes a quarter note (a note-on every 1/16 and
// its note-off 1/32 later), at 48000 Hz in blocks of 64 and 256 frames. A
// cycle is the sync-source update (the transport, then every player's pass)
// and the pull of every player's output, where a following player computes
// its window, the cycle's thread pulling alone as a device's does without
// DSP workers. The plain
// kernel keeps 1000 positions and, for each, takes the events of the same
// window from the same file's merged track (from where its last window
// ended) into a list with their frame offsets, keeps the notes that sound
// and hands the list on; the run stops with an error when it does not hand
// on the players' events. The same run pulls 1000 modules that do nothing:
// the pull path's own cost. Counters (medians, per player and block):
// "ns_per_block", "idle_pull_ns_per_block", "kernel_ns_per_block",
// "above_idle_ns_per_block" and "above_idle_ratio_to_kernel" (the player's
// time less the idle pull's over the kernel's: target at most 1.5).

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "foundation/MIDIEvent.h"
#include "foundation/Singleton.h"
#include "media/MIDIFile.h"
#include "media/MIDIFileWriter.h"
#include "media/MediaPool.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSourceManager.h"
#include "modules/midifiles/MIDIFilePlayer.h"
#include "modules/sync/SyncTransport.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kPlayers = 1000;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 40;
constexpr double kFileLength = 64.0;

// The file: 16 notes a quarter note for kFileLength quarter notes, written
// into a folder of its own and loaded into the pool.
class NoteFile
{
public:
    NoteFile()
    {
        char pattern[] = "/tmp/midifilesbench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        path = folder + "/sixteenths.mid";
        std::multimap<double, MIDIEvent> events;
        for (int k = 0; k < int(kFileLength * 16.0); ++k)
        {
            const uint8_t key = uint8_t(48 + k % 24);
            events.emplace(k / 16.0, makeMIDIEvent(0x90, key, 100, 0));
            events.emplace(k / 16.0 + 1.0 / 32.0, makeMIDIEvent(0x90, key, 0, 0));
        }
        MIDIFileWriter(path).write(events, {{0.0, TempoSignature{4, 4, 120.0}}});
        MediaPool& pool = Singleton<MediaPool>::instance();
        pool.buildFileTypeList();
        pool.load(path);
        name = pool.getName(path);
        file = pool.getMIDIFile(path);
    }
    ~NoteFile()
    {
        Singleton<MediaPool>::instance().unload(path);
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }

    std::string folder;
    std::string path;
    std::string name;
    MIDIFile* file = nullptr;
};

// 1000 positions, each taking its window's events from the merged track.
class PlainWindowLoop
{
public:
    PlainWindowLoop(const MIDIFile& file, int blockSize) : track(file.mergedTrack), frames(blockSize)
    {
        span = 120.0 / 60.0 * blockSize / double(kSampleRate);
        states.resize(kPlayers);
        for (State& state : states)
        {
            state.out.reserve(256);
            state.next = track.events.begin();
        }
        sink.reserve(256);
    }

    void runBlock(uint64_t& sum)
    {
        for (State& state : states)
        {
            state.out.clear();
            const double from = state.position;
            const double to = from + span;
            auto it = state.next;
            for (; it != track.events.end() && it->first < to; ++it)
            {
                uint8_t status = 0, data1 = 0, data2 = 0;
                it->second->getBytes(status, data1, data2);
                state.out.push_back(
                    makeMIDIEvent(status, data1, data2, int32_t((it->first - from) / span * (frames - 1))));
                // The notes that sound, so that a stop can end them.
                if ((status & 0xF0) == 0x90 && data2 > 0)
                    state.sounding[data1 >> 6] |= uint64_t(1) << (data1 & 63);
                else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90)
                    state.sounding[data1 >> 6] &= ~(uint64_t(1) << (data1 & 63));
            }
            state.next = it;
            state.position = to;
            if (state.position >= kFileLength)
            {
                state.position = 0.0;
                state.next = track.events.begin();
            }
            sink.clear();
            sink.insert(sink.end(), state.out.begin(), state.out.end());
            sum += bench::eventSum(sink.data(), sink.size());
            benchmark::DoNotOptimize(sink.data());
        }
    }

private:
    using Iterator = std::multimap<double, Zmds_midiEvent*>::const_iterator;
    struct State
    {
        double position = 0.0;
        Iterator next;
        uint64_t sounding[2] = {};
        std::vector<MIDIEvent> out;
    };
    const Zmds_track& track;
    int frames;
    double span = 0.0;
    std::vector<State> states;
    std::vector<MIDIEvent> sink;
};

void setValue(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

void thousandFollowingPlayers(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    bench::FamilyRig<bench::SyncContext> rig(kSampleRate, blockSize);
    NoteFile file;
    std::unique_ptr<Trunel> transport(rig.factory.createTrunel(&rig.context, "com.zentor.SyncTransport"));
    transport->init(&rig.context, &rig.dsp);
    setValue(*transport, SyncTransport::ParameterOutPPQ, kFileLength);
    setValue(*transport, SyncTransport::ParameterLoopMode, 1.0);
    setValue(*transport, SyncTransport::ParameterPlay, 1.0);
    auto* source = dynamic_cast<SyncSource*>(transport.get());
    std::vector<std::unique_ptr<Trunel>> players;
    for (int m = 0; m < kPlayers; ++m)
    {
        std::unique_ptr<Trunel> player(rig.factory.createTrunel(&rig.context, "com.zentor.MIDIFilePlayer_1"));
        player->init(&rig.context, &rig.dsp);
        player->start();
        Parameter* choice = player->getParameter(MIDIFilePlayer::ParameterFile);
        choice->setValue(file.name);
        player->fireParameterUpdate(choice, true);
        setValue(*player, MIDIFilePlayer::ParameterPlay, 1.0);
        player->setSource(source);
        source->addListener(player.get());
        players.push_back(std::move(player));
    }
    MIDIEventBuffer sink;
    sink.reserve(256);
    PlainWindowLoop loop(*file.file, blockSize);
    bench::IdlePullFloor idle(&rig.context, &rig.dsp, kPlayers);
    CycleStamp stamp = 0;
    uint64_t playerSum = 0;
    uint64_t kernelSum = 0;
    bench::AboveIdleTimes times;
    for (auto _ : state)
        times.measure(
            [&]
            {
                for (int block = 0; block < kBlocksPerStretch; ++block, stamp += CycleStamp(blockSize))
                {
                    rig.context.sources.updateSources();
                    Trunel::setOnlyPullerFor(stamp);
                    for (const auto& player : players)
                    {
                        sink.clear();
                        player->fetchOutput(player->getChannelList(ChannelDirectionOutput)[0], stamp, nullptr,
                                            &sink, nullptr, nullptr);
                        playerSum += bench::eventSum(sink.data(), sink.size());
                        benchmark::DoNotOptimize(sink.data());
                    }
                }
            },
            [&] { idle.timeStretch(kBlocksPerStretch, blockSize); },
            [&]
            {
                for (int block = 0; block < kBlocksPerStretch; ++block)
                    loop.runBlock(kernelSum);
            });
    if (playerSum != kernelSum || playerSum == 0)
        state.SkipWithError("the plain kernel does not hand on the players' events");
    times.report(state, double(kBlocksPerStretch) * kPlayers, "block");
    players.clear();
    transport.reset();
}

BENCHMARK(thousandFollowingPlayers)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();

} // namespace
