#pragma once
// Spectral modules that reorder, hold or reduce a spectrum: the inverter
// (loud bins trade magnitudes in reverse ranking), the sustain (a gated
// hold of each bin's loudest magnitude, decaying), the loudest partial as
// two audio-rate signals, and the loudest partial as a monophonic MIDI
// note.
//
// Threads: the parameters are mirrored into atomics (the inverter's count
// worked out by parameterUpdate) on whichever thread changed them; process
// reads them once per block. Work lists and memories are made in
// initialize and postDSPInfoChanged.

#include "model/module/Trunel.h"
#include "modules/spectral/SpectralSupport.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace zentor
{

class SpectralInverter : public Trunel
{
public:
    enum Parameters
    {
        ParameterRatio = 0,
        ParameterMinimum = 1
    };

    SpectralInverter();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;

private:
    struct Entry
    {
        float magnitude;
        uint32_t bin;
    };

    void reserveLists();

    std::atomic<int32_t> invertCount{0};
    std::atomic<double> minimumRatio{0.001};
    // Processing thread.
    double peak = 0.0;
    std::vector<Entry> ascending;
    std::vector<Entry> descending;
    std::vector<Entry> quiet;
};

class SpectralSustain : public Trunel
{
public:
    enum Parameters
    {
        ParameterMagnitudeMultiplier = 0,
        ParameterFrequencyMultiplier = 1
    };

    SpectralSustain();

    void nameChannels() override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;

private:
    std::atomic<double> magnitudeMultiplier{0.965};
    std::atomic<double> frequencyMultiplier{1.0};
    // Frames per block x bins: the frequency of each bin's last rise.
    AlignedArray<float> memory;
    uint32_t memoryFrames = 0;
    uint32_t memoryBins = 0;
};

class SpectralToFreqAmp : public Trunel
{
public:
    SpectralToFreqAmp();

    void nameChannels() override;
    // Processing thread.
    void process() override;
};

class SpectralToMIDI : public Trunel
{
public:
    enum Parameters
    {
        ParameterThreshold = 0,
        ParameterMicrotonal = 1
    };

    SpectralToMIDI();

    // Processing thread.
    void process() override;

    // The nearest equal-tempered note of a frequency (note 69 at 440 Hz,
    // halves rounded up); -1 outside notes 0 to 127 and for no frequency.
    static int32_t noteOf(float frequency);
    // The frequency's deviation from the note in cents.
    static float detuneOf(float frequency, int32_t note);

    // For tests: the note of the last note-on, -1 when none sounds.
    int32_t soundingNote() const { return sounding; }

private:
    std::atomic<double> threshold{0.5};
    std::atomic<bool> microtonal{false};
    // Processing thread.
    int32_t sounding = -1;
    float soundingDetune = 0.0f;
};

} // namespace zentor
