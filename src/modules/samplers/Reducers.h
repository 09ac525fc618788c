#pragma once
// The resolution reducers: Didarevirizud holds each taken stereo sample for
// a number of frames and rounds it to a coarse grid (a bit crusher); Dither
// reduces one channel to a final bit depth by truncation, or with triangular
// dither and second-order error-feedback noise shaping, clipped to [-1, 1].
//
// Threads: parameterUpdate stores what process reads in atomics; process
// runs on the processing thread.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class Didarevirizud : public Trunel
{
public:
    static constexpr int32_t ParameterSampleRate = 0;
    static constexpr int32_t ParameterBitDepth = 1;

    Didarevirizud();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;

    int32_t getHoldLength() const { return holdLength.load(std::memory_order_relaxed); }
    int32_t getLevels() const { return levels.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> holdLength{1};
    std::atomic<int32_t> levels{1024};
    int32_t holdCounter = 0;
    float heldLeft = 0.0f;
    float heldRight = 0.0f;
};

class Dither : public Trunel
{
public:
    static constexpr int32_t ParameterFinalBitDepth = 0;
    static constexpr int32_t ParameterNoiseShaping = 1;
    static constexpr int32_t ParameterTruncateOnly = 2;

    Dither();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;

    // The bit count of a choice index: 1 for 0, else twice the index.
    static int32_t bitsOf(int32_t choice) { return choice == 0 ? 1 : 2 * choice; }

private:
    std::atomic<int32_t> choice{12};
    std::atomic<double> shaping{0.5};
    std::atomic<bool> truncateOnly{false};
    float steps[13];
    float random;
    float previousRandom = 0.0f;
    float error1 = 0.0f;
    float error2 = 0.0f;
};

} // namespace zentor
