#pragma once
// "FFT": cuts one audio stream into overlapping frames in step with the
// instance's sample position, windows and transforms each frame and writes,
// per bin, its magnitude (2|X|/N) and its instantaneous frequency from the
// phase advance between frames. A frame completes after every hop of
// N / overlap samples once the framing has started at a block whose first
// sample position is a multiple of N; output frames not written in a block
// keep the last frame.
//
// Threads: tick (pre-block list) and process run on the processing thread
// and alone touch the analysis state; parameterUpdate stores the window and
// a reset request as atomics on whichever thread set them. start,
// channelConnectionChange and the settings changes run while the module is
// not processing (under the graph lock).

#include "engine/ClockListener.h"
#include "model/Trunel.h"
#include "modules/spectral/SpectralSupport.h"
#include "modules/triggers/ClockRegistration.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class FFT : public Trunel, public ClockListener
{
public:
    enum Parameters
    {
        ParameterWindowType = 0,
        ParameterReset = 1
    };
    enum Outputs
    {
        OutputFrequency = 0,
        OutputMagnitude = 1
    };

    FFT();
    ~FFT() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;
    void start() override;
    void channelConnectionChange(int32_t direction, int32_t index, bool disconnected) override;
    // Processing thread.
    void process() override;
    // Processing thread, before each block: reset requests and alignment.
    void tick(uint64_t samplePosition, bool beforeBlock) override;

    // For tests: the framing has started and not been cleared since.
    bool isRunning() const { return running; }

private:
    bool allocateBuffers();
    void freeBuffers();
    void clearAnalysis();
    // One completed frame into output frame `frame`.
    void analyseFrame(int32_t frame, bool vector);

    ClockRegistration clock;
    std::atomic<int32_t> windowIndex{DSPWindowHann};
    std::atomic<bool> resetPending{false};
    FFTReal* transform = nullptr;
    float* scratch = nullptr;
    AlignedArray<float> input;
    AlignedArray<float> windowed;
    AlignedArray<float> spectrum;
    AlignedArray<double> previousPhase;
    AlignedArray<float> previousPhaseFloat;
    int32_t fillCount = 0;
    int32_t frameCounter = 0;
    bool aligned = false;
    bool running = false;
    uint64_t lastCycleStamp = 0;
};

} // namespace zentor
