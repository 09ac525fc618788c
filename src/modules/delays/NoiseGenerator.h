#pragma once
// The noise generator: white (uniform in [-1, 1]), pink (Voss-McCartney
// with a running sum over 16 rows, times 1.6) or high-passed triangular
// noise (a third difference of uniform noise, in [-1, 1]). Trigger mode 0
// runs free; trigger mode 1 draws a new value only on a trigger (1.0 or NaN)
// and holds it in between.
//
// The white and triangular draws use the program's shared generator. The
// pink rows belong to the module; the 32-bit generator state that steps them
// is one for the whole program, each step one atomic compare-exchange, so
// modules on different threads take turns on one sequence and lose no step.
//
// Threads: an update on any thread mirrors the noise type into one atomic
// word; process and computeValues run on the processing thread,
// which owns every other state.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace zentor
{

class PinkNoise
{
public:
    static constexpr int kRows = 16;
    static constexpr uint32_t kInitialState = 22222;

    float next();

    // The shared generator: g = g * 196314165 + 907633515 modulo 2^32.
    static uint32_t stepState(uint32_t state) { return state * 196314165u + 907633515u; }
    // Steps the shared state once and returns the new value. Any thread.
    static uint32_t stepShared();
    static uint32_t sharedState();
    // Tests: puts the shared state where a test wants it.
    static void setSharedState(uint32_t state);
    // 1 / (17 * 2^23) in single precision.
    static float scale() { return 1.0f / (float(kRows + 1) * 8388608.0f); }

private:
    int32_t rows[kRows] = {};
    int32_t runningSum = 0;
    int32_t index = 0;
};

class NoiseGenerator : public Trunel
{
public:
    enum Parameters
    {
        ParameterNoiseType = 0
    };
    enum NoiseType
    {
        White = 0,
        Pink = 1,
        HighPassedTriangular = 2
    };

    NoiseGenerator() : NoiseGenerator(0) {}
    explicit NoiseGenerator(int triggerMode);

    void nameChannels() override;
    // Processing thread.
    void process() override;
    void computeValues() override;
    void initialize() override;

private:
    float nextValue(int32_t type);

    const int triggerMode;
    std::atomic<int32_t> noiseType{White};
    std::unique_ptr<PinkNoise> pink;
    float u = 0.0f;
    float uPrevious = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
    float held = 0.0f;
};

} // namespace zentor
