// The streaming player and the disk recorder against the same patch reading
// and writing memory, in the same run.
//
// 64 players of 48 kHz stereo 16-bit files, one each (half at ratio 1, half at
// 1.0884354) feed 8 eight-channel 16-bit recorders, at 48000 Hz in blocks
// of 64, the streaming thread reading and writing, each block timed alone
// and paced like an audio callback. The reference is the same patch of
// in-memory players (the same copy and spline) and recorders interleaving
// into memory. Blocks of the two alternate in stretches of 100. Counters:
// "worst_us", "median_us", "memory_worst_us", "memory_median_us",
// "worst_ratio" and "median_ratio" (disk against memory; target at most
// 1.5), "underflows" after the first second.

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "foundation/Singleton.h"
#include "media/KormFactory.h"
#include "media/StreamedAudioFileRead.h"
#include "media/Streamer.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/AudioFileRecorder.h"
#include "modules/audiofile/AudioFileStreamer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace zentor;

// Builds two copies of one patch, a disk one and an in-memory one, and drives them from a single
// paced loop that times each block on its own. The tones are generated once and serve both sides:
// written as WAV files for the streaming players and kept in vectors that the memory players read
// in place. Setup has to finish files, modules, links and recording, in that order, before the
// first block. Both patches share one running stamp and take turns in stretches, after a start-up
// second that only the disk patch runs. Teardown stops the recorders and waits for the streaming
// thread's requests before the folder is deleted.
constexpr int kPlayers = 64;
constexpr int kRecorders = 8;
constexpr int kRecorderChannels = 8;
constexpr int kRate = 48000;
constexpr int kBlock = 64;
constexpr int kBlocks = 10000;
constexpr int kStretch = 100;
// A file of its own for each player, 5 s long: the files together exceed
// the processor's caches, as a patch's files do.
constexpr int kFiles = kPlayers;
// At 48000 Hz this is 240000 frames, or 960000 bytes of stereo 16-bit data per file. A disk player
// at speed 1 covers 10750 blocks of 64, which is 688000 frames, so it passes the end of its file
// more than twice and has to loop.
constexpr int kFileFrames = 5 * kRate;
constexpr double kFasterSpeed = 1.0884354;

// Frames are interleaved, left at even and right at odd indexes. The factor (file + 1) gives each
// file its own pitch, and the peaks of 12000 and 9000 stay inside the 16-bit range.
std::vector<int16_t> stereoTone(int file)
{
    std::vector<int16_t> samples(size_t(kFileFrames) * 2);
    for (int i = 0; i < kFileFrames; ++i)
    {
        samples[size_t(i) * 2] = int16_t(12000.0 * std::sin(0.001 * (file + 1) * i));
        samples[size_t(i) * 2 + 1] = int16_t(9000.0 * std::sin(0.0017 * (file + 1) * i));
    }
    return samples;
}

// Writes the 44-byte PCM header and then the samples. The integers go out in the byte order of the
// host, while RIFF is little-endian, so the file is valid only when written on a little-endian
// machine.
void writeStereoWav(const std::string& path, const std::vector<int16_t>& samples)
{
    auto u32 = [](std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream out(path, std::ios::binary);
    const auto bytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the data, so 960036 for
    // 960000 bytes of samples.
    u32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(out, 16);
    u16(out, 1);
    u16(out, 2);
    u32(out, kRate);
    // Bytes per second: a frame is 2 channels of 2 bytes, hence the 4 here and in the block
    // alignment below.
    u32(out, kRate * 4);
    u16(out, 4);
    u16(out, 16);
    out.write("data", 4);
    u32(out, bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(bytes));
}

// The reference player: a stereo 16-bit file in memory, looped, copied at
// ratio 1 and read with the same 4-point spline otherwise.
class MemoryPlayer : public Trunel
{
public:
    // Keeps a reference to the samples, not a copy, so the vector must outlive the player and must
    // not be moved while the player exists.
    MemoryPlayer(const std::vector<int16_t>& data, float ratio) : samples(data), ratio(ratio)
    {
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 2);
    }
    void process() override
    {
        // Wraps before the block rather than inside it, so the loops below need no bounds test.
        // The margin of 4 keeps index i + 2 inside the file, and restarting at 1 keeps i - 1 at 0
        // or above. At ratio 1 with 64 frames, a block starting at 239932 or later goes back to 1.
        const uint32_t frames = getDSPInfo()->blockSize;
        if (position + 4.0 + ratio * frames >= double(kFileFrames))
            position = 1.0;
        for (int c = 0; c < 2; ++c)
        {
            float* out = getSampleOut(c);
            if (ratio == 1.0f)
            {
                // At ratio 1 the position starts at 1 and grows by whole blocks, so it has no
                // fraction and the cast loses nothing.
                const auto first = size_t(position);
                for (uint32_t k = 0; k < frames; ++k)
                    out[k] = float(samples[(first + k) * 2 + size_t(c)]) * 0.000030517578125f;
                // Leaves only this channel; the position still advances once, after both channels
                // have read from the same start.
                continue;
            }
            double x = position;
            for (uint32_t k = 0; k < frames; ++k, x += ratio)
            {
                const auto i = size_t(x);
                const float t = float(x - double(i));
                const float a = samples[(i - 1) * 2 + size_t(c)];
                const float b = samples[i * 2 + size_t(c)];
                const float d = samples[(i + 1) * 2 + size_t(c)];
                const float e = samples[(i + 2) * 2 + size_t(c)];
                // Cubic through b at t = 0 and d at t = 1, with a and e shaping the slopes. For a
                // = b = 0 and d = e = 100 the coefficients are c1 = 50, c2 = 150 and c3 = -100,
                // which gives 50 at t = 0.5.
                const float c1 = 0.5f * (d - a);
                const float c2 = a - 2.5f * b + 2.0f * d - 0.5f * e;
                const float c3 = 1.5f * (b - d) + 0.5f * (e - a);
                out[k] = (((c3 * t + c2) * t + c1) * t + b) * 0.000030517578125f;
            }
        }
        position += double(ratio) * frames;
    }

private:
    const std::vector<int16_t>& samples;
    const float ratio;
    double position = 1.0;
};

// The reference recorder: its inputs interleaved and clamped into a ring of
// two seconds in memory.
class MemoryRecorder : public Trunel
{
public:
    MemoryRecorder() : ring(size_t(kRecorderChannels) * kRate * 2)
    {
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, kRecorderChannels);
    }
    // Empty because the work is done in cycle(), which the benchmark calls directly on each
    // recorder.
    void process() override {}
    void cycle(CycleStamp stamp)
    {
        // Has to come first: it brings the inputs up to this stamp, and through them the memory
        // players run, since nothing else drives them.
        gatherInputs(stamp, true);
        float* const* inputs = getSampleInputs();
        const uint32_t frames = getDSPInfo()->blockSize;
        // Tested before writing so that a block is never split. The ring holds 768000 floats and a
        // block takes 512, so it wraps after exactly 1500 blocks.
        if (at + size_t(frames) * kRecorderChannels > ring.size())
            at = 0;
        float* out = ring.data() + at;
        for (uint32_t f = 0; f < frames; ++f)
            for (int c = 0; c < kRecorderChannels; ++c)
            {
                const float x = inputs[c][f];
                // The negated comparison also catches NaN, which fails every comparison and so is
                // stored as -1.
                out[f * kRecorderChannels + uint32_t(c)] = x > 1.0f ? 1.0f : (!(x >= -1.0f) ? -1.0f : x);
            }
        at += size_t(frames) * kRecorderChannels;
        benchmark::DoNotOptimize(out);
    }

private:
    std::vector<float> ring;
    size_t at = 0;
};

// Stores the value first and then fires the update, so that the update finds the new value.
void set(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

void BM_DiskRecorderAndStreamers(benchmark::State& state)
{
    const std::string folder =
        std::filesystem::temp_directory_path() / ("trunel-diskrec-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    KORM::Factory& front = Singleton<KORM::Factory>::instance();
    if (!front.isSndfileLoaded() && !front.loadLibraries("libsndfile.so.1", folder + "/none.so"))
    {
        state.SkipWithError("libsndfile could not be loaded");
        return;
    }
    // Filled completely before any memory player is built, because growing the outer vector later
    // would move the inner ones the players refer to. Being declared before the players, it is
    // also destroyed after them.
    std::vector<std::vector<int16_t>> data;
    std::vector<std::string> paths;
    for (int f = 0; f < kFiles; ++f)
    {
        data.push_back(stereoTone(f));
        paths.push_back(folder + "/play" + std::to_string(f) + ".wav");
        writeStereoWav(paths.back(), data.back());
    }

    bench::FamilyRig<> rig(kRate, kBlock);
    Streamer::instance();
    std::vector<std::unique_ptr<AudioFileStreamer>> players;
    std::vector<std::unique_ptr<AudioFileOutput>> recorders;
    std::vector<std::unique_ptr<MemoryPlayer>> memoryPlayers;
    std::vector<std::unique_ptr<MemoryRecorder>> memoryRecorders;
    for (int p = 0; p < kPlayers; ++p)
    {
        players.push_back(std::make_unique<AudioFileStreamer>(2));
        AudioFileStreamer& player = *players.back();
        player.init(&rig.context, &rig.dsp);
        player.openFile(paths[size_t(p % kFiles)]);
        set(player, AudioFileStreamer::ParameterLoopMode, 1.0);
        set(player, AudioFileStreamer::ParameterSpeed, p % 2 ? kFasterSpeed : 1.0);
        set(player, AudioFileStreamer::ParameterPlay, 1.0);
        memoryPlayers.push_back(
            std::make_unique<MemoryPlayer>(data[size_t(p % kFiles)], p % 2 ? 1.0884354f : 1.0f));
        memoryPlayers.back()->init(&rig.context, &rig.dsp);
    }
    for (int r = 0; r < kRecorders; ++r)
    {
        recorders.push_back(std::make_unique<AudioFileOutput>(kRecorderChannels));
        AudioFileOutput& recorder = *recorders.back();
        recorder.init(&rig.context, &rig.dsp);
        recorder.setParameterText(recorder.getParameter(AudioFileOutput::ParameterFile),
                                  folder + "/rec" + std::to_string(r) + ".wav");
        recorder.setFilename();
        memoryRecorders.push_back(std::make_unique<MemoryRecorder>());
        memoryRecorders.back()->init(&rig.context, &rig.dsp);
        for (int c = 0; c < kRecorderChannels; ++c)
        {
            // Each player feeds exactly one recorder channel, which needs kPlayers to equal
            // kRecorders * kRecorderChannels. Recorder 2, channel 3 takes player 19 and its right
            // output. As 8 is even, odd channels always carry the right side of a faster player
            // and even channels the left side of one at speed 1.
            const int p = r * kRecorderChannels + c;
            bench::link(*players[size_t(p)], c % 2, recorder, c);
            bench::link(*memoryPlayers[size_t(p)], c % 2, *memoryRecorders.back(), c);
        }
        set(recorder, AudioFileOutput::ParameterRecording, 1.0);
    }

    CycleStamp stamp = 0;
    // Captures the stamp by reference and so sees each advance. The players are ticked before the
    // recorders, within the same stamp.
    auto diskCycle = [&]
    {
        Trunel::setOnlyPullerFor(stamp);
        for (auto& player : players)
            player->tick(uint64_t(stamp), true);
        for (auto& recorder : recorders)
            recorder->tick(uint64_t(stamp), false);
    };
    auto memoryCycle = [&]
    {
        Trunel::setOnlyPullerFor(stamp);
        for (auto& recorder : memoryRecorders)
            recorder->cycle(stamp);
    };

    for (auto _ : state)
    {
        std::vector<double> disk, memory;
        disk.reserve(kBlocks);
        memory.reserve(kBlocks);
        // 64 frames at 48000 Hz last 1333333 ns. The deadlines advance by this fixed step, so a
        // late block does not shift the schedule; the following ones start without sleeping until
        // it is caught up.
        const auto period = std::chrono::nanoseconds(int64_t(1e9 * kBlock / kRate));
        auto next = std::chrono::steady_clock::now();
        uint64_t underflows = 0;
        // The first second is start-up and not timed.
        const int startBlocks = kRate / kBlock;
        // 750 start-up blocks plus 20000 timed ones, about 27.7 s in all. The timed part is 100
        // pairs of stretches, giving each patch exactly the 10000 entries reserved above, so no
        // push_back reallocates.
        for (int n = 0; n < startBlocks + 2 * kBlocks; ++n)
        {
            std::this_thread::sleep_until(next);
            next += period;
            // Blocks 750 to 849 run the disk patch, 850 to 949 the memory patch, and so on.
            const bool onDisk = n < startBlocks || ((n - startBlocks) / kStretch) % 2 == 0;
            // The count is a running total shared by all streamed files, so only its growth across
            // a disk block is added. It is read outside the timed span.
            const uint64_t before = StreamedAudioFileRead::getUnderflowCount();
            const auto begin = std::chrono::steady_clock::now();
            if (onDisk)
                diskCycle();
            else
                memoryCycle();
            const double micros =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
            // Advances for either patch, so a stamp is never used twice, though each patch sees a
            // gap of 6400 after the other's stretch.
            stamp += CycleStamp(kBlock);
            if (n < startBlocks)
                continue;
            (onDisk ? disk : memory).push_back(micros);
            if (onDisk)
                underflows += StreamedAudioFileRead::getUnderflowCount() - before;
        }
        const double worst = *std::max_element(disk.begin(), disk.end());
        const double memoryWorst = *std::max_element(memory.begin(), memory.end());
        state.counters["worst_us"] = worst;
        state.counters["median_us"] = bench::median(disk);
        state.counters["memory_worst_us"] = memoryWorst;
        state.counters["memory_median_us"] = bench::median(memory);
        state.counters["worst_ratio"] = worst / memoryWorst;
        state.counters["median_ratio"] = bench::median(disk) / bench::median(memory);
        state.counters["underflows"] = double(underflows);
    }
    for (auto& recorder : recorders)
        set(*recorder, AudioFileOutput::ParameterRecording, 0.0);
    recorders.clear();
    players.clear();
    // Requests may still be queued after the modules are gone; the folder that holds their files
    // is removed only once none is waiting.
    while (Streamer::instance().waitingRequests() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::filesystem::remove_all(folder);
}
// One iteration is already a whole paced run with its own medians and maxima; a second would
// overwrite the counters.
BENCHMARK(BM_DiskRecorderAndStreamers)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
