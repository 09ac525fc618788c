#pragma once
// Two frame processors of spectral stream pairs: the snapper moves every
// bin's frequency to the nearest equal-tempered note of the MIDI range
// (magnitudes pass untouched); the crossfader blends two stream pairs,
// magnitudes with an equal-power law and frequencies linearly.
//
// Threads: process on the processing thread; the fader is mirrored into an
// atomic, written on whichever thread set it and read by process once per
// block.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class SpectralSnapizer : public Trunel
{
public:
    SpectralSnapizer();
    // Processing thread.
    void process() override;
};

class SpectralCrossFader : public Trunel
{
public:
    enum Parameters
    {
        ParameterFader = 0
    };

    SpectralCrossFader();
    // Processing thread.
    void process() override;

private:
    std::atomic<double> fader{0.5};
};

} // namespace zentor
