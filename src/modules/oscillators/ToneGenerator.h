#pragma once
// The basic oscillator: one of six wave types read from the shared 512-point
// tables, or, for triangle, saw and square with "Band Limited" on, from the
// band-limited tables, blending the two rows whose harmonics reach half the
// sample rate. Frequency, amplitude, phase reset and phase offset arrive on
// audio inputs, sample by sample. A sine at a steady frequency may compute
// its interpolated table reads instead (equal to within 3e-7).
//
// Threads: parameterUpdate runs on the thread that set the parameter and
// writes the wave type, table index and band-limited words; process and
// computeValues run on the processing thread and read those words once per
// block (or per value). Phases and read states belong to the processing
// thread; initialize and stop run while the module is not processing.

#include "foundation/LookupTables.h"
#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class ToneGenerator : public Trunel
{
public:
    enum Parameters
    {
        ParameterWaveType = 0,
        ParameterBandLimited = 1
    };
    enum Inputs
    {
        InputFrequency = 0,
        InputAmplitude = 1,
        InputPhaseReset = 2,
        InputPhaseOffset = 3
    };

    ToneGenerator();
    ~ToneGenerator() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void stop() override;
    // Processing thread: one frame on the value inputs.
    void computeValues() override;
    // Makes the read states; a band-limited table is built (once per program)
    // when a band-limited wave first reads it.
    void initialize() override;

    // For tests: the 512-point table phase and a read state's phase.
    double getTablePhase() const { return tablePhase; }
    const WaveTableState* getReadState(int table) const;

private:
    // One frame on the band-limited path; valuePath selects the rules of
    // computeValues.
    float bandLimitedFrame(int table, bool triangle, float frequency, float amplitude, float reset,
                           float offset, bool valuePath);
    void resetPhases();
    // The 512-point table path over a block from phase `p`; returns the new
    // table phase.
    template <bool WithPhaseInputs>
    double renderTable(double p, const WaveTablePointWide* points, const float* frequency,
                       const float* amplitude, const float* reset, const float* offset, float* out,
                       uint32_t frames) const;
    // The same without phase inputs: runs of frames whose frequencies all
    // lie in [0, half the rate] fold their phases in one step and read the
    // table after (a sine run of one frequency computes the read instead,
    // where the processor has the instructions); the rest of the block from
    // any other run goes the general way.
    double renderSteadyTable(double p, const WaveTablePointWide* points, bool sine, const float* frequency,
                             const float* amplitude, float* out, uint32_t frames) const;

    std::atomic<int32_t> waveType{0};
    std::atomic<int32_t> tableIndex{0};
    std::atomic<bool> bandLimited{false};
    double tablePhase = 0.0;
    WaveTableState* readStates[BandLimitedWaveCount] = {};
};

} // namespace zentor
