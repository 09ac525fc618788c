// The per-bin curves of the graph modules: the graph interface, the bin
// parameters' names, and the saved curve coming back resampled at another
// FFT size or sample rate, through a reopened patch and through a change of
// the settings in place; malformed and out-of-range saved data.

#include "SpectralRecovery.h"
#include "foundation/Constants.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/spectral/SpectralGraph.h"
#include "modules/spectral/SpectralGraphEditor.h"
#include "modules/spectral/SpectralGraphs.h"
#include "modules/spectral/SpectralUsingGraph.h"
#include "serialization/XMLSerializer.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/CommaLocale.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using CustomData = std::map<std::string, std::string>;

// The cast to a reference throws std::bad_cast for a module that is not a graph, so callers need
// no null check.
SpectralUsingGraph& graphOf(Trunel& module)
{
    return dynamic_cast<SpectralUsingGraph&>(module);
}

// Distinct values, exact in binary and in six decimals.
float curveValue(int32_t bin)
{
    // Bin 0 gives 3/32 = 0.09375 and bin 1 gives 10/32 = 0.3125. As 7 and 32 share no factor, 32
    // neighbouring bins all differ, and the pattern repeats from bin 32 on. A curve shifted by a
    // few bins therefore shows up.
    return float((bin * 7 + 3) % 32) / 32.0f;
}

// Gives -1 when the module has no such parameter. Curve values lie between 0 and 31/32, so a
// missing parameter cannot pass for a stored one.
float parameterValue(const Trunel& module, int32_t id)
{
    float value = -1.0f;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(value);
    return value;
}

// Draws only the first row. The indexes from getBinCount() upwards belong to further rows and stay
// as they were.
void drawCurve(SpectralUsingGraph& graph)
{
    for (int32_t b = 0; b < graph.getBinCount(); ++b)
        graph.setValue(b, curveValue(b));
}

// The custom data a graph EQ writes for the curve at these settings.
CustomData savedCurve(int sampleRate, int fftSize)
{
    ModuleBench bench(sampleRate, 256, fftSize, 2);
    SpectralUsingGraph& graph = graphOf(bench.create("com.zentor.SpectralGraphEditor"));
    drawCurve(graph);
    // preSave writes the curve and its settings into the custom data, so it must run before the
    // map is read. The map is returned by value and outlives the bench.
    graph.preSave();
    return graph.getCustomDataMap();
}

TEST(SpectralGraphs, BoundRowsCreateTheirTypes)
{
    // The number is the count of rows bound by bindSpectralGraphs; binding another graph type
    // means raising it.
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindSpectralGraphs), 7u);
    expectBuiltIntoTheProgram(bindSpectralGraphs);
}

// The floor is 0 and also catches NaN, but there is no ceiling: 1.5 is stored as drawn. Each write
// must reach three places: the row, the bin's own parameter and a parameter linked to it.
TEST(SpectralUsingGraph, SetValueFloorsAtTheMinimumAndFiresTheBinsParameter)
{
    ModuleBench bench(44100, 256, 512, 2);
    SpectralUsingGraph& graph = graphOf(bench.create("com.zentor.SpectralGraph"));
    SpectralGraph follower;
    Parameter* listener = follower.getParameter(4);
    graph.addParameterLink(4, listener);

    struct Case
    {
        float drawn;
        float stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{-0.5f, 0.0f}, Case{nan, 0.0f}, Case{0.25f, 0.25f}, Case{1.5f, 1.5f}})
    {
        SCOPED_TRACE(c.drawn);
        graph.setValue(4, c.drawn);
        EXPECT_EQ(graph.getValue(4), c.stored);
        EXPECT_EQ(parameterValue(graph, 4), c.stored);
        EXPECT_EQ(parameterValue(follower, 4), c.stored) << "the link followed";
    }
    // The follower is declared after the bench and so is destroyed first. Taking the link off here
    // keeps the graph from holding a pointer to a parameter that is gone.
    graph.removeParameterLink(4, listener);
}

// The two rows share one run of indexes, 0 to 511 for 256 bins. 517, 512, -1 and the smallest
// integer all lie outside it.
TEST(SpectralUsingGraph, IndexesOutsideTheRowsReadZeroAndWriteNothing)
{
    ModuleBench bench(44100, 256, 512, 2);
    SpectralUsingGraph& eq = graphOf(bench.create("com.zentor.SpectralGraphEditor"));
    const int32_t bins = eq.getBinCount();
    ASSERT_EQ(bins, 256);
    ASSERT_EQ(eq.getGraphCount(), 2);
    for (int32_t i = 0; i < 2 * bins; ++i)
        eq.setValue(i, 0.5f);
    for (int32_t index : {bins * 2 + 5, bins * 2, -1, std::numeric_limits<int32_t>::min()})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(eq.getValue(index), 0.0f);
        eq.setValue(index, 0.75f);
    }
    // Reading the whole range back shows that no write from outside was wrapped or clamped onto a
    // valid index.
    for (int32_t i = 0; i < 2 * bins; ++i)
        ASSERT_EQ(eq.getValue(i), 0.5f) << i;
    // Index 256 holds 0.5 in the row, yet the parameter with that id still reads 0. The result is
    // not -1, so the parameter exists but is not in use.
    EXPECT_EQ(parameterValue(eq, bins), 0.0f) << "row 1 has no parameters";
    // One bin spans 44100 / 512 = 86.1328125 Hz.
    EXPECT_FLOAT_EQ(eq.getBinFrequency(1), 86.1328125f);
    EXPECT_EQ(eq.getBinFrequency(-1), 0.0f);
    // 256 is a valid index for getValue, as the start of row 1, but it is not a bin, so it has no
    // frequency.
    EXPECT_EQ(eq.getBinFrequency(bins), 0.0f);
}

// The module has 8192 parameters whatever the FFT size, and only the first 256 are in use here.
// The frequency is written with six significant digits and padded to eight characters: bin 255 is
// 21963.867 Hz and reads " 21963.9".
TEST(SpectralUsingGraph, BinParametersInUseAreNamedByTheirFrequency)
{
    ModuleBench bench(44100, 256, 512, 2);
    Trunel& graph = bench.create("com.zentor.SpectralGraph");
    struct Case
    {
        int32_t id;
        const char* name;
        const char* disabled;
        bool listed;
    };
    for (const Case& c :
         {Case{0, "Mag for        0 Hz", "0", true}, Case{1, "Mag for  86.1328 Hz", "0", true},
          Case{255, "Mag for  21963.9 Hz", "0", true}, Case{256, "unused", "1", false},
          Case{8191, "unused", "1", false}})
    {
        SCOPED_TRACE(c.id);
        Parameter* parameter = graph.getParameter(c.id);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getName(), c.name);
        std::string disabled;
        EXPECT_TRUE(parameter->getAttribute(ParameterAttributes::isDisabled, disabled));
        EXPECT_EQ(disabled, c.disabled);
        EXPECT_EQ(parameter->isExposed(), c.listed);
        // The parameters are not saved themselves; the curve goes into the custom data as one
        // text, which postLoad reads back.
        EXPECT_FALSE(parameter->isSaved());
    }
    EXPECT_EQ(graph.getParameter(8192), nullptr);
}

TEST(SpectralUsingGraph, SavesTheSettingsAndOneTextPerBin)
{
    ModuleBench bench(44100, 256, 512, 2);
    SpectralUsingGraph& graph = graphOf(bench.create("com.zentor.SpectralGraphEditor"));
    graph.setValue(0, 0.25f);
    graph.setValue(1, 1.0f);
    // Six decimals would turn this value into 0, so the text has to switch to a form with enough
    // digits to give the same float back.
    graph.setValue(2, 1e-7f);
    graph.setValue(256, 0.5f); // the display row is not saved
    graph.preSave();
    const CustomData& data = graph.getCustomDataMap();
    EXPECT_EQ(data.at("SampleRate"), "44100");
    EXPECT_EQ(data.at("FFTSize"), "512");
    const std::string& text = data.at("valuesForBin");
    // rfind with position 0 can only match at the very start, so this tests the prefix without
    // searching the rest of the text.
    EXPECT_EQ(text.rfind("0.250000,1.0,1.0000000116860974e-07,0.0,", 0), 0u) << text.substr(0, 60);
    ASSERT_EQ(text.back(), ',');
    size_t commas = 0;
    for (char c : text)
        commas += c == ',';
    // A comma follows each value, the last one included, so the commas count the values. With the
    // display row there would be 512.
    EXPECT_EQ(commas, 256u);
}

// The earlier value of a bin before the curve was restored.
using Earlier = std::function<float(int32_t bin)>;
using Expected = std::function<float(int32_t bin, const Earlier& earlier)>;

// One change from saved settings to new ones, with the value each new bin must have. The function
// also gets the earlier values, for bins the saved curve does not reach.
struct ResampleCase
{
    const char* name;
    int fromRate;
    int fromSize;
    int toRate;
    int toSize;
    Expected expected;
};

// The midpoint between saved bin i and the next: for i = 0, (0.09375 + 0.3125) / 2 = 0.203125. The
// last saved bin has no neighbour above and gives its own value.
float halfway(int32_t i, int32_t savedBins)
{
    return i + 1 < savedBins ? curveValue(i) + (curveValue(i + 1) - curveValue(i)) / 2.0f : curveValue(i);
}

// At twice the size, new bin 3 lies at 129.2 Hz, halfway between saved bins 1 and 2. At half the
// size two saved bins are averaged, but at twice the rate the upper of the two is taken: new bin 1
// gets saved bin 3. There the saved curve ends at 22050 Hz, which is new bin 128, so the bins from
// there on keep their earlier value.
const ResampleCase resampleCases[] = {
    {"same settings", 44100, 512, 44100, 512, [](int32_t b, const Earlier&) { return curveValue(b); }},
    {"twice the size", 44100, 512, 44100, 1024,
     [](int32_t b, const Earlier&) { return b % 2 == 0 ? curveValue(b / 2) : halfway(b / 2, 256); }},
    {"half the size", 44100, 1024, 44100, 512,
     [](int32_t b, const Earlier&) { return (curveValue(2 * b) + curveValue(2 * b + 1)) * 0.5f; }},
    {"twice the rate", 44100, 512, 88200, 512,
     [](int32_t b, const Earlier& earlier) { return b < 128 ? curveValue(2 * b + 1) : earlier(b); }},
    {"half the rate", 44100, 512, 22050, 512,
     [](int32_t b, const Earlier& earlier)
     {
         if (b % 2 == 0)
             return curveValue(b / 2);
         // New bin 255 is the exception among the odd bins: it is not interpolated but keeps its
         // earlier value. Bin 253 is still the midpoint of saved bins 126 and 127.
         return b < 255 ? halfway(b / 2, 256) : earlier(b);
     }},
};

// Compares both the row and the bin's parameter, since a restored curve has to reach both. It
// stops after five wrong bins, so a curve that is wrong throughout does not flood the log.
void expectCurve(const SpectralUsingGraph& graph, const ResampleCase& c, const Earlier& earlier)
{
    // The expectations are written for this bin count; with another one the loop would compare
    // unrelated bins.
    ASSERT_EQ(graph.getBinCount(), c.toSize / 2);
    int wrong = 0;
    for (int32_t b = 0; b < graph.getBinCount() && wrong < 5; ++b)
    {
        const float expected = c.expected(b, earlier);
        if (graph.getValue(b) != expected || parameterValue(graph, b) != expected)
        {
            ++wrong;
            ADD_FAILURE() << "bin " << b << ": row " << graph.getValue(b) << ", parameter "
                          << parameterValue(graph, b) << ", expected " << expected;
        }
    }
}

TEST(SpectralUsingGraph, ACurveComesBackResampledInAReloadedModule)
{
    // Commas separate the saved values, so a decimal comma would split each number in two. The
    // locale stays in force for both saving and loading.
    CommaLocale comma;
    for (const ResampleCase& c : resampleCases)
    {
        SCOPED_TRACE(c.name);
        const CustomData saved = savedCurve(c.fromRate, c.fromSize);
        ModuleBench bench(c.toRate, 256, c.toSize, 2);
        SpectralUsingGraph& graph = graphOf(bench.create("com.zentor.SpectralGraphEditor"));
        for (const auto& entry : saved)
            graph.setCustomData(entry.first, entry.second);
        // postLoad comes after all entries are set, because the values can only be placed with the
        // saved sample rate and FFT size known.
        graph.postLoad();
        // The module is new, so bins the saved curve does not reach are still 0.
        expectCurve(graph, c, [](int32_t) { return 0.0f; });
    }
}

TEST(SpectralUsingGraph, ACurveComesBackResampledAfterASettingsChange)
{
    for (const ResampleCase& c : resampleCases)
    {
        SCOPED_TRACE(c.name);
        ModuleBench bench(c.fromRate, 256, c.fromSize, 2);
        SpectralUsingGraph& graph = graphOf(bench.create("com.zentor.SpectralGraphEditor"));
        drawCurve(graph);
        // Taken before the change, as getBinCount() follows the new settings afterwards.
        const int32_t oldBins = graph.getBinCount();
        bench.changeSettings(c.toRate, 256, c.toSize, 2, false);
        // Bin 1 lies at the sample rate divided by the FFT size, so its name shows that the
        // parameters were renamed: 88200 / 512 = 172.266 and 22050 / 512 = 43.0664.
        EXPECT_EQ(graph.getParameter(1)->getName(), c.toRate == 44100 && c.toSize == 1024
                                                        ? "Mag for  43.0664 Hz"
                                                    : c.toRate == 88200 ? "Mag for  172.266 Hz"
                                                    : c.toRate == 22050 ? "Mag for  43.0664 Hz"
                                                                        : "Mag for  86.1328 Hz");
        // Renaming leaves the parameters' values: the bins a new curve does
        // not reach keep the old curve's.
        expectCurve(graph, c, [oldBins](int32_t b) { return b < oldBins ? curveValue(b) : 0.0f; });
    }
}

TEST(SpectralUsingGraph, ACurveSurvivesTheWrittenPatchUnderTheCommaLocale)
{
    CommaLocale comma;
    PatchRoundTrip round;
    auto* eq = new SpectralGraphEditor();
    round.add(eq);
    drawCurve(*eq);
    // 0.1 has no exact binary form, unlike the drawn values. Its text "0.100000" must still read
    // back as the same float.
    eq->setValue(3, 0.1f);
    Trunel* loaded = round.reopen();
    ASSERT_NE(loaded, nullptr);
    SpectralUsingGraph& graph = graphOf(*loaded);
    EXPECT_NE(round.savedText().find("0.100000,"), std::string::npos) << "points in the saved text";
    for (int32_t b = 0; b < graph.getBinCount(); ++b)
        ASSERT_EQ(graph.getValue(b), b == 3 ? 0.1f : curveValue(b)) << b;
}

TEST(SpectralUsingGraph, APatchOpenedUnderOtherSettingsResamplesTheCurve)
{
    PatchRoundTrip round;
    auto* eq = new SpectralGraphEditor();
    round.add(eq);
    drawCurve(*eq);
    // The reopened module itself is not used; the step is there for the saved text, which is read
    // afterwards and loaded under other settings.
    ASSERT_NE(round.reopen(), nullptr);
    TempFolder folder;
    const std::string path = folder.write("saved.trunel", round.savedText());
    // An FFT size of 1024 where the patch was saved with 512, at the same sample rate.
    DSPInfo dsp(44100, 256, 1024, 2, 0, false);
    RecordingContext context(&dsp);
    XMLSerializer reader;
    reader.setWholeDocument(true);
    std::unique_ptr<GroupHandle> loaded = reader.load(path, &context, nullptr);
    ASSERT_TRUE(loaded);
    loaded->get()->loadCustomColour();
    ASSERT_EQ(loaded->get()->getChildren().size(), 1u);
    SpectralUsingGraph& graph = graphOf(*loaded->get()->getChildren().begin()->second);
    // Picks "twice the size" by its position in resampleCases, so reordering that table changes
    // what is expected here.
    expectCurve(graph, resampleCases[1], [](int32_t) { return 0.0f; });
}

TEST(SpectralUsingGraph, PresetsKeepTheirOwnCurves)
{
    PatchRoundTrip round;
    auto* eq = new SpectralGraphEditor();
    round.add(eq);
    eq->setValue(7, 0.25f);
    // The preset takes the curve as drawn at this moment. The later change of bin 7 to 0.75 must
    // not reach it.
    eq->addPreset(false, false);
    eq->setValue(7, 0.75f);
    eq->addPreset(false, false);
    Trunel* loaded = round.reopen();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->getPresets().size(), 2u);
    for (size_t p = 0; p < 2; ++p)
    {
        SCOPED_TRACE(p);
        const Preset& preset = *loaded->getPresets()[p];
        const std::string& text = preset.customData.at("valuesForBin");
        // Seven times "0.0," makes 28 characters for bins 0 to 6, and the remaining four are the
        // start of bin 7's value.
        EXPECT_EQ(text.substr(0, 32),
                  std::string("0.0,0.0,0.0,0.0,0.0,0.0,0.0,") + (p == 0 ? "0.25" : "0.75"));
        // A preset holds the curve twice, in the custom text and as parameter values, and the two
        // must agree.
        EXPECT_EQ(preset.values.at(7).doubleValue, p == 0 ? 0.25 : 0.75);
    }
}

TEST(SpectralUsingGraph, MalformedValuesReadWhatConvertedAndLog)
{
    ModuleBench bench(44100, 256, 512, 2);
    SpectralUsingGraph& graph = graphOf(bench.create("com.zentor.SpectralGraphEditor"));
    // With a curve already drawn, the zeros checked below show that the load replaced the bins and
    // did not just leave them alone.
    drawCurve(graph);
    LogCapture log;
    // The unreadable middle entry becomes 0 but keeps its place, so 0.25 still lands in bin 2.
    // Bins without a value are set to 0.
    graph.setCustomData("valuesForBin", "0.5,abc,0.25,");
    graph.postLoad();
    EXPECT_EQ(log.count("SpectralUsingGraph::internalLoad1"), 1u);
    EXPECT_EQ(log.count("SpectralUsingGraph::internalLoad3"), 1u) << "3 values for 256 bins";
    EXPECT_EQ(graph.getValue(0), 0.5f);
    EXPECT_EQ(graph.getValue(1), 0.0f);
    EXPECT_EQ(graph.getValue(2), 0.25f);
    for (int32_t b = 3; b < graph.getBinCount(); ++b)
        ASSERT_EQ(graph.getValue(b), 0.0f) << b;
}

// Each case spoils one of the two saved settings and leaves the other valid. 1000 is no power of
// two, 256 and 262144 are powers of two but out of range, and "44100.5" must not be read as 44100.
TEST(SpectralUsingGraph, SavedSettingsOutOfRangeLoadNothing)
{
    struct Case
    {
        const char* key;
        const char* text;
    };
    for (const Case& c :
         {Case{"FFTSize", "0"}, Case{"FFTSize", "-512"}, Case{"FFTSize", "1000"}, Case{"FFTSize", "256"},
          Case{"FFTSize", "262144"}, Case{"FFTSize", "99999999999999999999"}, Case{"SampleRate", "0"},
          Case{"SampleRate", "-44100"}, Case{"SampleRate", "2000000"}, Case{"SampleRate", "44100.5"},
          Case{"SampleRate", "nan"}})
    {
        SCOPED_TRACE(std::string(c.key) + " " + c.text);
        ModuleBench bench(44100, 256, 512, 2);
        SpectralUsingGraph& graph = graphOf(bench.create("com.zentor.SpectralGraphEditor"));
        drawCurve(graph);
        CustomData saved = savedCurve(44100, 512);
        std::string zeros;
        for (int i = 0; i < 256; ++i)
            zeros += "0.0,";
        // The saved values are all 0 and the drawn curve is not, so a load that went ahead in
        // spite of the bad setting would wipe the curve and be noticed.
        saved["valuesForBin"] = zeros;
        saved[c.key] = c.text;
        for (const auto& entry : saved)
            graph.setCustomData(entry.first, entry.second);
        LogCapture log;
        graph.postLoad();
        // Refusing the data is reported once, and the curve drawn before stays in place.
        EXPECT_EQ(log.count("SpectralUsingGraph::internalLoad3"), 1u);
        for (int32_t b = 0; b < graph.getBinCount(); ++b)
            ASSERT_EQ(graph.getValue(b), curveValue(b)) << b;
    }
}

// An FFT size of 32768 gives 16384 bins but there are only 8192 parameters. Bins from 8192 on live
// in the row alone and must still be saved and loaded.
TEST(SpectralUsingGraph, BinsBeyondTheParametersUseTheRowAlone)
{
    ModuleBench bench(44100, 256, 32768, 2);
    SpectralUsingGraph& graph = graphOf(bench.create("com.zentor.SpectralGraphEditor"));
    ASSERT_EQ(graph.getBinCount(), 16384);
    graph.setValue(100, 0.25f);
    graph.setValue(10000, 0.5f);
    graph.setValue(16383, 0.75f);
    EXPECT_EQ(graph.getValue(10000), 0.5f);
    // 10000 - 8192 = 1808 is the parameter a wrapped id would hit.
    EXPECT_EQ(parameterValue(graph, 10000 - 8192), 0.0f) << "no other bin's parameter took it";
    graph.preSave();
    const CustomData saved = graph.getCustomDataMap();
    ModuleBench reloaded(44100, 256, 32768, 2);
    SpectralUsingGraph& copy = graphOf(reloaded.create("com.zentor.SpectralGraphEditor"));
    for (const auto& entry : saved)
        copy.setCustomData(entry.first, entry.second);
    copy.postLoad();
    EXPECT_EQ(copy.getValue(100), 0.25f);
    EXPECT_EQ(copy.getValue(10000), 0.5f);
    EXPECT_EQ(copy.getValue(16383), 0.75f);
    // The same bin again after loading, where a wrapped write would have left 0.5.
    EXPECT_EQ(copy.getValue(1808), 0.0f);
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

// Every graph type under inputs and values no control offers: NaN,
// infinities and huge numbers on the inputs, in linked parameters and
// drawn values; clean under the sanitizers and the real-time guard, and
// afterwards, with ordinary inputs, values and parameters, every output is
// finite.
TEST(SpectralGraphs, EveryTypeSurvivesExtremeInputsAndValues)
{
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e30f,
                            -1e30f,
                            3e9f};
    for (const char* type :
         {"com.zentor.SpectralGraph", "com.zentor.SpectralGraphAnalyzer_1",
          "com.zentor.SpectralGraphAnalyzer_2", "com.zentor.SpectralGraphAnalyzer_4",
          "com.zentor.SpectralGraphEditor", "com.zentor.SpectralBinDelay", "com.zentor.SpectralBinDelay2"})
    {
        SCOPED_TRACE(type);
        ModuleBench bench(44100, 64, 512, 4);
        SpectralUsingGraph& graph = graphOf(bench.create(type));
        // These ids sit at the edges: the first and last bin in use, the first unused one, and
        // both sides of 8192. Types with fewer parameters return null for the higher ids, and the
        // loop below skips those.
        const std::vector<int32_t> driven = {0, 1, 255, 256, 8191, 8192, 8193, 3 * 8192 + 255};
        // Has to be taken before the extreme values are set, so that the ordinary ones can be put
        // back for the final check.
        const auto kept = keptParameters(graph, driven);
        for (int32_t kind : {ChannelKindMagnitude, ChannelKindFrequency})
            for (int i = 0; i < graph.getChannelCount(ChannelDirectionInput, kind); ++i)
                bench.setSpectralInput(kind, i,
                                       [&values](uint64_t block, uint32_t, float* bins, uint32_t count)
                                       {
                                           // The block number shifts the pattern by one, so a
                                           // given place in the buffer meets all six values in six
                                           // successive blocks. The 6 must match the length of
                                           // values.
                                           for (uint32_t k = 0; k < count; ++k)
                                               bins[k] = values[(block + k) % 6];
                                       });
        for (float value : values)
        {
            for (int32_t id : driven)
                if (Parameter* parameter = graph.getParameter(id))
                {
                    parameter->setValue(double(value));
                    // The module is told of the change explicitly, so its own handling of the
                    // extreme value runs too, not just the parameter's.
                    graph.parameterUpdate(id, parameter);
                }
            // Depending on the type's row count some of these indexes lie outside the rows, and -3
            // does for each type; such writes must have no effect.
            for (int32_t index : {0, 2, 255, 256, 511, 1023, -3})
                graph.setValue(index, value);
            // Hold is on for infinity, 1e30 and 3e9 and off for the others, NaN included, since
            // comparing NaN gives false. Both states thus meet extreme values.
            graph.setHold(value > 0.0f);
            bench.runCycles(9);
            graph.clearDisplay();
            bench.guiIdle();
        }
        // Saving and loading run while the extreme values are still in the curve, so they also
        // pass through the text form.
        graph.preSave();
        graph.postLoad();
        // The drawn curve keeps what was drawn; a finite one again, and the
        // outputs are finite.
        for (int32_t index = 0; index < 1024; ++index)
            graph.setValue(index, 0.5f);
        // Hold is released before the recovery check, so the display is free to take in ordinary
        // values again.
        graph.setHold(false);
        expectRecoversFromExtremes(bench, graph, kept);
    }
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

TEST(SpectralGraphs, EachTypeAsksThePanelFactoryForItsPanel)
{
    // Records the panel names it is asked for and builds nothing. The window and the module are
    // ignored, which is why createGUI can be given a null parent.
    struct Panels : ModulePanelFactory
    {
        ContainedGUI* createModulePanel(const std::string& panel, Trunel&, wxWindow*, int) override
        {
            asked.push_back(panel);
            return nullptr;
        }
        std::vector<std::string> asked;
    } panels;
    setModulePanelFactory(&panels);
    for (const char* type : {"com.zentor.SpectralGraph", "com.zentor.SpectralBinDelay2",
                             "com.zentor.SpectralGraphAnalyzer_2", "com.zentor.SpectralGraphEditor"})
    {
        ModuleBench bench(44100, 256, 512, 2);
        EXPECT_EQ(bench.create(type).createGUI(nullptr), nullptr) << "no generic panel here";
    }
    // The factory is a local object, so the global pointer must be cleared before the test ends.
    // The checks in the loop are EXPECT, not ASSERT, so a failure there does not skip this line.
    setModulePanelFactory(nullptr);
    // The names come in the order of the types above. The plain graph and the bin delay share one
    // panel, while the analyzer and the editor each ask for their own.
    EXPECT_EQ(panels.asked, (std::vector<std::string>{"SpectralGraphGUI", "SpectralGraphGUI",
                                                      "SpectralDisplayGraphGUI", "SpectralEditorGraphGUI"}));
}

} // namespace
} // namespace zentor::test
