#include "foundation/LookupTables.h"

#include "foundation/AlignedMemory.h"
#include "foundation/Constants.h"
#include "foundation/MIDIEvent.h"
#include "foundation/Random.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>

namespace zentor
{

namespace
{

char noteNames[midiNoteCount][8];
float frequencies[midiNoteCount];
float colours[midiNoteCount][3];
std::vector<MIDIEvent> silencing;
WaveTablePoint interpolationTables[WaveShapeCount * interpolationTableLength];
WaveTablePointWide wideInterpolationTables[WaveShapeCount * interpolationTableLength];
float plainTables[WaveShapeCount * plainTableLength];

std::once_flag startupOnce;

bool validNote(int note)
{
    return note >= 0 && note < midiNoteCount;
}

void buildNoteNames()
{
    static const char* const patterns[12] = {"C%d",  "C#%d", "D%d",  "D#%d", "E%d",  "F%d",
                                             "F#%d", "G%d",  "G#%d", "A%d",  "A#%d", "B%d"};
    for (int note = 0; note < midiNoteCount; ++note)
        std::snprintf(noteNames[note], sizeof(noteNames[note]), patterns[note % 12], note / 12);
}

void buildNoteFrequencies()
{
    double frequency = 8.175798915643709;
    for (int note = 0; note < midiNoteCount; ++note)
    {
        frequencies[note] = static_cast<float>(frequency);
        frequency *= 1.0594630943592953;
    }
}

void buildNoteColours()
{
    for (int note = 66; note <= 77; ++note)
        wavelengthToRgb(frequencyToWavelength(frequencies[note]), colours[note]);
    for (int note = 0; note < midiNoteCount; ++note)
    {
        const int source = 66 + ((note - 66) % 12 + 12) % 12;
        for (int i = 0; i < 3; ++i)
            colours[note][i] = colours[source][i];
    }
}

void buildSilencingEvents()
{
    silencing.clear();
    silencing.reserve(32);
    for (int channel = 0; channel < 16; ++channel)
    {
        const uint8_t status = static_cast<uint8_t>(MIDIStatus::ControlChange + channel);
        silencing.push_back(makeMIDIEvent(status, 123, 0, 0));
        silencing.push_back(makeMIDIEvent(status, 120, 0, 0));
    }
}

// Fills one shape of n entries. Triangle, saw and ramp are built by repeated
// single-precision addition of their step, as the oscillators expect.
template <class Store> void buildShape(int shape, int n, Store store)
{
    switch (shape)
    {
    case WaveSine:
        for (int i = 0; i < n; ++i)
            store(i, static_cast<float>(std::sin(kTwoPi * i / n)));
        break;
    case WaveTriangle:
    {
        const float step = 4.0f / static_cast<float>(n);
        const int half = n / 2;
        std::vector<float> first(half);
        float v = 0.0f;
        for (int i = 0; i < half; ++i)
        {
            first[i] = v;
            v = i < n / 4 ? v + step : v - step;
        }
        for (int i = 0; i < half; ++i)
        {
            store(i, first[i]);
            store(half + i, -first[i]);
        }
        break;
    }
    case WaveFallingSaw:
    {
        const float step = -2.0f / static_cast<float>(n);
        float v = 1.0f;
        for (int i = 0; i < n; ++i, v += step)
            store(i, v);
        break;
    }
    case WaveSquare:
        for (int i = 0; i < n; ++i)
            store(i, i < n / 2 ? 1.0f : -1.0f);
        break;
    case WaveNoise:
        for (int i = 0; i < n; ++i)
            store(i, randomFloatSigned());
        break;
    case WaveRisingRamp:
    {
        const float step = 1.0f / static_cast<float>(n);
        float v = 0.0f;
        for (int i = 0; i < n; ++i, v += step)
            store(i, v);
        break;
    }
    }
}

void buildWaveTables()
{
    for (int shape = 0; shape < WaveShapeCount; ++shape)
    {
        WaveTablePoint* table = interpolationTables + shape * interpolationTableLength;
        buildShape(shape, interpolationTableLength, [table](int i, float value) { table[i].value = value; });
        for (int i = 0; i < interpolationTableLength; ++i)
        {
            const float next = table[(i + 1) % interpolationTableLength].value;
            table[i].delta = shape == WaveNoise ? 0.0f : next - table[i].value;
        }
    }
    for (int i = 0; i < WaveShapeCount * interpolationTableLength; ++i)
        wideInterpolationTables[i] = {interpolationTables[i].value, interpolationTables[i].delta};
    for (int shape = 0; shape < WaveShapeCount; ++shape)
    {
        float* table = plainTables + shape * plainTableLength;
        buildShape(shape, plainTableLength, [table](int i, float value) { table[i] = value; });
    }
}

// Band-limited tables.

const BandLimitedWaveDescription descriptions[BandLimitedWaveCount] = {
    {401, 2, 0.0, 0.0, {1, 0, 0, 0}, {0, 1, 0, 0}},  // square: 1 / h, odd harmonics
    {401, 1, 0.0, 0.0, {1, 0, 0, 0}, {0, 2, 0, 0}},  // saw: 1 / (2 h)
    {401, 2, 0.25, 0.0, {1, 0, 0, 0}, {0, 0, 1, 0}}, // triangle: 1 / h^2, cosine phase
};

struct ReadingDefaults
{
    double phase;
    double interpolatedScale;
    double topRowScale;
};
const ReadingDefaults readingDefaults[BandLimitedWaveCount] = {
    {0.0, 1.0599058803578243, 1.0},
    {0.0, 1.0705491917353602, 1.0},
    {0.75, 0.8120640231275834, 0.8120640231275834},
};

std::mutex bandLimitedLock;
double* bandLimitedTables[BandLimitedWaveCount] = {};

double harmonicAmplitude(const BandLimitedWaveDescription& wave, int h)
{
    if (h > wave.harmonicCount || (h - 1) % wave.harmonicStep != 0)
        return 0.0;
    const double x = h;
    const double numerator = wave.c[0] + wave.c[1] * x + wave.c[2] * x * x + wave.c[3] * x * x * x;
    const double denominator = wave.d[0] + wave.d[1] * x + wave.d[2] * x * x + wave.d[3] * x * x * x;
    return numerator / denominator;
}

double harmonicPhase(const BandLimitedWaveDescription& wave, int h)
{
    const double phase = (h - 1) * wave.phaseStep + wave.phaseOffset;
    return phase - std::floor(phase);
}

void fillBandLimited(const BandLimitedWaveDescription& wave, double* table)
{
    const int n = bandLimitedRowLength;
    for (int row = 0; row < bandLimitedRowCount; ++row)
    {
        double* out = table + static_cast<size_t>(row) * n;
        const double* previous = row > 0 ? out - n : nullptr;
        const int h = row + 1;
        const double amplitude = harmonicAmplitude(wave, h);
        // The harmonic's sine: a unit vector turned by its step once per sample.
        const double start = kTwoPi * harmonicPhase(wave, h);
        const double step = kTwoPi * h / n;
        const double stepCos = std::cos(step), stepSin = std::sin(step);
        double c = std::cos(start), s = std::sin(start);
        for (int k = 0; k < n; ++k)
        {
            const double base = previous ? previous[k] : 0.0;
            out[k] = amplitude != 0.0 ? base + amplitude * s : base;
            const double turnedCos = c * stepCos - s * stepSin;
            s = s * stepCos + c * stepSin;
            c = turnedCos;
        }
    }
}

} // namespace

void buildStartupTables()
{
    std::call_once(startupOnce,
                   []
                   {
                       buildNoteNames();
                       buildNoteFrequencies();
                       buildNoteColours();
                       buildSilencingEvents();
                       buildWaveTables();
                   });
}

const char* noteName(int note)
{
    return validNote(note) ? noteNames[note] : "";
}

float noteFrequency(int note)
{
    return validNote(note) ? frequencies[note] : 0.0f;
}

const float* noteFrequencies()
{
    return frequencies;
}

const float* noteColour(int note)
{
    static const float black[3] = {0.0f, 0.0f, 0.0f};
    return validNote(note) ? colours[note] : black;
}

const std::vector<MIDIEvent>& silencingEvents()
{
    return silencing;
}

double frequencyToWavelength(double hz)
{
    return 2.99792458e17 / (1099511627776.0 * hz);
}

void wavelengthToRgb(double nm, float rgb[3])
{
    double red = 0.0, green = 0.0, blue = 0.0;
    if (nm >= 380.0 && nm < 440.0)
    {
        red = (440.0 - nm) / 60.0;
        blue = 1.0;
    }
    else if (nm >= 440.0 && nm < 490.0)
    {
        green = (nm - 440.0) / 50.0;
        blue = 1.0;
    }
    else if (nm >= 490.0 && nm < 510.0)
    {
        green = 1.0;
        blue = (510.0 - nm) / 20.0;
    }
    else if (nm >= 510.0 && nm < 580.0)
    {
        red = (nm - 510.0) / 70.0;
        green = 1.0;
    }
    else if (nm >= 580.0 && nm < 645.0)
    {
        red = 1.0;
        green = (645.0 - nm) / 65.0;
    }
    else if (nm >= 645.0 && nm <= 780.0)
        red = 1.0;

    double factor = 0.0;
    if (nm >= 380.0 && nm < 420.0)
        factor = 0.3 + 0.7 * (nm - 380.0) / 40.0;
    else if (nm >= 420.0 && nm <= 650.0)
        factor = 1.0;
    else if (nm > 650.0 && nm <= 780.0)
        factor = 0.3 + 0.7 * (780.0 - nm) / 130.0;

    const double components[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i)
        rgb[i] = components[i] != 0.0 ? static_cast<float>(std::pow(factor * components[i], 0.8)) : 0.0f;
}

const WaveTablePoint* interpolationWaveTables()
{
    return interpolationTables;
}

const WaveTablePoint* interpolationWaveTable(int shape)
{
    return shape >= 0 && shape < WaveShapeCount ? interpolationTables + shape * interpolationTableLength
                                                : nullptr;
}

const WaveTablePointWide* wideInterpolationWaveTable(int shape)
{
    return shape >= 0 && shape < WaveShapeCount ? wideInterpolationTables + shape * interpolationTableLength
                                                : nullptr;
}

const float* plainWaveTables()
{
    return plainTables;
}

const float* plainWaveTable(int shape)
{
    return shape >= 0 && shape < WaveShapeCount ? plainTables + shape * plainTableLength : nullptr;
}

const BandLimitedWaveDescription& bandLimitedWaveDescription(int wave)
{
    return descriptions[wave >= 0 && wave < BandLimitedWaveCount ? wave : 0];
}

void buildBandLimitedWaveTable(int wave)
{
    if (wave < 0 || wave >= BandLimitedWaveCount)
        return;
    std::lock_guard<std::mutex> hold(bandLimitedLock);
    if (bandLimitedTables[wave])
        return;
    const size_t count = static_cast<size_t>(bandLimitedRowCount) * bandLimitedRowLength;
    auto* table = static_cast<double*>(alignedAlloc(count * sizeof(double)));
    if (!table)
        throw std::bad_alloc();
    fillBandLimited(descriptions[wave], table);
    bandLimitedTables[wave] = table;
}

void buildBandLimitedWaveTables()
{
    for (int wave = 0; wave < BandLimitedWaveCount; ++wave)
        buildBandLimitedWaveTable(wave);
}

void freeBandLimitedWaveTables()
{
    std::lock_guard<std::mutex> hold(bandLimitedLock);
    for (double*& table : bandLimitedTables)
    {
        alignedFree(table);
        table = nullptr;
    }
}

const double* bandLimitedWaveTable(int wave)
{
    if (wave < 0 || wave >= BandLimitedWaveCount)
        return nullptr;
    std::lock_guard<std::mutex> hold(bandLimitedLock);
    return bandLimitedTables[wave];
}

WaveTableState* createWaveTableState(int wave)
{
    WaveTableState* state = createUnbuiltWaveTableState(wave);
    attachBandLimitedWaveTable(state, wave);
    return state;
}

WaveTableState* createUnbuiltWaveTableState(int wave)
{
    if (wave < 0 || wave >= BandLimitedWaveCount)
        return nullptr;
    const ReadingDefaults& defaults = readingDefaults[wave];
    return new WaveTableState{bandLimitedWaveTable(wave), defaults.phase, 0.0, defaults.interpolatedScale,
                              defaults.topRowScale};
}

void attachBandLimitedWaveTable(WaveTableState* state, int wave)
{
    if (!state || wave < 0 || wave >= BandLimitedWaveCount || state->table)
        return;
    buildBandLimitedWaveTable(wave);
    state->table = bandLimitedWaveTable(wave);
}

void freeWaveTableState(WaveTableState* state)
{
    delete state;
}

} // namespace zentor
