/*
 * Compares the precomputed note, colour, MIDI and waveform tables with values worked out by hand
 * or by a slower direct formula. The startup tables are built once for the fixture and then only
 * read, apart from one test that builds them again to show that nothing changes. The band-limited
 * tables have a separate life: they are built on demand and freed explicitly, so their tests use
 * no fixture and free the tables when done. Many comparisons are exact on purpose, since the
 * expected numbers can be represented without rounding.
 */
#include "foundation/LookupTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// Building once per suite is enough, because the tables stay in place between tests.
class LookupTables : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { buildStartupTables(); }
};

TEST_F(LookupTables, NoteNamesAndFrequencies)
{
    struct Case
    {
        int note;
        const char* name;
        double frequency;
    };
    // The octave is the note divided by 12 with no offset, so 60 is "C5" and 69 is "A5". Note 127
    // is 10 * 12 + 7, the G of octave 10.
    const Case cases[] = {
        {0, "C0", 8.175798915643709},
        {1, "C#0", 8.661957218027252},
        {12, "C1", 16.351597831287418},
        {60, "C5", 261.6255653005986},
        {69, "A5", 440.0},
        {70, "A#5", 466.1637615180899},
        {127, "G10", 12543.853951415975},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(noteName(c.note), c.name) << c.note;
        EXPECT_FLOAT_EQ(noteFrequency(c.note), static_cast<float>(c.frequency)) << c.note;
    }
    // The loop above tolerates a few units in the last place; the tuning note has to be exact.
    EXPECT_EQ(noteFrequency(69), 440.0f);
    EXPECT_EQ(noteFrequencies()[69], 440.0f);
    for (int note = 0; note < midiNoteCount; ++note)
        EXPECT_LT(std::strlen(noteName(note)), 8u);
    // Notes out of range give an empty name and a frequency of 0, not a null pointer or a wrapped
    // index.
    EXPECT_STREQ(noteName(128), "");
    EXPECT_EQ(noteFrequency(-1), 0.0f);
}

TEST_F(LookupTables, WavelengthColours)
{
    // Visible-light bands with the intensity roll-off at both ends.
    struct Case
    {
        double nm;
        double red, green, blue;
    };
    // Intensity climbs from 0.3 at 380 nm to 1 at 420 nm. At 400 nm half of that way is done,
    // which gives 0.65.
    const double edge = 0.3 + 0.7 * 20.0 / 40.0;  // 400 nm
    // The same towards 780 nm, over 130 nm: 80 of them are left at 700, so about 0.73.
    const double late = 0.3 + 0.7 * 80.0 / 130.0; // 700 nm
    // Inside a band one colour runs linearly between 0 and 1, and the result is raised to 0.8. The
    // rows with 0.5 sit at the middle of a band: 465 lies halfway between 440 and 490, and 612.5
    // halfway between 580 and 645. Outside 380 to 780 all is black.
    const Case cases[] = {
        {379.0, 0, 0, 0},
        {400.0, std::pow(edge * 40.0 / 60.0, 0.8), 0, std::pow(edge, 0.8)},
        {465.0, 0, std::pow(0.5, 0.8), 1},
        {500.0, 0, 1, std::pow(0.5, 0.8)},
        {545.0, std::pow(0.5, 0.8), 1, 0},
        {612.5, 1, std::pow(0.5, 0.8), 0},
        {700.0, std::pow(late, 0.8), 0, 0},
        {781.0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        float rgb[3];
        wavelengthToRgb(c.nm, rgb);
        EXPECT_NEAR(rgb[0], c.red, 1e-6) << c.nm;
        EXPECT_NEAR(rgb[1], c.green, 1e-6) << c.nm;
        EXPECT_NEAR(rgb[2], c.blue, 1e-6) << c.nm;
    }
    // Forty octaves above 440 Hz is about 4.838e14 Hz, and the speed of light divided by that is
    // 619.68 nm.
    EXPECT_NEAR(frequencyToWavelength(440.0), 619.681028, 1e-6);
}

TEST_F(LookupTables, NoteColoursRepeatByPitchClass)
{
    float a5[3];
    wavelengthToRgb(frequencyToWavelength(440.0f), a5);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(noteColour(69)[i], a5[i]);
        // The compared notes differ by whole octaves: 81 is 69 + 12, 9 is 69 - 60, and 127 is 67 +
        // 60.
        EXPECT_EQ(noteColour(81)[i], noteColour(69)[i]);
        EXPECT_EQ(noteColour(9)[i], noteColour(69)[i]);
        EXPECT_EQ(noteColour(0)[i], noteColour(72)[i]);
        EXPECT_EQ(noteColour(127)[i], noteColour(67)[i]);
    }
    EXPECT_EQ(noteColour(69)[0], 1.0f); // orange-red light
    // At 619.68 nm green is (645 - 619.68) / 65, about 0.39, and raised to 0.8 about 0.47.
    EXPECT_GT(noteColour(69)[1], 0.4f);
    EXPECT_EQ(noteColour(69)[2], 0.0f);
}

TEST_F(LookupTables, SilencingEventsCoverEveryChannel)
{
    const auto& events = silencingEvents();
    ASSERT_EQ(events.size(), 32u);
    for (int channel = 0; channel < 16; ++channel)
    {
        // Each channel owns two neighbouring entries, all notes off (123) before all sound off
        // (120). Channel 9 has entries 18 and 19, both with status 0xB9.
        const MIDIEvent& notesOff = events[2 * channel];
        const MIDIEvent& soundOff = events[2 * channel + 1];
        EXPECT_EQ(notesOff.status, 0xB0 + channel);
        EXPECT_EQ(notesOff.data1, 123);
        EXPECT_EQ(soundOff.status, 0xB0 + channel);
        EXPECT_EQ(soundOff.data1, 120);
        for (const MIDIEvent* e : {&notesOff, &soundOff})
        {
            EXPECT_EQ(e->data2, 0);
            EXPECT_EQ(e->frame, 0);
            EXPECT_EQ(e->timeStamp, 0u);
            EXPECT_EQ(e->detune, 0.0f);
            // Joined with OR, so the result is 0 only if every reserved field is 0.
            EXPECT_EQ(e->reserved1 | e->reserved2 | e->reserved3 | e->reserved, 0u);
        }
    }
}

TEST_F(LookupTables, InterpolationTablesHoldValuesAndDeltas)
{
    struct Case
    {
        int shape, entry;
        float value, delta;
    };
    // A delta is the next entry's value minus this one's, and entry 511 continues at entry 0. The
    // square falls from 1 at entry 255 to -1 at 256, hence -2. The falling saw ends at 1 - 2 * 511
    // / 512 = -0.99609375 and needs 1.99609375 to get back to 1.
    const Case cases[] = {
        {WaveSine, 0, 0.0f, static_cast<float>(std::sin(8.0 * std::atan(1.0) / 512))},
        {WaveSine, 128, 1.0f, static_cast<float>(std::sin(8.0 * std::atan(1.0) * 129 / 512)) - 1.0f},
        {WaveTriangle, 0, 0.0f, 1.0f / 128},
        {WaveTriangle, 128, 1.0f, -1.0f / 128},
        {WaveTriangle, 384, -1.0f, 1.0f / 128},
        {WaveTriangle, 511, -1.0f / 128, 1.0f / 128},
        {WaveFallingSaw, 0, 1.0f, -1.0f / 256},
        {WaveFallingSaw, 511, -0.99609375f, 1.99609375f},
        {WaveSquare, 0, 1.0f, 0.0f},
        {WaveSquare, 255, 1.0f, -2.0f},
        {WaveSquare, 511, -1.0f, 2.0f},
        {WaveRisingRamp, 0, 0.0f, 1.0f / 512},
        {WaveRisingRamp, 511, 511.0f / 512, -511.0f / 512},
    };
    for (const Case& c : cases)
    {
        const WaveTablePoint& point = interpolationWaveTable(c.shape)[c.entry];
        EXPECT_EQ(point.value, c.value) << "shape " << c.shape << " entry " << c.entry;
        EXPECT_EQ(point.delta, c.delta) << "shape " << c.shape << " entry " << c.entry;
    }
    // The shapes lie one after another in a single block of 512 entries each, so the shape number
    // is also the position.
    EXPECT_EQ(interpolationWaveTable(WaveSquare), interpolationWaveTables() + 3 * 512);

    // Every delta reaches the next value; noise is stepped.
    for (int shape = 0; shape < WaveShapeCount; ++shape)
    {
        const WaveTablePoint* table = interpolationWaveTable(shape);
        for (int i = 0; i < interpolationTableLength; ++i)
        {
            const float next = table[(i + 1) % interpolationTableLength].value;
            ASSERT_EQ(table[i].delta, shape == WaveNoise ? 0.0f : next - table[i].value) << shape << " " << i;
            ASSERT_LE(std::fabs(table[i].value), 1.0f);
        }
    }
}

TEST_F(LookupTables, PlainTablesHoldTheShapesAtFullResolution)
{
    struct Case
    {
        int shape, entry;
        float value;
    };
    // Here a cycle has 65536 entries, so 16384 is a quarter of it and 49152 three quarters. No
    // deltas are stored.
    const Case cases[] = {
        {WaveSine, 16384, 1.0f},
        {WaveSine, 49152, -1.0f},
        {WaveTriangle, 16384, 1.0f},
        {WaveTriangle, 8192, 0.5f},
        {WaveTriangle, 49152, -1.0f},
        {WaveFallingSaw, 32768, 0.0f},
        {WaveFallingSaw, 65535, -1.0f + 2.0f / 65536},
        {WaveSquare, 32767, 1.0f},
        {WaveSquare, 32768, -1.0f},
        {WaveRisingRamp, 32768, 0.5f},
        {WaveRisingRamp, 65535, 65535.0f / 65536},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainWaveTable(c.shape)[c.entry], c.value) << "shape " << c.shape << " entry " << c.entry;
    EXPECT_EQ(plainWaveTable(WaveNoise), plainWaveTables() + 4 * 65536);
    EXPECT_EQ(plainWaveTable(6), nullptr);
}

TEST_F(LookupTables, NoiseIsRandomAndASecondBuildKeepsIt)
{
    const WaveTablePoint* noise = interpolationWaveTable(WaveNoise);
    const float* plainNoise = plainWaveTable(WaveNoise);
    std::vector<float> before;
    // Values are copied because the pointers refer to the live table; a second build that drew new
    // noise would change what they show.
    for (int i = 0; i < interpolationTableLength; ++i)
        before.push_back(noise[i].value);
    std::vector<float> plainBefore(plainNoise, plainNoise + plainTableLength);

    int distinct = 0;
    // Each comparison adds 0 or 1, at most 511, so nearly all neighbours have to differ.
    for (int i = 1; i < interpolationTableLength; ++i)
        distinct += before[i] != before[i - 1];
    EXPECT_GT(distinct, 500);
    for (float v : plainBefore)
        ASSERT_LE(std::fabs(v), 1.0f);

    buildStartupTables();
    for (int i = 0; i < interpolationTableLength; ++i)
        EXPECT_EQ(noise[i].value, before[i]);
    EXPECT_TRUE(std::equal(plainBefore.begin(), plainBefore.end(), plainNoise));
}

// Row r of a band-limited table against the direct sum of its harmonics.
double directSum(int wave, int row, int k)
{
    const BandLimitedWaveDescription& d = bandLimitedWaveDescription(wave);
    const double twoPi = 8.0 * std::atan(1.0);
    double sum = 0.0;
    // Row r contains harmonics 1 to r + 1, so row 0 is the fundamental alone.
    for (int h = 1; h <= row + 1; ++h)
    {
        // With a step of 2 only the odd harmonics 1, 3, 5 and so on remain.
        if ((h - 1) % d.harmonicStep != 0)
            continue;
        // The amplitude is a quotient of two cubic polynomials in the harmonic number, with the
        // coefficients taken from the description.
        const double amplitude = (d.c[0] + d.c[1] * h + d.c[2] * h * h + d.c[3] * h * h * h) /
                                 (d.d[0] + d.d[1] * h + d.d[2] * h * h + d.d[3] * h * h * h);
        double phase = (h - 1) * d.phaseStep + d.phaseOffset;
        // Phase is counted in cycles, so only its fractional part matters; floor keeps it in 0 to
        // 1 for negative values too.
        phase -= std::floor(phase);
        sum += amplitude * std::sin(twoPi * phase + twoPi * h * k / bandLimitedRowLength);
    }
    return sum;
}

TEST(BandLimitedWaveTables, AreBuiltOnceLazilyAndFreed)
{
    // The tables are shared by the whole process, so the test first makes sure that none are left
    // over.
    freeBandLimitedWaveTables();
    for (int wave = 0; wave < BandLimitedWaveCount; ++wave)
        EXPECT_EQ(bandLimitedWaveTable(wave), nullptr);

    buildBandLimitedWaveTables();
    const double* square = bandLimitedWaveTable(BandLimitedSquare);
    ASSERT_NE(square, nullptr);
    buildBandLimitedWaveTables(); // exists: kept
    // The same address shows that the second build did not allocate again, so pointers handed out
    // earlier stay valid.
    EXPECT_EQ(bandLimitedWaveTable(BandLimitedSquare), square);

    struct Case
    {
        int wave, row, k;
    };
    const Case cases[] = {
        {BandLimitedSquare, 0, 512},     {BandLimitedSquare, 1, 300}, {BandLimitedSquare, 2, 1000},
        {BandLimitedSquare, 399, 1024},  {BandLimitedSaw, 0, 100},    {BandLimitedSaw, 399, 7},
        {BandLimitedSaw, 200, 2047},     {BandLimitedTriangle, 0, 0}, {BandLimitedTriangle, 399, 2048},
        {BandLimitedTriangle, 50, 3333},
    };
    for (const Case& c : cases)
    {
        const double* table = bandLimitedWaveTable(c.wave);
        const double got = table[static_cast<size_t>(c.row) * bandLimitedRowLength + c.k];
        EXPECT_NEAR(got, directSum(c.wave, c.row, c.k), 1e-9) << c.wave << " row " << c.row << " k " << c.k;
    }
    // Even harmonics of the square and triangle are silent: row 1 repeats row 0.
    for (int k = 0; k < bandLimitedRowLength; k += 97)
        EXPECT_EQ(square[bandLimitedRowLength + k], square[k]);
    // The triangle starts in cosine phase, the saw at half amplitude.
    EXPECT_NEAR(bandLimitedWaveTable(BandLimitedTriangle)[0], 1.0, 1e-12);
    EXPECT_NEAR(bandLimitedWaveTable(BandLimitedSaw)[1024], 0.5, 1e-12);

    freeBandLimitedWaveTables();
    EXPECT_EQ(bandLimitedWaveTable(BandLimitedSaw), nullptr);
}

TEST(BandLimitedWaveTables, ReadingStates)
{
    struct Case
    {
        int wave;
        double phase, interpolatedScale, topRowScale;
    };
    const Case cases[] = {
        {BandLimitedSquare, 0.0, 1.0599058803578243, 1.0},
        {BandLimitedSaw, 0.0, 1.0705491917353602, 1.0},
        {BandLimitedTriangle, 0.75, 0.8120640231275834, 0.8120640231275834},
    };
    for (const Case& c : cases)
    {
        WaveTableState* state = createWaveTableState(c.wave);
        ASSERT_NE(state, nullptr);
        // This test never builds the tables itself; creating a state has to provide the one it
        // points to.
        EXPECT_EQ(state->table, bandLimitedWaveTable(c.wave));
        EXPECT_NE(state->table, nullptr);
        EXPECT_EQ(state->phase, c.phase);
        EXPECT_EQ(state->phaseOffset, 0.0);
        EXPECT_EQ(state->interpolatedScale, c.interpolatedScale);
        EXPECT_EQ(state->topRowScale, c.topRowScale);
        freeWaveTableState(state);
    }
    // Wave numbers outside the known range give no state at all, and freeing a null state is
    // allowed.
    EXPECT_EQ(createWaveTableState(3), nullptr);
    EXPECT_EQ(createWaveTableState(-1), nullptr);
    freeWaveTableState(nullptr);
    // Comes after the states are freed, because they point into these tables.
    freeBandLimitedWaveTables();
}

} // namespace
} // namespace zentor
