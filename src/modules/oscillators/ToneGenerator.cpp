#include "modules/oscillators/ToneGenerator.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Random.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "modules/common/NyquistRange.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{

constexpr double toneTableLength = interpolationTableLength;

// Audio path: a phase below 0 folds back to |P mod 512|, one of 512 or more
// wraps to P mod 512. A phase that is no number any more restarts at 0.
double foldPhaseFar(double p)
{
    // Within one table length of the range the remainder is one exact step.
    if (p >= toneTableLength && p < 2.0 * toneTableLength)
        return p - toneTableLength;
    if (p < 0.0 && p > -toneTableLength)
        return -p;
    p = p < 0.0 ? std::fabs(std::fmod(p, toneTableLength)) : std::fmod(p, toneTableLength);
    return std::isfinite(p) ? p : 0.0;
}

inline double foldTonePhase(double p)
{
    return p >= 0.0 && p < toneTableLength ? p : foldPhaseFar(p);
}

// Value path: any phase wraps into [0, 512), as adding or subtracting 512
// until it is in range does.
double wrapTonePhase(double p)
{
    if (p >= 0.0 && p < toneTableLength)
        return p;
    if (p >= toneTableLength && p < 2.0 * toneTableLength)
        return p - toneTableLength;
    if (p < 0.0 && p >= -toneTableLength)
        p += toneTableLength;
    else
        p -= toneTableLength * std::floor(p / toneTableLength);
    return std::isfinite(p) && p >= 0.0 && p < toneTableLength ? p : 0.0;
}

// The fraction of a phase in cycles: the integer part dropped (toward zero);
// anything outside [0, 1) becomes 0.
double fractionOfCycle(double x)
{
    x -= std::trunc(x);
    return x >= 0.0 && x < 1.0 ? x : 0.0;
}

float readTable(const WaveTablePoint* table, double q)
{
    const int j = static_cast<int>(q);
    return static_cast<float>(table[j].value + (q - j) * table[j].delta);
}

// The same read from the widened table: the same value to the bit.
float readTable(const WaveTablePointWide* table, double q)
{
    const int j = static_cast<int>(q);
    return static_cast<float>(table[j].value + (q - j) * table[j].delta);
}

// The band-limited table a wave reads, -1 for the waves that have none.
int bandLimitedTableOf(int wave)
{
    switch (wave)
    {
    case WaveTriangle:
        return BandLimitedTriangle;
    case WaveFallingSaw:
        return BandLimitedSaw;
    case WaveSquare:
        return BandLimitedSquare;
    default:
        return -1;
    }
}

double readRow(const double* row, int k, int next, double u)
{
    return row[k] + u * (row[next] - row[k]);
}

// The sine table's interpolated read computed without the table, for a run
// of one step. The phase is fixed point, 9 bits of point and 23 of fraction,
// so 2^32 is one period; frame i reads the phase after i + 1 steps. Between
// points a and a + h (h = 2 pi / 512, t the fraction) the interpolation of
// sin is sin(a + t h) (1 - h^2 / 2 t (1 - t)) to within 3e-8; the sine is a
// polynomial on the phase folded into [-pi/2, pi/2] (error below 2e-8); the
// reads agree with the table's to within 3e-7.
constexpr float kAnglePerPhase = float(2.0 * 3.14159265358979323846 / 4294967296.0);
constexpr int32_t kFractionMask = 0x7FFFFF;
// The bend 1 - h^2 / 2 t (1 - t) on n = t 2^23: 1 + n (kBendSquare n - kBendLinear).
constexpr double kBend =
    (2.0 * 3.14159265358979323846 / 512.0) * (2.0 * 3.14159265358979323846 / 512.0) / 2.0;
constexpr float kBendLinear = float(kBend / 8388608.0);
constexpr float kBendSquare = float(kBend / (8388608.0 * 8388608.0));
constexpr float kSine9 = 2.612320486e-06f;
constexpr float kSine7 = -1.981333480e-04f;
constexpr float kSine5 = 8.333129808e-03f;
constexpr float kSine3 = -1.666666269e-01f;

// The phase a quarter period back, for foldQuarter.
constexpr uint32_t kQuarter = 0x40000000u;

// A phase taken a quarter period back, as s in [-pi, pi), to one in
// [-pi/2, pi/2] with the sine of the phase: sin(p) = cos(s) = sin(pi/2 - |s|).
// |-2^31| is 2^31 modulo 2^32, so the result is -2^30 there, as it should be.
inline int32_t foldQuarter(int32_t s)
{
    const uint32_t magnitude = s < 0 ? 0u - uint32_t(s) : uint32_t(s);
    return int32_t(kQuarter - magnitude);
}

// One frame of sineEight, the same operations in the same order.
__attribute__((target("avx2,fma"))) inline float sineReadAt(uint32_t phase, float amplitude)
{
    const float n = float(int32_t(phase) & kFractionMask);
    const float bend = std::fma(std::fma(kBendSquare, n, -kBendLinear), n, 1.0f);
    const float x = float(foldQuarter(int32_t(phase - kQuarter))) * kAnglePerPhase;
    const float x2 = x * x;
    const float scale = x * amplitude * bend;
    const float poly = std::fma(std::fma(std::fma(kSine9, x2, kSine7), x2, kSine5), x2, kSine3);
    return std::fma(scale * x2, poly, scale);
}

// Eight frames of phases u (a quarter period back) times their amplitudes.
// The phase's sine times the bend and the amplitude is worked out beside the
// polynomial, so that the longest chain is the polynomial's.
__attribute__((target("avx2,fma"))) inline __m256 sineEight(__m256i u, __m256 amplitude)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 n = _mm256_cvtepi32_ps(_mm256_and_si256(u, _mm256_set1_epi32(kFractionMask)));
    const __m256 bend =
        _mm256_fmadd_ps(_mm256_fmsub_ps(_mm256_set1_ps(kBendSquare), n, _mm256_set1_ps(kBendLinear)), n, one);
    const __m256i folded = _mm256_sub_epi32(_mm256_set1_epi32(int32_t(kQuarter)), _mm256_abs_epi32(u));
    const __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(folded), _mm256_set1_ps(kAnglePerPhase));
    const __m256 x2 = _mm256_mul_ps(x, x);
    const __m256 scale = _mm256_mul_ps(_mm256_mul_ps(x, amplitude), bend);
    __m256 poly = _mm256_fmadd_ps(_mm256_set1_ps(kSine9), x2, _mm256_set1_ps(kSine7));
    poly = _mm256_fmadd_ps(poly, x2, _mm256_set1_ps(kSine5));
    poly = _mm256_fmadd_ps(poly, x2, _mm256_set1_ps(kSine3));
    // scale (1 + x2 poly)
    return _mm256_fmadd_ps(_mm256_mul_ps(scale, x2), poly, scale);
}

// The frames of a run from `from` on, one at a time, as sineRun computes
// them; whether every frequency of them is `first`. Apart, so that the run's
// loop keeps its constants in registers.
__attribute__((target("avx2,fma"), noinline)) bool sineTail(uint32_t phase, uint32_t step,
                                                            const float* frequency, float first,
                                                            const float* amplitude, float* out, uint32_t from,
                                                            uint32_t count)
{
    int all = 1;
    for (uint32_t i = from; i < count; ++i)
    {
        all &= int(frequency[i] == first);
        out[i] = sineReadAt(phase + (i + 1) * step, amplitude[i]);
    }
    return all != 0;
}

// Eight frames at a time: out[i] = read(phase + (i + 1) step) * amplitude[i].
// Returns whether every frequency of the run is `first`; it stops at the
// first eight frames that hold another one (the caller renders the run
// again).
__attribute__((target("avx2,fma"), always_inline)) inline bool sineRun(uint32_t phase, uint32_t step,
                                                                       const float* frequency, float first,
                                                                       const float* amplitude, float* out,
                                                                       uint32_t count)
{
    const __m256i lanes = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
    // The phases a quarter period back (the same fractions of a point).
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(int32_t(phase - kQuarter)),
                                 _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(step))));
    const __m256i stride = _mm256_set1_epi32(int32_t(step * 8u));
    const __m256 same = _mm256_set1_ps(first);
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        // The first frames of another frequency end the run.
        if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(frequency + i), same, _CMP_EQ_OQ)) != 0xFF)
            return false;
        _mm256_storeu_ps(out + i, sineEight(u, _mm256_loadu_ps(amplitude + i)));
        u = _mm256_add_epi32(u, stride);
    }
    return i == count || sineTail(phase, step, frequency, first, amplitude, out, i, count);
}

__attribute__((target("avx2,fma"))) bool sineRunEightWide(uint32_t phase, uint32_t step,
                                                          const float* frequency, float first,
                                                          const float* amplitude, float* out, uint32_t count)
{
    return sineRun(phase, step, frequency, first, amplitude, out, count);
}

// Frames of a run of one frequency in [0, half the rate] from a phase in the
// table; the phase of a run of 512-point steps from its first phase, in fixed
// point (one point is 2^23).
constexpr uint32_t kSteadyRun = 64;
constexpr double kSinePhaseOne = 8388608.0;

// The phase after a run, from `last`, the run's first phase plus its steps
// (at least 0).
inline double phaseAfterRun(double last)
{
    return last - toneTableLength * double(int32_t(last * (1.0 / toneTableLength)));
}

// The whole block of a sine at one frequency, from a phase in the table: the
// runs of renderSteadyTable one after the other, each from the phase the run
// before left. Returns whether every frequency is `first`; p then holds the
// phase after the block (when one is not, the caller renders the block again).
__attribute__((target("avx2,fma"))) bool sineBlockEightWide(double& p, double increment,
                                                            const float* frequency, float first,
                                                            const float* amplitude, float* out,
                                                            uint32_t frames)
{
    // Below 2^32: one signed conversion.
    const uint32_t step = uint32_t(int64_t(increment * kSinePhaseOne + 0.5));
    double phase = p;
    for (uint32_t start = 0; start < frames; start += kSteadyRun)
    {
        const uint32_t count = std::min(kSteadyRun, frames - start);
        if (!sineRun(uint32_t(int64_t(phase * kSinePhaseOne + 0.5)), step, frequency + start, first,
                     amplitude + start, out + start, count))
            return false;
        phase = phaseAfterRun(phase + double(count) * increment);
    }
    p = phase;
    return true;
}

// Bit 0: every frequency of the run lies in [0, nyquist]; bit 1: every one
// equals the first.
__attribute__((target("avx2"))) int scanRunEightWide(const float* f, uint32_t count, float nyquist)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 top = _mm256_set1_ps(nyquist);
    const __m256 first = _mm256_set1_ps(f[0]);
    __m256 within = _mm256_cmp_ps(zero, zero, _CMP_EQ_OQ);
    __m256 steady = within;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256 v = _mm256_loadu_ps(f + i);
        within = _mm256_and_ps(
            within, _mm256_and_ps(_mm256_cmp_ps(v, zero, _CMP_GE_OQ), _mm256_cmp_ps(v, top, _CMP_LE_OQ)));
        steady = _mm256_and_ps(steady, _mm256_cmp_ps(v, first, _CMP_EQ_OQ));
    }
    int inRange = _mm256_movemask_ps(within) == 0xFF;
    int same = _mm256_movemask_ps(steady) == 0xFF;
    for (; i < count; ++i)
    {
        inRange &= int(f[i] >= 0.0f) & int(f[i] <= nyquist);
        same &= int(f[i] == f[0]);
    }
    return inRange | same << 1;
}

bool detectEightWide()
{
    __builtin_cpu_init(); // may run before the library's own detection
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// AVX2 and FMA.
const bool eightWide = detectEightWide();

} // namespace

ToneGenerator::ToneGenerator()
{
    buildStartupTables();
    setTypeName("Oscillator");
    setName("Oscillator");
    addAudioInputs(4);
    addAudioOutputs(1);
    addChoice(ParameterWaveType, "Wave Type", {"Sine", "Triangular", "Saw", "Square", "Noise", "Ramp"});
    addToggle(ParameterBandLimited, "Band Limited").defaultValue(true);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

ToneGenerator::~ToneGenerator()
{
    for (WaveTableState*& state : readStates)
    {
        freeWaveTableState(state);
        state = nullptr;
    }
}

const WaveTableState* ToneGenerator::getReadState(int table) const
{
    return table >= 0 && table < BandLimitedWaveCount ? readStates[table] : nullptr;
}

void ToneGenerator::initialize()
{
    // Without their tables: parameterUpdate attaches the one a band-limited
    // wave reads.
    for (int table = 0; table < BandLimitedWaveCount; ++table)
        if (!readStates[table])
            readStates[table] = createUnbuiltWaveTableState(table);
}

void ToneGenerator::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    Parameter* bandLimitedParameter = getParameter(ParameterBandLimited);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterWaveType || id == ParameterBandLimited)
    {
        // The table is there before process can see the wave that reads it.
        int wave = 0;
        bool on = false;
        if (Parameter* waveParameter = getParameter(ParameterWaveType))
            waveParameter->getValue(wave);
        if (bandLimitedParameter)
            bandLimitedParameter->getValue(on);
        const int table = bandLimitedTableOf(wave);
        if (on && table >= 0)
            attachBandLimitedWaveTable(readStates[table], table);
    }
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterWaveType)
    {
        setParameterState(bandLimitedParameter, true);
        int wave = 0;
        if (Parameter* waveParameter = getParameter(ParameterWaveType))
            waveParameter->getValue(wave);
        int table = BandLimitedSquare;
        if (wave == WaveTriangle)
            table = BandLimitedTriangle;
        else if (wave == WaveFallingSaw)
            table = BandLimitedSaw;
        else if (wave != WaveSquare)
            setParameterState(bandLimitedParameter, false);
        tableIndex.store(table, std::memory_order_release);
        waveType.store(wave, std::memory_order_release);
    }
    if ((id == BuiltinParameter::ChannelsCreated || id == ParameterBandLimited) && bandLimitedParameter)
    {
        bool on = false;
        bandLimitedParameter->getValue(on);
        bandLimited.store(on, std::memory_order_release);
    }
}

void ToneGenerator::nameChannels()
{
    const DSPInfo* dsp = getDSPInfo();
    setChannelName(ChannelDirectionInput, InputFrequency,
                   withNyquistRange("Frequency Input (Hz)", dsp ? dsp->nyquist : 0.0));
    nameInput(InputAmplitude, "Amplitude Input [0, 1]");
    nameInput(InputPhaseReset, "Phase Reset");
    nameInput(InputPhaseOffset, "Phase Offset [0, 1[");
}

float ToneGenerator::bandLimitedFrame(int table, bool triangle, float frequency, float amplitude, float reset,
                                      float offset, bool valuePath)
{
    WaveTableState* state = readStates[table];
    const DSPInfo& dsp = *getDSPInfo();
    const float f = valuePath ? frequency : std::fabs(frequency);
    const bool tooHigh = valuePath ? f > dsp.nyquistFloat : f >= dsp.nyquistFloat;
    if (!state || !state->table || tooHigh || f == 0.0f || std::isnan(f) || amplitude == 0.0f ||
        std::isnan(amplitude))
        return 0.0f;

    const double increment = f * dsp.samplePeriod;
    if (isTriggerOneOrNaN(reset))
        state->phase = triangle ? 0.75 : 0.0;
    const double m = fractionOfCycle(offset + state->phase + state->phaseOffset);
    state->phase = fractionOfCycle(state->phase + increment);

    const double harmonics = 0.5 / increment;
    if (!(harmonics >= 1.0))
        return 0.0f;
    const int rows = bandLimitedRowCount;
    const int length = bandLimitedRowLength;
    const double x = length * m;
    const int k = static_cast<int>(x);
    const int next = k + 1 == length ? 0 : k + 1;
    const double u = x - k;
    const double* rowsStart = state->table;
    auto read = [&](int row) { return readRow(rowsStart + static_cast<size_t>(row) * length, k, next, u); };

    const double c = harmonics - 1.0;
    double value;
    if (c >= 1.0 && rows != 1)
    {
        const int w = c < rows ? static_cast<int>(c) : rows;
        if (w < rows - 1)
        {
            const double weight = c - w;
            value = (read(w + 1) * weight + read(w) * (1.0 - weight)) * state->interpolatedScale;
        }
        else
            value = read(rows - 1) * state->topRowScale;
    }
    else
    {
        const int w = c < rows - 1 ? static_cast<int>(c) : rows - 1;
        value = read(w) * state->topRowScale;
    }
    return static_cast<float>(static_cast<double>(amplitude) * value);
}

void ToneGenerator::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const float* frequency = getSampleIn(InputFrequency);
    const float* amplitude = getSampleIn(InputAmplitude);
    const float* reset = getSampleIn(InputPhaseReset);
    const float* offset = getSampleIn(InputPhaseOffset);
    float* out = getSampleOut(0);

    const int wave = waveType.load(std::memory_order_acquire);
    const int table = tableIndex.load(std::memory_order_acquire);
    const bool limited = bandLimited.load(std::memory_order_acquire);

    if (wave == WaveNoise)
    {
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = randomFloatSigned() * amplitude[i];
        return;
    }
    if (limited && (wave == WaveTriangle || wave == WaveFallingSaw || wave == WaveSquare))
    {
        const bool triangle = wave == WaveTriangle;
        for (uint32_t i = 0; i < frames; ++i)
            out[i] =
                bandLimitedFrame(table, triangle, frequency[i], amplitude[i], reset[i], offset[i], false);
        return;
    }

    const int shape = wave >= 0 && wave < WaveShapeCount ? wave : 0;
    // Inputs without a cable read the silent block: no reset, no offset.
    const bool resets = reset != dsp.silentBlock;
    const bool offsets = offset != dsp.silentBlock;
    // Most likely a sine at one frequency in [0, half the rate] over the
    // whole block, from a phase in the table: computed in one call.
    if (shape == WaveSine && !resets && !offsets && eightWide && frames > 0)
    {
        const float first = frequency[0];
        if (tablePhase >= 0.0 && tablePhase < toneTableLength && first >= 0.0f && first <= dsp.nyquistFloat &&
            sineBlockEightWide(tablePhase, double(first) * dsp.phaseStep512Double, frequency, first,
                               amplitude, out, frames))
            return;
    }
    const WaveTablePointWide* points = wideInterpolationWaveTable(shape);
    if (resets || offsets)
        tablePhase = renderTable<true>(tablePhase, points, frequency, amplitude, reset, offset, out, frames);
    else
        tablePhase =
            renderSteadyTable(tablePhase, points, shape == WaveSine, frequency, amplitude, out, frames);
}

double ToneGenerator::renderSteadyTable(double p, const WaveTablePointWide* points, bool sine,
                                        const float* frequency, const float* amplitude, float* out,
                                        uint32_t frames) const
{
    // A run of frames whose frequencies all lie in [0, half the rate] from a
    // phase in the table never folds below 0, so the phase of frame i is the
    // run's first phase plus the sum of the steps up to i, taken mod 512 at
    // the read: the point is the sum's integer part mod 512 (the table
    // length is a power of two) and the fraction is that of the folded
    // phase. A run of one frequency takes its sums as multiples of its step;
    // any other sums its steps in chunks whose chains overlap, each chunk
    // starting from the total before it. From the first run with a frequency
    // outside the range (or a phase outside the table) on, the frames take
    // the general path.
    constexpr uint32_t kRun = kSteadyRun;
    constexpr uint32_t kChunk = 8;
    constexpr int32_t kPointMask = interpolationTableLength - 1;
    static_assert((interpolationTableLength & kPointMask) == 0, "a power of two");
    const DSPInfo& dsp = *getDSPInfo();
    const double step = dsp.phaseStep512Double;
    const float nyquist = dsp.nyquistFloat;
    constexpr double kFixedOne = 4294967296.0;
    // The phase sum of a run stays below 512 + 64 steps of half a table: an
    // int holds its integer part.
    auto read = [points](double sum, float gain)
    {
        const int32_t whole = int32_t(sum);
        const WaveTablePointWide& point = points[whole & kPointMask];
        return float(point.value + (sum - double(whole)) * point.delta) * gain;
    };
    for (uint32_t start = 0; start < frames; start += kRun)
    {
        const uint32_t count = std::min(kRun, frames - start);
        const float* f = frequency + start;
        const float first = f[0];
        const float* a = amplitude + start;
        float* o = out + start;
        int within = p >= 0.0 && p < toneTableLength;
        if (sine && eightWide && within && first >= 0.0f && first <= nyquist && f[count - 1] == first)
        {
            // Most likely one frequency: computed and checked in one pass.
            const double increment = double(first) * step;
            // Both below 2^32: one signed conversion each.
            if (sineRunEightWide(uint32_t(int64_t(p * kSinePhaseOne + 0.5)),
                                 uint32_t(int64_t(increment * kSinePhaseOne + 0.5)), f, first, a, o, count))
            {
                p = phaseAfterRun(p + double(count) * increment);
                continue;
            }
        }
        int steady = 1;
        if (eightWide)
        {
            const int run = scanRunEightWide(f, count, nyquist);
            within &= run & 1;
            steady = run >> 1;
        }
        else
            for (uint32_t i = 0; i < count; ++i)
            {
                within &= int(f[i] >= 0.0f) & int(f[i] <= nyquist);
                steady &= int(f[i] == first);
            }
        if (!within)
            return renderTable<false>(p, points, f, amplitude + start, nullptr, nullptr, out + start,
                                      frames - start);
        double last;
        if (steady)
        {
            // One step: the phases in fixed point, 32 bits of fraction,
            // wrapping at the table's length; the block's last phase in
            // double carries on.
            const double increment = double(first) * step;
            const uint64_t fixedStep = uint64_t(increment * kFixedOne + 0.5);
            uint64_t fixed = uint64_t(p * kFixedOne + 0.5);
            for (uint32_t i = 0; i < count; ++i)
            {
                fixed += fixedStep;
                const WaveTablePointWide& point = points[uint32_t(fixed >> 32) & kPointMask];
                const double fraction = double(uint32_t(fixed)) * (1.0 / kFixedOne);
                o[i] = float(point.value + fraction * point.delta) * a[i];
            }
            last = p + double(count) * increment;
        }
        else
        {
            double base = p;
            for (uint32_t c = 0; c < count; c += kChunk)
            {
                double sum = 0.0;
                for (uint32_t i = c, e = std::min(c + kChunk, count); i < e; ++i)
                {
                    sum += double(f[i]) * step;
                    o[i] = read(base + sum, a[i]);
                }
                base += sum;
            }
            last = base;
        }
        p = phaseAfterRun(last);
    }
    return p;
}

template <bool WithPhaseInputs>
double ToneGenerator::renderTable(double p, const WaveTablePointWide* points, const float* frequency,
                                  const float* amplitude, const float* reset, const float* offset, float* out,
                                  uint32_t frames) const
{
    const DSPInfo& dsp = *getDSPInfo();
    const double step = dsp.phaseStep512Double;
    const float nyquist = dsp.nyquistFloat;
    uint32_t i = 0;
    // The inner loop folds a phase that is in range or one table length
    // past it, without a call; any other sample leaves it for the full folds
    // and the loop resumes after it. The results are those of foldPhase.
    while (true)
    {
        for (; i < frames; ++i)
        {
            if (WithPhaseInputs && isTriggerOneOrNaN(reset[i]))
                p = 0.0;
            if (frequency[i] > nyquist)
            {
                out[i] = 0.0f;
                continue;
            }
            double next = p + frequency[i] * step;
            if (!(next >= 0.0 && next < toneTableLength))
            {
                if (!(next >= toneTableLength && next < 2.0 * toneTableLength))
                    break;
                next -= toneTableLength;
            }
            double q = next;
            if (WithPhaseInputs)
            {
                q = offset[i] * toneTableLength + next;
                if (!(q >= 0.0 && q < toneTableLength))
                {
                    if (!(q >= toneTableLength && q < 2.0 * toneTableLength))
                        break;
                    q -= toneTableLength;
                }
            }
            p = next;
            out[i] = readTable(points, q) * amplitude[i];
        }
        if (i >= frames)
            return p;
        // The reset, when there is one, is applied already.
        p = foldTonePhase(p + frequency[i] * step);
        const double q = WithPhaseInputs ? foldTonePhase(offset[i] * toneTableLength + p) : p;
        out[i] = readTable(points, q) * amplitude[i];
        ++i;
    }
}

void ToneGenerator::computeValues()
{
    const float frequency = getInputValue(InputFrequency);
    const float amplitude = getInputValue(InputAmplitude);
    const float reset = getInputValue(InputPhaseReset);
    const float offset = getInputValue(InputPhaseOffset);
    float& out = outputValue(0);

    const int wave = waveType.load(std::memory_order_acquire);
    if (wave == WaveNoise)
    {
        out = randomFloatSigned() * amplitude;
        return;
    }
    if (bandLimited.load(std::memory_order_acquire) &&
        (wave == WaveTriangle || wave == WaveFallingSaw || wave == WaveSquare))
    {
        out = bandLimitedFrame(tableIndex.load(std::memory_order_acquire), wave == WaveTriangle, frequency,
                               amplitude, reset, offset, true);
        return;
    }

    const WaveTablePoint* points = interpolationWaveTable(wave >= 0 && wave < WaveShapeCount ? wave : 0);
    if (isTriggerOneOrNaN(reset))
        tablePhase = 0.0;
    tablePhase = wrapTonePhase(tablePhase + static_cast<double>(frequency * getDSPInfo()->phaseStep512));
    const double q = wrapTonePhase(offset * toneTableLength + tablePhase);
    out = readTable(points, q) * amplitude;
}

void ToneGenerator::resetPhases()
{
    tablePhase = 0.0;
    for (int table = 0; table < BandLimitedWaveCount; ++table)
        if (readStates[table])
            readStates[table]->phase = table == BandLimitedTriangle ? 0.75 : 0.0;
}

void ToneGenerator::stop()
{
    Trunel::stop();
    resetPhases();
}

} // namespace zentor
