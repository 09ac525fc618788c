#pragma once
// A two-channel ring of whole audio blocks, up to 5 seconds: "Capture"
// stores the inputs block by block while passing them on, "Playback" plays
// the ring in a loop, "Bypass" only passes the inputs; every mode goes
// through a gain ramp to the "Playback Amplitude". While "Recording" is on,
// the ring block in use (channel 0) is written each block to the file named
// by "File" until the ring restarts (a wrap or a mode change) or "Recording"
// goes off; the finished file is handed to the media pool.
//
// Threads: the processing side only copies blocks into a streamed writer.
// The writer is opened on the idle side before the first block it gets and
// handed over through an atomic slot; a capture that ends is handed back
// through another, closed on the idle side and loaded into the pool (an
// instance event). "Recording" off only flags the end. The ring is zeroed
// when allocated (at init and DSP changes, with processing stopped).

#include "foundation/IdleListeners.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class StreamedAudioFileWrite;

class AudioBuffer : public Trunel, public NonGuiIdleListener
{
public:
    static constexpr int32_t ParameterMode = 0;
    static constexpr int32_t ParameterSize = 1;
    static constexpr int32_t ParameterBitDepth = 2;
    static constexpr int32_t ParameterFile = 3;
    static constexpr int32_t ParameterRecording = 4;
    static constexpr int32_t ParameterAmplitude = 5;

    enum Mode : int32_t
    {
        Bypass = 0,
        Capture = 1,
        Playback = 2,
        NoMode = 3
    };

    AudioBuffer();
    ~AudioBuffer() override;

    void initialize() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void process() override;
    // Idle side: closes ended captures, opens a requested one.
    void onIdle() override;

    int32_t getTotalBlocks() const { return totalBlocks; }
    int32_t getBlocksInUse() const { return blocksInUse.load(std::memory_order_acquire); }
    // The ring's block b of channel c (processing side, or with processing stopped).
    const float* ringBlock(int32_t channel, int32_t block) const;

private:
    static constexpr int kEndSlots = 8;

    void allocateBlocks();
    void freeBlocks();
    void readBlocksInUse();
    // Idle side.
    void openCapture();
    void finishCapture(StreamedAudioFileWrite* writer);
    // Processing side: hands the current capture to the idle side.
    void endCapture();

    float* ring[2] = {nullptr, nullptr};
    int32_t totalBlocks = 0;
    int32_t blockFrames = 0;
    std::atomic<int32_t> blocksInUse{0};
    std::atomic<int32_t> mode{NoMode};
    std::atomic<int32_t> bitDepth{16};
    std::atomic<double> amplitude{1.0};
    NonGuiIdleSubscription idle;

    // Processing side.
    double gain = 0.0;
    int32_t blockIndex = 0;
    int32_t previousMode = NoMode;
    StreamedAudioFileWrite* capture = nullptr;
    bool endPending = false;
    uint32_t seenStops = 0;

    // Handed between the sides.
    std::atomic<bool> recordRequest{false};
    std::atomic<uint32_t> stops{0};
    std::atomic<bool> capturing{false};
    std::atomic<StreamedAudioFileWrite*> opened{nullptr};
    std::atomic<StreamedAudioFileWrite*> ended[kEndSlots] = {};
};

} // namespace zentor
