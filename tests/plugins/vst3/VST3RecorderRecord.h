#pragma once
// What the recorder bundle saw in its last block and what it is told to
// send back, shared by the bundle and the tests that read it through
// trunelTestRecorder.

#include "plugins/vst3/Vst3Abi.h"

#include <atomic>
#include <cstdint>

namespace zentor::test
{

struct RecordedChange
{
    vst3::uint32 id;
    vst3::int32 points;
    vst3::int32 offsets[8];
    double values[8];
};

struct RecorderShared
{
    static constexpr int kEvents = 300;
    static constexpr int kChanges = 16;
    static constexpr int kIds = 512;

    // The last block.
    std::atomic<int64_t> blocks{0};
    vst3::int32 numSamples = 0;
    vst3::int32 processMode = 0;
    vst3::int32 numInputs = 0;
    vst3::int32 numOutputs = 0;
    vst3::ProcessContext context{};
    vst3::int32 eventCount = 0;
    vst3::Event events[kEvents]{};
    vst3::int32 changeCount = 0;
    RecordedChange changes[kChanges]{};
    float firstInputs[4]{};

    // What the processor and the controller last had of each id below kIds
    // (as double bits; all ones: never).
    std::atomic<uint64_t> processorValues[kIds];
    std::atomic<uint64_t> controllerValues[kIds];

    // Sent back with every block.
    vst3::int32 outEventCount = 0;
    vst3::Event outEvents[8]{};
    vst3::int32 outChangeCount = 0;
    RecordedChange outChanges[4]{};
};

} // namespace zentor::test
