#pragma once
// Tables that many modules share, built once per process and kept for its
// lifetime: the names, frequencies and colours of the 128 MIDI notes, the
// MIDI events that silence every channel, twelve wave tables for oscillators
// and modulators (six shapes in two resolutions), and three band-limited
// wave tables for the tone generator.
//
// buildStartupTables makes all but the band-limited tables; start-up calls
// it once, right after the system probe. Each band-limited table (about
// 13 MB) is built when the first tone generator reads that wave band-limited
// and freed at exit. Readers on any thread only read the tables once they
// are built.

#include "foundation/MIDIEvent.h"

#include <vector>

namespace zentor
{

constexpr int midiNoteCount = 128;

// Builds note names, frequencies, colours, silencing events and wave tables,
// in that order; later calls do nothing. Any thread, before the first reader.
void buildStartupTables();

// "C0" for note 0, "C5" for note 60, "G10" for note 127.
const char* noteName(int note);
// 8.175798915643709 Hz for note 0, each next note a twelfth root of two higher.
float noteFrequency(int note);
// The 128 frequencies.
const float* noteFrequencies();
// Red, green and blue (0 to 1) of a note: the colour of visible light whose
// frequency is the note's raised forty octaves (notes 66 to 77 are computed,
// every other note takes the one of its pitch class among them).
const float* noteColour(int note);

// Control change 123 (all notes off) then 120 (all sound off) for each
// channel 0 to 15: 32 events, frame 0, every other field 0.
const std::vector<MIDIEvent>& silencingEvents();

// Light: the wavelength in nanometres of frequency hz raised forty octaves,
// 2.99792458e17 / (2^40 hz); and the colour of a wavelength.
double frequencyToWavelength(double hz);
void wavelengthToRgb(double nanometres, float rgb[3]);

// Wave shapes, in table order.
enum WaveShape
{
    WaveSine = 0,
    WaveTriangle = 1,
    WaveFallingSaw = 2,
    WaveSquare = 3,
    WaveNoise = 4, // random values in [-1, 1], different every run
    WaveRisingRamp = 5,
    WaveShapeCount = 6
};

constexpr int interpolationTableLength = 512;
constexpr int plainTableLength = 65536;

// An entry of an interpolation table: a reader interpolates with
// value + fraction * delta, delta being the next entry's value minus this
// one's (the next of the last is entry 0; 0 throughout the noise shape).
struct WaveTablePoint
{
    float value;
    float delta;
};

// The six 512-entry shapes one after the other (shape * 512 + entry).
const WaveTablePoint* interpolationWaveTables();
const WaveTablePoint* interpolationWaveTable(int shape);
// The same entries widened to double (exactly), for readers that
// interpolate in double without converting two floats per read.
struct WaveTablePointWide
{
    double value;
    double delta;
};
const WaveTablePointWide* wideInterpolationWaveTable(int shape);
// The six 65536-entry shapes one after the other, values only.
const float* plainWaveTables();
const float* plainWaveTable(int shape);

// Band-limited tables: for each waveform 400 rows of one 4096-sample period,
// row r summing harmonics 1 to r + 1, so a reader can take the richest row
// whose harmonics stay below half the sample rate.
enum BandLimitedWave
{
    BandLimitedSquare = 0,
    BandLimitedSaw = 1,
    BandLimitedTriangle = 2,
    BandLimitedWaveCount = 3
};

constexpr int bandLimitedRowCount = 400;
constexpr int bandLimitedRowLength = 4096;

// Harmonic h = 1, 1 + step, 1 + 2 step, ... up to harmonicCount has the
// amplitude (c0 + c1 h + c2 h^2 + c3 h^3) / (d0 + d1 h + d2 h^2 + d3 h^3) and
// the phase frac((h - 1) phaseStep + phaseOffset), in periods; other
// harmonics are 0.
struct BandLimitedWaveDescription
{
    int harmonicCount;
    int harmonicStep;
    double phaseOffset;
    double phaseStep;
    double c[4];
    double d[4];
};
const BandLimitedWaveDescription& bandLimitedWaveDescription(int wave);

// Builds the table of one wave (0 to 2) unless it exists, or all three.
// GUI thread (module set-up); concurrent callers build a table once.
void buildBandLimitedWaveTable(int wave);
void buildBandLimitedWaveTables();
// Frees them (at exit, when no reading state is in use).
void freeBandLimitedWaveTables();
// Row r of wave starts at table + r * 4096; null while not built.
const double* bandLimitedWaveTable(int wave);

// One tone generator's reading position in one band-limited table.
struct WaveTableState
{
    const double* table;
    double phase;
    double phaseOffset;
    // Scales values interpolated between two rows.
    double interpolatedScale;
    // Scales values read from the top row.
    double topRowScale;
};

// A new state for wave 0 to 2 (building its table when needed), or null for
// any other index. Freed with freeWaveTableState.
WaveTableState* createWaveTableState(int wave);
// The same without building: the table is null until it exists and is
// attached.
WaveTableState* createUnbuiltWaveTableState(int wave);
// Builds the wave's table when needed and points a state without one at it.
void attachBandLimitedWaveTable(WaveTableState* state, int wave);
void freeWaveTableState(WaveTableState* state);

} // namespace zentor
