// The spectral graph: the drawn curve in every frame with the frequencies of
// its drawn bins, and the first frame of a phase-vocoder file of the media
// pool loaded into it, chosen, unloaded and outlived by a settings change.

#include "modules/spectral/SpectralGraph.h"
#include "media/MediaPool.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The entry for no file, which stands first among the choices. The leading spaces belong to the
// text, and it is compared and set as a whole.
const std::string kNone = "        None";

float fileAmplitude(int32_t bin)
{
    // Sixteenths from 0.0625 to 0.5 are exact as floats, so the tests can compare with equality
    // even after the scaling by a power of two in the file. None is 0, so a loaded bin cannot be
    // mistaken for an empty one.
    return float(bin % 8 + 1) / 16.0f;
}

float fileFrequency(int32_t bin)
{
    // Whole numbers, again exact, and different from the bin centres: bin 1 has 103 Hz, where the
    // centre of a 512-point FFT at 44100 Hz is 86.13 Hz.
    return 100.0f + float(bin) * 3.0f;
}

// A phase-vocoder file of `frames` frames of frame size n, written as the
// spectral freeze writes it; frame 0 holds fileAmplitude and fileFrequency,
// later frames 0.
std::string writePVOC(const TempFolder& folder, const std::string& name, int32_t n, int32_t frames)
{
    // A frame holds n / 2 + 1 pairs of amplitude and frequency, two four-byte floats each. For n =
    // 512 that is 257 pairs or 2056 bytes, the same number that n * 4 + 8 writes into the header.
    const int32_t pairs = n / 2 + 1;
    std::vector<uint8_t> bytes(56 + size_t(frames) * size_t(pairs) * 8);
    // Copies the value's bytes as they are, so the type of the argument decides whether an integer
    // or a float is stored. That is why the literals below are cast; a double would not compile.
    const auto put = [&bytes](size_t at, auto value)
    {
        static_assert(sizeof(value) == 4, "four-byte fields");
        std::memcpy(bytes.data() + at, &value, 4);
    };
    put(0, int32_t(517730));
    put(4, int32_t(56));
    // The size of the data after the 56 header bytes: for n = 512 and two frames, 514 x 2 x 4 =
    // 4112, which is also 2 x 2056.
    put(8, int32_t((n + 2) * frames * 4));
    put(12, int32_t(36));
    put(16, 44100.0f);
    put(20, int32_t(1));
    put(24, n);
    put(28, n / 2);
    put(32, n * 4 + 8);
    put(36, int32_t(7));
    put(40, 0.0f);
    put(44, 22050.0f);
    put(48, int32_t(1));
    // The last pair stays 0, so n / 2 bins are filled. Without the test on frames, a file of no
    // frames would be written past the end of a buffer that holds the header alone.
    for (int32_t b = 0; b + 1 < pairs && frames > 0; ++b)
    {
        // Amplitudes are stored multiplied by the frame size; the graph is expected to show them
        // without that factor.
        put(56 + size_t(b) * 8, fileAmplitude(b) * float(n));
        put(60 + size_t(b) * 8, fileFrequency(b));
    }
    const std::string path = folder.path() + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Loads files into the pool for a test and unloads them after it.
class GraphPoolFiles
{
public:
    // The pool is one instance shared by the whole program, so files left in it would show up in
    // other tests' choices. The list of file types is built before the first load.
    GraphPoolFiles() { Singleton<MediaPool>::instance().buildFileTypeList(); }
    // This body runs before the members are destroyed, so the files are unloaded while their
    // folder still exists.
    ~GraphPoolFiles()
    {
        for (const std::string& path : loaded)
            Singleton<MediaPool>::instance().unload(path);
    }
    // With the default of two frames the second one is all zeros, so a graph that read the wrong
    // frame would show an empty curve.
    std::string add(const std::string& name, int32_t n, int32_t frames = 2)
    {
        const std::string path = writePVOC(folder, name, n, frames);
        EXPECT_EQ(Singleton<MediaPool>::instance().load(path), MediaPool::kLoaded) << path;
        loaded.push_back(path);
        return path;
    }
    void unload(const std::string& path)
    {
        EXPECT_TRUE(Singleton<MediaPool>::instance().unload(path));
        // Forgetting the path keeps the destructor from unloading the same file twice.
        loaded.erase(std::find(loaded.begin(), loaded.end(), path));
    }

private:
    TempFolder folder;
    std::vector<std::string> loaded;
};

std::vector<std::string> choicesOf(const Trunel& module)
{
    return module.getParameter(SpectralGraph::ParameterPVOCFile)->getChoices();
}

std::string chosen(const Trunel& module)
{
    std::string text;
    module.getParameter(SpectralGraph::ParameterPVOCFile)->getValue(text);
    return text;
}

TEST(SpectralGraph, EveryFrameCarriesTheCurveAndTheFrequenciesOfItsDrawnBins)
{
    ModuleBench bench(44100, 512, 512, 4);
    SpectralGraph& graph = dynamic_cast<SpectralGraph&>(bench.create("com.zentor.SpectralGraph"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    graph.setValue(3, 0.5f);
    graph.setValue(4, 1.0f);
    // NaN is set past the graph's setValue, directly on the parameter; the parameters of the curve
    // have the bin numbers as their ids.
    graph.getParameter(5)->setValue(nan); // as a link may set it
    graph.parameterUpdate(5, graph.getParameter(5));
    bench.run(2);
    const std::vector<float>& magnitudes = bench.spectralOutput(ChannelKindMagnitude, 0);
    const std::vector<float>& frequencies = bench.spectralOutput(ChannelKindFrequency, 0);
    const size_t frames = magnitudes.size() / 256;
    ASSERT_GT(frames, 2u);
    for (size_t frame = 0; frame < frames; ++frame)
        for (int32_t b = 0; b < 256; ++b)
        {
            const size_t at = frame * 256 + size_t(b);
            // Bin 5 does not count as drawn although its magnitude is NaN: the value goes out as
            // it is, but its frequency stays 0 like that of an empty bin.
            const bool drawn = b == 3 || b == 4;
            // NaN is unequal to itself, so the comparison below cannot be used for this bin.
            if (b == 5)
                EXPECT_TRUE(std::isnan(magnitudes[at]));
            else
                ASSERT_EQ(magnitudes[at], b == 3 ? 0.5f : b == 4 ? 1.0f : 0.0f) << frame << " " << b;
            ASSERT_EQ(frequencies[at], drawn ? graph.getBinFrequency(b) : 0.0f) << frame << " " << b;
        }
    EXPECT_FLOAT_EQ(frequencies[3], 3 * 86.1328125f);
}

TEST(SpectralGraph, OffersThePoolsFilesAndFollowsItsLoadsAndUnloads)
{
    // Declared before the bench, and therefore destroyed after it: the graph is gone by the time
    // the remaining files are unloaded.
    GraphPoolFiles files;
    const std::string first = files.add("first.pv", 512);
    ModuleBench bench(44100, 256, 512, 2);
    Trunel& graph = bench.create("com.zentor.SpectralGraph");
    EXPECT_EQ(choicesOf(graph), (std::vector<std::string>{kNone, "first.pv"}));
    EXPECT_EQ(chosen(graph), kNone);
    const std::string second = files.add("second.pv", 512);
    // Nothing was called on the graph or the bench since the load, so the graph has to learn of
    // new files from the pool itself.
    EXPECT_EQ(choicesOf(graph), (std::vector<std::string>{kNone, "first.pv", "second.pv"}));
    bench.setParameterText(SpectralGraph::ParameterPVOCFile, "second.pv");
    // Removing the first file moves the second from place 2 to place 1 in the choices. The choice
    // must follow the name and not the place.
    files.unload(first);
    EXPECT_EQ(choicesOf(graph), (std::vector<std::string>{kNone, "second.pv"}));
    EXPECT_EQ(chosen(graph), "second.pv") << "another file's unload keeps the choice";
    const Parameter* file = graph.getParameter(SpectralGraph::ParameterPVOCFile);
    std::string attribute;
    EXPECT_TRUE(file->getAttribute("isMediaPoolPVOC", attribute) && attribute == "1");
    EXPECT_TRUE(file->getAttribute("isFilename", attribute) && attribute == "1");
}

TEST(SpectralGraph, AFilesFirstFrameFillsTheBinsWithoutResampling)
{
    struct Case
    {
        int32_t fileSize;
        int32_t fileBins;
    };
    // The bench has 256 bins, so the files hold half as many, exactly as many and twice as many.
    for (const Case& c : {Case{256, 128}, Case{512, 256}, Case{1024, 512}})
    {
        SCOPED_TRACE(c.fileSize);
        GraphPoolFiles files;
        files.add("curve.pv", c.fileSize);
        ModuleBench bench(44100, 256, 512, 2);
        SpectralGraph& graph = dynamic_cast<SpectralGraph&>(bench.create("com.zentor.SpectralGraph"));
        // 0.75 is above any amplitude in the file, so a bin that kept its old value would be
        // noticed.
        for (int32_t b = 0; b < 256; ++b)
            graph.setValue(b, 0.75f);
        bench.setParameterText(SpectralGraph::ParameterPVOCFile, "curve.pv");
        for (int32_t b = 0; b < 256; ++b)
        {
            const bool fromFile = b < c.fileBins;
            // File bin b goes to graph bin b. Where the file of 128 bins ends, the rest is cleared
            // rather than left at 0.75 or filled by stretching, and the upper half of the 512 is
            // dropped.
            ASSERT_EQ(graph.getValue(b), fromFile ? fileAmplitude(b) : 0.0f) << b;
            // The parameter has to follow the loaded bin; -1 is not a value of the curve, so an
            // unread result would fail.
            float parameter = -1.0f;
            graph.getParameter(b)->getValue(parameter);
            ASSERT_EQ(parameter, graph.getValue(b)) << b;
            if (fromFile)
            {
                ASSERT_EQ(graph.getBinFrequency(b), fileFrequency(b)) << b;
            }
        }
        bench.run(1);
        const std::vector<float>& frequencies = bench.spectralOutput(ChannelKindFrequency, 0);
        EXPECT_EQ(frequencies[1], fileFrequency(1)) << "the file's frequencies replace the centres";
        // With the smallest file bin 255 is empty, so its frequency goes out as 0; the others give
        // 100 + 255 x 3 = 865 Hz.
        EXPECT_EQ(frequencies[255], c.fileBins > 255 ? fileFrequency(255) : 0.0f);
    }
}

TEST(SpectralGraph, NoneAnUnloadedChoiceAndAnEmptyFileKeepTheCurve)
{
    GraphPoolFiles files;
    const std::string path = files.add("curve.pv", 512);
    files.add("empty.pv", 512, 0);
    ModuleBench bench(44100, 256, 512, 2);
    SpectralGraph& graph = dynamic_cast<SpectralGraph&>(bench.create("com.zentor.SpectralGraph"));
    graph.setValue(0, 0.5f);
    bench.setParameterText(SpectralGraph::ParameterPVOCFile, "empty.pv");
    EXPECT_EQ(graph.getValue(0), 0.5f) << "a file without frames loads nothing";
    bench.setParameterText(SpectralGraph::ParameterPVOCFile, "curve.pv");
    ASSERT_EQ(graph.getValue(9), fileAmplitude(9));
    // Choosing no file again leaves the loaded curve and its frequencies in place: bin 9 keeps
    // 0.125 and 127 Hz, not its centre of about 775 Hz.
    bench.setParameterText(SpectralGraph::ParameterPVOCFile, kNone);
    EXPECT_EQ(graph.getValue(9), fileAmplitude(9));
    EXPECT_EQ(graph.getBinFrequency(9), fileFrequency(9));
    bench.setParameterText(SpectralGraph::ParameterPVOCFile, "curve.pv");
    // Unloading the chosen file resets the choice, but the curve was taken over when the file was
    // loaded and outlives it.
    files.unload(path);
    EXPECT_EQ(chosen(graph), kNone);
    EXPECT_EQ(choicesOf(graph), (std::vector<std::string>{kNone, "empty.pv"}));
    for (int32_t b = 0; b < 256; ++b)
        ASSERT_EQ(graph.getValue(b), fileAmplitude(b)) << b;
}

TEST(SpectralGraph, AfterASettingsChangeTheSavedCurveWinsOverTheFile)
{
    GraphPoolFiles files;
    files.add("curve.pv", 512);
    ModuleBench bench(44100, 256, 512, 2);
    SpectralGraph& graph = dynamic_cast<SpectralGraph&>(bench.create("com.zentor.SpectralGraph"));
    bench.setParameterText(SpectralGraph::ParameterPVOCFile, "curve.pv");
    // Two edits on top of the file make the saved curve differ from what loading the file again
    // would give.
    graph.setValue(10, 0.0f);
    graph.setValue(11, 1.0f);
    bench.changeSettings(44100, 256, 1024, 2, false);
    // Doubling the FFT halves the bin width, so old bin b lies at new bin 2b: the edits in 10 and
    // 11 move to 20 and 22, and 21 between them becomes 0.5. A reloaded file would show 5 / 16 in
    // bin 20.
    ASSERT_EQ(graph.getBinCount(), 512);
    EXPECT_EQ(graph.getValue(20), 0.0f);
    EXPECT_EQ(graph.getValue(21), 0.5f);
    EXPECT_EQ(graph.getValue(22), 1.0f);
    EXPECT_EQ(graph.getValue(2), fileAmplitude(1));
    // Frequencies are still taken by bin number, so bin 20 has 160 Hz and not the frequency that
    // old bin 10 had.
    EXPECT_EQ(graph.getBinFrequency(20), fileFrequency(20)) << "the file's frequencies stay";
}

TEST(SpectralGraph, ALargeFFTLoadsEveryBinOfALargeFile)
{
    GraphPoolFiles files;
    files.add("large.pv", 32768, 1);
    ModuleBench bench(44100, 256, 32768, 2);
    SpectralGraph& graph = dynamic_cast<SpectralGraph&>(bench.create("com.zentor.SpectralGraph"));
    bench.setParameterText(SpectralGraph::ParameterPVOCFile, "large.pv");
    // First and last bin, the two sides of bin 8192 and one in between. The amplitudes at 8191 and
    // 8192 are 0.5 and 0.0625, so a shift by one bin would show.
    for (int32_t b : {0, 8191, 8192, 12345, 16383})
    {
        SCOPED_TRACE(b);
        EXPECT_EQ(graph.getValue(b), fileAmplitude(b));
        EXPECT_EQ(graph.getBinFrequency(b), fileFrequency(b));
    }
    bench.run(1);
    // The bin also has to arrive in the output, not just in the graph's own values.
    EXPECT_EQ(bench.spectralOutput(ChannelKindMagnitude, 0)[12345], fileAmplitude(12345));
}

} // namespace
} // namespace zentor::test
