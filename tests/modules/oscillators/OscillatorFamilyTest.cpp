// The oscillator family: its registry rows, what each type declares, the
// frequency it plays at two sample rates, and the shared tables being built
// once however many oscillators start at the same time.

#include "engine_records/DSPInfo.h"
#include "foundation/LookupTables.h"
#include "model/parameters/Parameter.h"
#include "modules/oscillators/Oscillators.h"
#include "modules/oscillators/PulseGenerator.h"
#include "modules/oscillators/ToneGenerator.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"
#include "support/RecordingContext.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(Oscillators, BoundRowsCreateTheirTypes)
{
    // The count pins the size of the family: a row added to bindOscillators needs this number
    // changed as well.
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindOscillators), 2u);
    expectBuiltIntoTheProgram(bindOscillators);
}

// The names keep the order of the channel list, so comparing them with a vector checks the port
// order and the number of ports along with the wording.
std::vector<std::string> inputNames(const Trunel& module)
{
    std::vector<std::string> names;
    for (const ChannelEntry& entry : module.getChannelList(ChannelDirectionInput))
        names.push_back(entry.name);
    return names;
}

TEST(Oscillators, DeclareTheirTypesPortsAndParameters)
{
    ModuleBench bench(44100, 64);
    Trunel& tone = bench.create("com.zentor.Oscillator");
    EXPECT_EQ(tone.getTypeName(), "Oscillator");
    EXPECT_EQ(tone.getName(), "Oscillator");
    EXPECT_TRUE(tone.hasFlags(TrunelFlags::OneSampleBlock));
    EXPECT_EQ(tone.getGUIType(), EditorKindContainer);
    EXPECT_EQ(inputNames(tone),
              (std::vector<std::string>{"Frequency Input (Hz) [0, 22050]", "Amplitude Input [0, 1]",
                                        "Phase Reset", "Phase Offset [0, 1["}));
    ASSERT_EQ(tone.getChannelList(ChannelDirectionOutput).size(), 1u);
    EXPECT_EQ(tone.getChannelList(ChannelDirectionOutput)[0].name, "Sample Output Channel 1");

    Parameter* wave = tone.getParameter(ToneGenerator::ParameterWaveType);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->getName(), "Wave Type");
    EXPECT_EQ(wave->getKind(), ParameterKind::Number);
    EXPECT_EQ(wave->getGuiType(), GuiType::Choice);
    EXPECT_EQ(wave->getChoices(),
              (std::vector<std::string>{"Sine", "Triangular", "Saw", "Square", "Noise", "Ramp"}));
    // The value of a choice is its index, so six choices run from 0 to 5.
    EXPECT_EQ(wave->getMax(), 5.0);
    EXPECT_TRUE(wave->isExposed());
    Parameter* limited = tone.getParameter(ToneGenerator::ParameterBandLimited);
    ASSERT_NE(limited, nullptr);
    EXPECT_EQ(limited->getName(), "Band Limited");
    EXPECT_EQ(limited->getKind(), ParameterKind::Bool);
    EXPECT_EQ(limited->getGuiType(), GuiType::Checkbox);
    // Starting from false makes the check fail if getValue leaves the variable untouched.
    bool on = false;
    limited->getValue(on);
    EXPECT_TRUE(on);

    // A second sample rate shows that the limit in the port name is derived from it: 44100 / 2 =
    // 22050 above, 48000 / 2 = 24000 here.
    ModuleBench faster(48000, 64);
    Trunel& pulse = faster.create("com.zentor.Pulse");
    EXPECT_EQ(pulse.getTypeName(), "Pulse");
    EXPECT_EQ(pulse.getName(), "Pulse");
    EXPECT_TRUE(pulse.hasFlags(TrunelFlags::OneSampleBlock));
    EXPECT_EQ(pulse.getGUIType(), EditorKindNone);
    EXPECT_EQ(inputNames(pulse), (std::vector<std::string>{"Frequency Input (Hz) [0, 24000]",
                                                           "Amplitude Input [0, 1]", "Number of harmonics"}));
    // The number of harmonics is an input, not a parameter, and asking for an id the module lacks
    // gives null.
    EXPECT_EQ(pulse.getParameter(0), nullptr);
}

// Each case renders one second and measures the strongest partial.
struct FrequencyCase
{
    const char* type;
    int waveType; // -1: the pulse generator
    // Has no effect when waveType is -1, because the test then skips both parameters.
    bool bandLimited;
    float frequency;
    int sampleRate;
};

// GoogleTest prints the parameter of a failing case through this operator; without it the message
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const FrequencyCase& c)
{
    return out << c.type << " wave " << c.waveType << (c.bandLimited ? " band-limited " : " ") << c.frequency
               << " Hz at " << c.sampleRate;
}

class OscillatorFrequency : public ::testing::TestWithParam<FrequencyCase>
{
};

TEST_P(OscillatorFrequency, OneSecondMeasuresTheSetFrequency)
{
    const FrequencyCase& c = GetParam();
    ModuleBench bench(c.sampleRate, 256);
    bench.create(c.type);
    // The pulse generator has no wave parameters. It gets one harmonic instead, because its
    // harmonics are equally strong: with more of them there would be no strongest partial to
    // measure, while one leaves a plain cosine at the set frequency.
    if (c.waveType >= 0)
    {
        bench.setParameter(ToneGenerator::ParameterWaveType, c.waveType);
        bench.setParameter(ToneGenerator::ParameterBandLimited, c.bandLimited ? 1.0 : 0.0);
    }
    else
        bench.setAudioInput(PulseGenerator::InputHarmonics, 1.0f);
    // Inputs 0 and 1 are frequency and amplitude in both types, so the plain numbers serve the
    // oscillator and the pulse generator alike.
    bench.setAudioInput(0, c.frequency);
    bench.setAudioInput(1, 0.5f);
    bench.runFrames(uint64_t(c.sampleRate));
    std::vector<float> second = bench.output(0);
    // 44100 is not a multiple of the block size (172 * 256 = 44032), so the signal is cut to
    // exactly one second in case the last block was rendered whole.
    second.resize(size_t(c.sampleRate));

    const double measured = measureFrequency(second, c.sampleRate);
    // Dividing by the set frequency makes the tolerance relative: 0.001 Hz at 1000 Hz, about
    // 0.00026 Hz at 261.63 Hz.
    EXPECT_NEAR(measured / c.frequency, 1.0, 1e-6) << "measured " << measured << " Hz";
}

// Wave 4, the noise, has no case because it has no pitch to measure. Frequencies such as 3111 Hz
// and 261.63 Hz do not fit a whole number of frames into a period, so a phase step rounded too
// coarsely would show.
INSTANTIATE_TEST_SUITE_P(Cases, OscillatorFrequency,
                         ::testing::Values(FrequencyCase{"com.zentor.Oscillator", 0, true, 1000.0f, 48000},
                                           FrequencyCase{"com.zentor.Oscillator", 0, true, 440.0f, 44100},
                                           FrequencyCase{"com.zentor.Oscillator", 1, true, 1000.0f, 44100},
                                           FrequencyCase{"com.zentor.Oscillator", 2, true, 3111.0f, 48000},
                                           FrequencyCase{"com.zentor.Oscillator", 3, true, 3111.0f, 44100},
                                           FrequencyCase{"com.zentor.Oscillator", 3, false, 1000.0f, 48000},
                                           FrequencyCase{"com.zentor.Oscillator", 5, false, 500.0f, 44100},
                                           FrequencyCase{"com.zentor.Pulse", -1, false, 1000.0f, 48000},
                                           FrequencyCase{"com.zentor.Pulse", -1, false, 261.63f, 44100}));

TEST(Oscillators, BandLimitedTablesAreBuiltOnceForOscillatorsStartingOnManyThreads)
{
    // No reading state is alive between tests, so the tables can go.
    freeBandLimitedWaveTables();
    // If a table were still there, the threads below would find it finished and the race to build
    // it would not be tested.
    ASSERT_EQ(bandLimitedWaveTable(BandLimitedSquare), nullptr);

    DSPInfo dsp(48000, 64, 512, 2, 0, false);
    RecordingContext context(&dsp);
    constexpr int threads = 8, perThread = 4;
    // Each of the three band-limited waves, on every thread.
    const int waves[BandLimitedWaveCount] = {WaveSquare, WaveFallingSaw, WaveTriangle};
    // The position of a wave in waves has to be the index of its table, because the checks at the
    // end use this number for both. Module 5 gets 5 % 3 = 2, the third wave. The 32 modules split
    // into 11, 11 and 10.
    auto tableOf = [](size_t module) { return int(module % BandLimitedWaveCount); };
    std::vector<std::unique_ptr<ToneGenerator>> modules;
    for (int i = 0; i < threads * perThread; ++i)
    {
        // Modules are made and given their wave on this thread, before init(), so the workers have
        // init() alone to run and that is where the tables are first needed.
        modules.push_back(std::make_unique<ToneGenerator>());
        modules.back()->setParameterInt(modules.back()->getParameter(ToneGenerator::ParameterWaveType),
                                        waves[tableOf(size_t(i))]);
    }

    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                // Each worker reports in and then waits for the other seven, so the init() calls
                // start close together. Without the wait an early thread could finish its tables
                // before the last one had started.
                ready.fetch_add(1);
                while (ready.load() < threads)
                    std::this_thread::yield();
                // Thread t owns modules t * 4 to t * 4 + 3, for example 8 to 11 for thread 2, so
                // no module is touched by two workers. What they share is the context, the DSP
                // info and the tables.
                for (int i = 0; i < perThread; ++i)
                    if (!modules[size_t(t * perThread + i)]->init(&context, &dsp))
                        failures.fetch_add(1);
            });
    // The joins come before the checks: after them the main thread can read what the workers wrote
    // without further locking.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(failures.load(), 0);

    // Comparing pointers, not contents, is what shows a single build. Had two threads each built a
    // table, some modules would hold the address of the other copy, even with equal numbers in it.
    for (int table = 0; table < BandLimitedWaveCount; ++table)
    {
        const double* shared = bandLimitedWaveTable(table);
        ASSERT_NE(shared, nullptr);
        for (size_t i = 0; i < modules.size(); ++i)
        {
            if (tableOf(i) != table)
                continue;
            ASSERT_NE(modules[i]->getReadState(table), nullptr);
            EXPECT_EQ(modules[i]->getReadState(table)->table, shared) << "table " << table;
        }
    }
    // Row 0 of the square is one period of the fundamental.
    const double* square = bandLimitedWaveTable(BandLimitedSquare);
    // Point j stands for the phase j / bandLimitedRowLength of one period. Every 512th point is
    // compared, which is enough to catch a wrong scale, sign or starting phase.
    for (int j = 0; j < bandLimitedRowLength; j += 512)
        EXPECT_NEAR(square[j], std::sin(2.0 * M_PI * j / bandLimitedRowLength), 1e-9);
}

TEST(Oscillators, ABandLimitedTableIsBuiltWhenAWaveFirstReadsIt)
{
    // The tables are shared by the whole process, so an earlier test may have left them built.
    freeBandLimitedWaveTables();
    DSPInfo dsp(48000, 64, 512, 2, 0, false);
    RecordingContext context(&dsp);
    // A sine, and a square with "Band Limited" off: no table.
    ToneGenerator tone;
    ASSERT_TRUE(tone.init(&context, &dsp));
    Parameter* wave = tone.getParameter(ToneGenerator::ParameterWaveType);
    Parameter* limited = tone.getParameter(ToneGenerator::ParameterBandLimited);
    // The switch goes off before the square is chosen. The other way round the square would be
    // selected while still band-limited, and its table would be built before the check for null.
    tone.setParameterBool(limited, false);
    tone.fireParameterUpdate(limited, true);
    tone.setParameterInt(wave, WaveSquare);
    tone.fireParameterUpdate(wave, true);
    for (int table = 0; table < BandLimitedWaveCount; ++table)
        EXPECT_EQ(bandLimitedWaveTable(table), nullptr) << table;

    // Turning "Band Limited" on builds the square's table only.
    tone.setParameterBool(limited, true);
    tone.fireParameterUpdate(limited, true);
    ASSERT_NE(bandLimitedWaveTable(BandLimitedSquare), nullptr);
    EXPECT_EQ(tone.getReadState(BandLimitedSquare)->table, bandLimitedWaveTable(BandLimitedSquare));
    EXPECT_EQ(bandLimitedWaveTable(BandLimitedSaw), nullptr);
    // The module has a read state for the saw from the start; what is missing until the saw is
    // chosen is the table it points to.
    EXPECT_EQ(tone.getReadState(BandLimitedSaw)->table, nullptr);

    // Choosing the saw builds its table.
    tone.setParameterInt(wave, WaveFallingSaw);
    tone.fireParameterUpdate(wave, true);
    // This equality would also hold between two null pointers, so the next line is needed to show
    // that a table exists.
    EXPECT_EQ(tone.getReadState(BandLimitedSaw)->table, bandLimitedWaveTable(BandLimitedSaw));
    EXPECT_NE(bandLimitedWaveTable(BandLimitedSaw), nullptr);
    // The triangle was not selected at any point, so its table must still be missing.
    EXPECT_EQ(bandLimitedWaveTable(BandLimitedTriangle), nullptr);
}

} // namespace
} // namespace zentor::test
