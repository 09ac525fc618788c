#pragma once
// The spectral resynthesizer: a bank of wavetable oscillators, one per bin,
// driven by each frame's magnitudes and frequencies. Each frame renders one
// FFT-length grain of every oscillator; the grains are windowed,
// overlap-added and played through a ring of one FFT length, one hop
// behind the writing. The schedule starts on multiples of N and
// synthesises on hop boundaries. A block longer than the hop reads one hop
// before each frame it writes, so its output stays in time order.
//
// Threads: tick and process run on the processing thread; wave and window
// are mirrored into atomics on whichever thread changed them.

#include "engine_records/ClockListener.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"
#include "modules/spectral/SpectralSupport.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace zentor
{

class SpectralResynthesizer : public Trunel, public ClockListener
{
public:
    enum Parameters
    {
        ParameterWaveType = 0,
        ParameterWindowType = 1
    };
    // Bins at or below it are silent.
    static constexpr float kAudibleAmplitude = 4e-5f;

    SpectralResynthesizer();
    ~SpectralResynthesizer() override;

    void initialize() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;
    void start() override;
    void channelConnectionChange(int32_t direction, int32_t index, bool disconnected) override;
    // Processing thread.
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    void process() override;

    // For tests: the schedule has started and not been reset since.
    bool isStarted() const { return started; }

private:
    bool allocate();
    void reset();
    // Renders frame f into the accumulator and returns its first hop.
    const float* synthesiseFrame(uint32_t frame);
    void writeHop(const float* samples);
    void readInto(float* out, uint32_t count);

    ClockRegistration clock;
    std::atomic<int32_t> waveType{0};
    std::atomic<int32_t> windowType{DSPWindowHann};
    std::vector<uint16_t> phases;
    std::vector<int16_t> increments;
    AlignedArray<float> accumulator;
    AlignedArray<float> frequencies;
    AlignedArray<float> amplitudes;
    AlignedArray<float> ring;
    AlignedArray<float> grain;
    uint32_t allocatedSize = 0;
    int32_t readPosition = 0;
    int32_t writeCount = 0;
    int32_t framesSinceSync = 0;
    bool started = false;
    bool syncPending = false;
    bool hopPending = false;
    uint64_t lastStamp = 0;
};

} // namespace zentor
