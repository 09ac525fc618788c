#pragma once
// The pulse generator: a pulse train made of exactly N cosine harmonics of
// equal amplitude, N from the "Number of harmonics" input, computed in closed
// form, a / (2N) (sin((2N + 1) x) / sin x - 1), from the 512-point sine
// table. One table period is half a period of the frequency. Nothing keeps
// the harmonics below half the sample rate; that is left to the patch.
//
// No parameters and no editor window. process and computeValues run on the
// processing thread, which owns the phase.

#include "model/module/Trunel.h"

namespace zentor
{

class PulseGenerator : public Trunel
{
public:
    enum Inputs
    {
        InputFrequency = 0,
        InputAmplitude = 1,
        InputHarmonics = 2
    };

    PulseGenerator();

    void nameChannels() override;
    // Processing thread.
    void process() override;
    void stop() override;
    void computeValues() override;

    // For tests: the phase in points of the sine table.
    double getPhase() const { return phase; }

private:
    double phase = 0.0;
};

} // namespace zentor
