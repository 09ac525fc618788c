// One block's carriers as the VST 3 module hands them to its plug-in: 32
// parameters of 4 points and 256 note events filled by the host, read by
// the test effect's process through the interfaces, then emptied; against
// the same effect reading the same records from plain arrays the host
// filled (trunelTestReadPlain: the ids, the points as a queue keeps them,
// the 48-byte events), in the same run. Each iteration times a stretch
// of blocks of both; the counters are medians: "ns_per_block",
// "plain_ns_per_block" and "ratio_to_plain".

#include "platform/library/VST3DLLCache.h"
#include "plugins/vst3/VST3Carriers.h"
#include "plugins/vst3/VST3Library.h"

#include <dlfcn.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{

using namespace zentor;
using namespace zentor::vst3;

// The effect is loaded from its bundle and given the same made-up block by two routes: through the
// host's carrier objects and its process call, or through flat arrays and a plain function. Both
// routes build their data from the same block number, so the effect reads equal values either way.
// Each route fills, hands over and empties its storage within the timed stretch, and starts every
// block from empty. The block number runs on across iterations, which keeps the values changing.
constexpr int32 kParameters = 32;
constexpr int32 kPoints = 4;
constexpr int32 kEvents = 256;
constexpr int kBlocksPerStretch = 2000;

using Point = TrunelVST3ParameterValueQueue::Point;
using ReadPlain = int64_t (*)(const uint32_t*, const int32_t*, const Point*, int32_t, const Event*, int32_t);

// Takes a copy, so sorting leaves the caller's times in order. The 21 iterations give index 10,
// the true middle; the list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work> double secondsOf(Work&& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Steps of 1/8 from 0 to 0.875, shifting with each block: block 1, point 2, id 6 gives 9 % 8 / 8,
// or 0.125.
double pointValue(int block, int32 point, ParamID id)
{
    return (block + point + static_cast<int32>(id)) % 8 / 8.0;
}

struct Carriers
{
    TrunelVST3ParameterChanges changes;
    // Built for exactly the number of events that one block appends.
    TrunelVST3EventList events{kEvents};

    void runBlock(IAudioProcessor* processor, int block)
    {
        for (ParamID id = 0; id < kParameters; ++id)
        {
            int32 index = 0;
            TrunelVST3ParameterValueQueue* queue = changes.addParameterData(id, index);
            // Offsets 0, 32, 64 and 96, in rising order and inside the block's 128 samples.
            for (int32 p = 0; p < kPoints; ++p)
                queue->addPoint(p * 32, pointValue(block, p, id), index);
        }
        for (int32 i = 0; i < kEvents; ++i)
        {
            Event* e = events.appendEvent();
            // Two events share each sample: 0, 0, 1, 1 and so on to 127, so the 256 events stay in
            // time order and within the block.
            e->sampleOffset = i / 2;
            e->type = Event::kNoteOnEvent;
            e->noteOn.pitch = static_cast<int16>((i + block) % 128);
            e->noteOn.velocity = 0.5f;
        }
        // No audio buses are set, so the call carries just parameter changes and events.
        ProcessData data{};
        data.numSamples = 128;
        data.inputParameterChanges = &changes;
        data.inputEvents = &events;
        processor->process(data);
        // Emptied only after process has returned, because the effect reads through pointers to
        // these objects. The next block then adds to empty lists.
        changes.clear();
        events.clear();
    }
};

struct PlainArrays
{
    uint32_t ids[kParameters];
    int32_t pointCounts[kParameters];
    // Packed without gaps in the order of ids: point 2 of parameter 3 is at index 3 * 4 + 2 = 14.
    Point points[kParameters * kPoints];
    Event events[kEvents];
    // Also the write index into ids and pointCounts, so it has to be 0 when a block begins.
    int32_t queues = 0;
    int32_t eventCount = 0;

    void runBlock(ReadPlain read, int block)
    {
        int32_t point = 0;
        for (ParamID id = 0; id < kParameters; ++id)
        {
            ids[queues] = id;
            // The increment belongs here, after both arrays have been written at the same index.
            pointCounts[queues++] = kPoints;
            for (int32 p = 0; p < kPoints; ++p, ++point)
                points[point] = Point{pointValue(block, p, id), p * 32};
        }
        for (int32 i = 0; i < kEvents; ++i)
        {
            Event& e = events[eventCount++];
            // Clears what the previous block left in the slot before the fields are set.
            e = Event{};
            e.sampleOffset = i / 2;
            e.type = Event::kNoteOnEvent;
            e.noteOn.pitch = static_cast<int16>((i + block) % 128);
            e.noteOn.velocity = 0.5f;
        }
        // Using the result keeps the compiler from discarding the read.
        benchmark::DoNotOptimize(read(ids, pointCounts, points, queues, events, eventCount));
        // Without these resets the next block would write past the ends of the arrays.
        queues = 0;
        eventCount = 0;
    }
};

void carriersOfOneBlock(benchmark::State& state)
{
    const std::string path = TRUNEL_VST3_BENCH_BUNDLE;
    bool initFailed = false;
    platform::SharedLibrary* library = loadVST3Library(path, initFailed);
    IPluginFactory* factory = library ? getPluginFactory(*library, path) : nullptr;
    auto readPlain = library ? reinterpret_cast<ReadPlain>(library->symbol("trunelTestReadPlain")) : nullptr;
    PClassInfo info{};
    void* made = nullptr;
    // The order matters: each test relies on those before it, and createInstance needs the class
    // id that getClassInfo has just filled in.
    if (!factory || !readPlain || factory->getClassInfo(0, &info) != kResultOk ||
        factory->createInstance(info.cid, IAudioProcessor::iid.bytes, &made) != kResultOk)
    {
        if (library)
            releaseVST3Library(path, initFailed);
        state.SkipWithError("the effect bundle does not load");
        return;
    }
    auto* processor = static_cast<IAudioProcessor*>(made);
    Carriers carriers;
    PlainArrays plain;
    // One untimed block first, so that first-use costs in the carriers and the effect stay out of
    // the measurements.
    carriers.runBlock(processor, 0);
    std::vector<double> carrierTimes, plainTimes, ratios;
    int block = 1;
    for (auto _ : state)
    {
        const double carrierTime = secondsOf(
            [&]
            {
                for (int b = 0; b < kBlocksPerStretch; ++b)
                    carriers.runBlock(processor, block + b);
            });
        const double plainTime = secondsOf(
            [&]
            {
                // The same block numbers as in the carrier stretch, hence the same values and
                // pitches.
                for (int b = 0; b < kBlocksPerStretch; ++b)
                    plain.runBlock(readPlain, block + b);
            });
        block += kBlocksPerStretch;
        carrierTimes.push_back(carrierTime);
        plainTimes.push_back(plainTime);
        // Paired within the iteration, so a slow spell that hits both stretches largely cancels
        // out. The median of these need not equal the quotient of the two medians.
        ratios.push_back(carrierTime / plainTime);
    }
    state.counters["ns_per_block"] = median(carrierTimes) * 1e9 / kBlocksPerStretch;
    state.counters["plain_ns_per_block"] = median(plainTimes) * 1e9 / kBlocksPerStretch;
    state.counters["ratio_to_plain"] = median(ratios);
    // Released before the library, which holds the code that this call runs.
    processor->release();
    releaseVST3Library(path, false);
}

} // namespace

// Target: ratio_to_plain at most 2.
BENCHMARK(carriersOfOneBlock)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();
