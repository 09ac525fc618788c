#pragma once
// Frame reshapers: the pitch scaler moves frequency and magnitude bins
// together so that every partial's frequency is scaled; the magnitude
// scaler is a gain; the shifters rotate a frame's bins and offset their
// values; the stretchers sample a frame's curve at fewer points and
// interpolate between them; the inversion mirrors each frame's frequencies
// below its largest one.
//
// Every value a link may bring is held inside the frame: a pitch scale
// however small reads no bin beyond the frame, shifts of any size rotate
// modulo the bin count, and "Stretch" is limited to 0 to 1.
//
// Threads: the scales are mirrored into atomics, and parameterUpdate works
// out the other settings into atomics, on whichever thread set them;
// process reads them once per frame.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class FrequencyScaler : public Trunel
{
public:
    FrequencyScaler();
    // Processing thread.
    void process() override;

private:
    std::atomic<double> scale{1.0};
};

class MagnitudeScaler : public Trunel
{
public:
    MagnitudeScaler();
    void process() override;

private:
    std::atomic<double> scale{1.0};
};

class SpectralShifter : public Trunel
{
public:
    enum Parameters
    {
        ParameterHorizontalShift = 0,
        ParameterVerticalShift = 1
    };

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void process() override;

protected:
    SpectralShifter(int32_t kind, const char* typeName);

private:
    void updateShift();
    void updateOffset();

    const int32_t kind;
    std::atomic<float> binShift{0.0f};
    std::atomic<float> valueOffset{0.0f};
};

class FrequencyShifter : public SpectralShifter
{
public:
    FrequencyShifter();
};

class MagnitudeShifter : public SpectralShifter
{
public:
    MagnitudeShifter();
};

class SpectralStretcher : public Trunel
{
public:
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void process() override;

protected:
    SpectralStretcher(int32_t kind, const char* typeName);

private:
    void updatePoints();

    const int32_t kind;
    // The points C, 1 to the bin count.
    std::atomic<int32_t> points{1};
};

class FrequencyStretcher : public SpectralStretcher
{
public:
    FrequencyStretcher();
};

class MagnitudeStretcher : public SpectralStretcher
{
public:
    MagnitudeStretcher();
};

class FrequencyInversion : public Trunel
{
public:
    FrequencyInversion();
    void process() override;
};

} // namespace zentor
