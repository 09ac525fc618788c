#pragma once
// The band-limited impulse train: every impulse is a row of a table of 128
// sub-sample phases of a 16-tap band-limited impulse, so impulses fall
// between samples without aliasing. Events come alternately after
// (1 - width) x T and width x T (T the period from the frequency input, the
// width from input 2, 0.5 when unconnected). Output 0 gets a positive
// impulse at every event; output 1 gets impulses of alternating sign whose
// running sum is a pulse between -1 and 0. Both lag their events by about 8
// samples; the tails that run past a block are carried into the next.
//
// A frequency of 0 or less, no number, infinity, or one so high that the
// period is below one table phase (1/128 sample) silences the block and
// freezes the schedule. The table is built once per program. process runs
// on the processing thread and owns every state; the buffers are made by
// initialize, outside it.

#include "model/module/Trunel.h"

#include <cstdint>

namespace zentor
{

class BLITGenerator : public Trunel
{
public:
    static constexpr int kPhases = 128;
    static constexpr int kTaps = 16;
    enum Inputs
    {
        InputFrequency = 0,
        InputAmplitude = 1,
        InputWidth = 2
    };

    BLITGenerator();
    ~BLITGenerator() override;

    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void stop() override;
    void computeValues() override {}
    void initialize() override;

    // The shared table: kPhases rows of kTaps taps.
    static const double* impulseTable();
    // For tests.
    double getNextEvent() const { return nextEvent; }

private:
    void freeBuffers();
    void placeImpulses(float* work0, float* work1, double width, uint32_t frames, double period);

    double nextEvent = 0.0;
    int state = 0;
    float* work[2] = {};
    float* carry[2] = {};
};

} // namespace zentor
