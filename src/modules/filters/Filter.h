#pragma once
// The biquad filter: a second-order recursive filter of eight response types
// (the cookbook formulas, alpha in its bandwidth form, the band pass at a
// 0 dB peak, the shelves at slope 1), its frequency, bandwidth (octaves) and
// gain (dB) taken from audio inputs once per block.
//
// Coefficients that come out inf or NaN (a frequency at a multiple of half
// the sample rate, a huge bandwidth) are not applied: the last finite ones
// stay. A history that ends a block non-finite is cleared, so the next block
// starts from silence.
//
// Threads: parameterUpdate and setMode may run on any thread; they write the
// type and a request to clear the history, single atomic words that process
// and computeValues read at the start of each block or value. Coefficients
// and history belong to the processing thread.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class Filter : public Trunel
{
public:
    enum Parameters
    {
        ParameterType = 0
    };
    enum Type
    {
        LowPass = 0,
        HighPass = 1,
        BandPass = 2,
        Notch = 3,
        PeakingBand = 4,
        LowShelf = 5,
        HighShelf = 6,
        Allpass = 7
    };
    enum Inputs
    {
        InputSample = 0,
        InputFrequency = 1,
        InputBandwidth = 2,
        InputGain = 3
    };

    struct Coefficients
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    // The normalised coefficients of a type at a sample rate; false when any
    // is not finite.
    static bool coefficientsFor(int type, double gain, double frequency, double bandwidth, double sampleRate,
                                Coefficients& out);

    // The control inputs limited to where the coefficients stay finite and
    // the poles inside the unit circle: frequency [0.25, Fs/2 - 1] (NaN gives
    // 0.25), bandwidth [0.001, 10] octaves (0, below and NaN give 0.001),
    // gain [-96, 96] dB (NaN gives 0).
    static constexpr double kMaximumBandwidth = 10.0;
    static constexpr double kMaximumGainDb = 96.0;
    static double limitedFrequency(float frequencyIn, double sampleRate);
    static double limitedBandwidth(float bandwidthIn);
    static double limitedGain(float gainIn);

    Filter();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void start() override;
    void stop() override;
    void setMode(int32_t mode, bool notify) override;
    void computeValues() override;
    void initialize() override;

    // Stores the coefficients for the current type (when finite); a type other
    // than the last computed one clears the history. Processing thread.
    void computeCoefficients(double gainDb, double frequencyHz, double bandwidthOctaves);

    const Coefficients& getCoefficients() const { return coefficients; }

private:
    void clearHistory();
    // The frame's inputs to coefficients, as process and computeValues read them.
    void prepare(float frequencyIn, float bandwidthIn, float gainIn);
    double step(double x);
    void endBlock();

    std::atomic<int32_t> type{LowPass};
    std::atomic<bool> historyClearRequested{false};
    int32_t previousType = 0;
    Coefficients coefficients;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double frequency = 0.0;
    double gain = 0.0;
    double bandwidth = 0.0;
    // What the coefficients were last computed from.
    bool computedValid = false;
    int32_t computedType = 0;
    double computedGain = 0.0;
    double computedFrequency = 0.0;
    double computedBandwidth = 0.0;
    double computedRate = 0.0;
};

} // namespace zentor
