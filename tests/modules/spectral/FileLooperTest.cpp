// The spectral file looper: the file frames each block plays from an
// alignment, the bins a file of another size fills, a file without frames,
// and the pending file that process or idle takes.

#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "model/parameters/Parameter.h"
#include "modules/spectral/SpectralFileLooper.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr uint32_t kLooperBins = 256;

// Frame 0 starts at 0.01 rather than 0, so a played frame 0 differs from silence. The bin part
// stays below one frame step: at 512 bins it adds at most 0.00511, against 0.01 between frames.
float frameAmplitude(int32_t frame, int32_t bin)
{
    return float(frame + 1) * 0.01f + float(bin) * 1e-5f;
}

// Whole numbers that a float holds exactly, so playedFrames can compare them with ==. Frame 2, bin
// 5 gives 2005.
float frameFrequency(int32_t frame, int32_t bin)
{
    return float(frame) * 1000.0f + float(bin);
}

// An analysis file of `frames` frames of frame size n in the freeze's layout.
// Amplitudes are scaled by `scale`.
std::string writeFile(const TempFolder& folder, const std::string& name, int32_t n, int32_t frames,
                      float scale)
{
    // One amplitude and frequency pair for each bin plus one at half the sample rate: n 512 gives
    // 257 pairs, 2056 bytes a frame.
    const int32_t pairs = n / 2 + 1;
    // Zeroed from the start, which covers what is not written below: the four bytes at offset 52
    // and the last pair of each frame.
    std::vector<uint8_t> bytes(56 + size_t(frames) * size_t(pairs) * 8);
    // Copies four bytes whatever the type of the value, so callers pass an int32_t or a float; a
    // double would be cut in half.
    const auto put = [&bytes](size_t at, auto value) { std::memcpy(bytes.data() + at, &value, 4); };
    const int32_t header[] = {517730, 56, (n + 2) * frames * 4, 36};
    for (size_t i = 0; i < 4; ++i)
        put(i * 4, header[i]);
    put(16, 44100.0f);
    const int32_t more[] = {1, n, n / 2, n * 4 + 8, 7};
    for (size_t i = 0; i < 5; ++i)
        put(20 + i * 4, more[i]);
    put(40, 0.0f);
    put(44, 22050.0f);
    put(48, int32_t(1));
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t b = 0; b + 1 < pairs; ++b)
        {
            const size_t at = 56 + (size_t(f) * size_t(pairs) + size_t(b)) * 8;
            // The file holds amplitudes times n and they come back from the looper without that
            // factor, so playedFrames compares with the plain frameAmplitude.
            put(at, scale * frameAmplitude(f, b) * float(n));
            put(at + 4, frameFrequency(f, b));
        }
    const std::string path = folder.path() + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the returned path is loaded.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Files loaded into the pool for a test, unloaded after it.
class PoolFiles
{
public:
    PoolFiles() { Singleton<MediaPool>::instance().buildFileTypeList(); }
    ~PoolFiles()
    {
        // Runs before the members are destroyed, while the folder object still exists. The tests
        // declare their bench after this object, so the bench is gone before the files are
        // unloaded.
        for (const std::string& path : loaded)
            Singleton<MediaPool>::instance().unload(path);
    }
    // The pool name of the file.
    std::string add(const std::string& name, int32_t n, int32_t frames, float scale = 1.0f)
    {
        const std::string path = writeFile(folder, name, n, frames, scale);
        MediaPool& pool = Singleton<MediaPool>::instance();
        // EXPECT and not ASSERT, which returns without a value and does not compile in a function
        // that returns a string.
        EXPECT_EQ(pool.load(path), MediaPool::kLoaded) << path;
        loaded.push_back(path);
        return pool.getName(path);
    }
    const std::string& path(size_t index) const { return loaded[index]; }

private:
    TempFolder folder;
    std::vector<std::string> loaded;
};

// The file frame each output frame played (by its frequencies), -1 for none.
std::vector<int> playedFrames(ModuleBench& bench)
{
    const std::vector<float>& magnitudes = bench.spectralOutput(ChannelKindMagnitude, 0);
    const std::vector<float>& frequencies = bench.spectralOutput(ChannelKindFrequency, 0);
    const uint32_t bins = bench.dsp().bins;
    std::vector<int> played;
    for (size_t at = 0; at + bins <= frequencies.size(); at += bins)
    {
        const int frame = int(std::lround(frequencies[at] / 1000.0f));
        // Silence at 0 Hz would also round to frame 0; the positive magnitude tells the two apart.
        bool whole = magnitudes[at] > 0.0f;
        // One wrong bin makes the whole frame -1. Frequencies must match exactly, magnitudes get a
        // small tolerance because they were multiplied by n in the file.
        for (uint32_t k = 0; k < bins && whole; ++k)
            whole = frequencies[at + k] == frameFrequency(frame, int32_t(k)) &&
                    std::fabs(magnitudes[at + k] - frameAmplitude(frame, int32_t(k))) < 1e-7f;
        played.push_back(whole ? frame : -1);
    }
    return played;
}

TEST(SpectralFileLooper, PlaysOneFileFrameAHopAndRestartsAtEveryAlignment)
{
    // The hop is N / O and an alignment comes every N samples. With B 512, N 512, O 2 each block
    // holds two hops and starts an alignment, so frame 2 of the 3-frame file is not reached. With
    // B 256, N 1024, O 4 the restart comes after four blocks although the file has 10 frames. With
    // B 128, N 512, O 2 a hop completes in every second block: block 0 has nothing yet, and the
    // blocks between repeat the last frame.
    const struct
    {
        const char* name;
        int32_t frames;
        int blockSize;
        int fftSize;
        unsigned overlap;
        int blocks;
        std::vector<int> played;
    } cases[] = {
        {"3 frames, O 2, B = N", 3, 512, 512, 2, 3, {0, 1, 0, 1, 0, 1}},
        {"1 frame, O 2, B = N", 1, 512, 512, 2, 2, {0, 0, 0, 0}},
        {"10 frames, B 256, N 1024, O 4", 10, 256, 1024, 4, 6, {0, 1, 2, 3, 0, 1}},
        {"B 128, N 512, O 2: a frame every other block", 4, 128, 512, 2, 8, {-1, 0, 0, 1, 1, 0, 0, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PoolFiles files;
        const std::string name = files.add("looped.pv", c.fftSize, c.frames);
        ModuleBench bench(44100, c.blockSize, c.fftSize, c.overlap);
        bench.create("com.zentor.SpectralFileLooper");
        bench.setParameterText(SpectralFileLooper::ParameterPVOCFile, name);
        bench.runCycles(c.blocks);
        EXPECT_EQ(playedFrames(bench), c.played);
    }
}

TEST(SpectralFileLooper, AFileOfAnotherSizeFillsTheBinsBothHave)
{
    PoolFiles files;
    const std::string large = files.add("large.pv", 1024, 1);
    // Twice the amplitude, so that bins from this file differ from those the large file left: bin
    // 10 is 0.0202 here and 0.0101 there.
    const std::string small = files.add("small.pv", 256, 1, 2.0f);
    ModuleBench bench(44100, 512, 512, 2);
    bench.create("com.zentor.SpectralFileLooper");
    bench.setParameterText(SpectralFileLooper::ParameterPVOCFile, large);
    bench.runCycles(1);
    // 1024 points at N 512: the first 256 bins of the frame.
    EXPECT_EQ(playedFrames(bench), (std::vector<int>{0, 0}));
    bench.clearOutputs();
    bench.setParameterText(SpectralFileLooper::ParameterPVOCFile, small);
    bench.runCycles(1);
    const std::vector<float>& magnitudes = bench.spectralOutput(ChannelKindMagnitude, 0);
    // Checks the second of the block's two frames. Bin 127 should be 2 * 0.01127, bin 128 the
    // 0.01128 of the large file.
    for (uint32_t k = 0; k < kLooperBins; ++k)
        // 256 points: bins 0 to 127 from the file, 128 to 255 as the large file left them.
        ASSERT_FLOAT_EQ(magnitudes[kLooperBins + k], (k < 128 ? 2.0f : 1.0f) * frameAmplitude(0, int32_t(k)))
            << k;
}

TEST(SpectralFileLooper, AFileWithoutFramesAndNoFilePlaySilence)
{
    PoolFiles files;
    // No frames leaves just the 56 header bytes, which the pool still loads and lists as a choice.
    const std::string empty = files.add("empty.pv", 512, 0);
    const std::string full = files.add("full.pv", 512, 2);
    ModuleBench bench(44100, 256, 512, 2);
    auto& looper = dynamic_cast<SpectralFileLooper&>(bench.create("com.zentor.SpectralFileLooper"));
    EXPECT_EQ(looper.getParameter(0)->getChoices(),
              (std::vector<std::string>{"        None", "empty.pv", "full.pv"}));
    // The file with sound comes first, so the silence of the next two choices also shows that its
    // bins do not linger.
    for (const std::string& choice : {full, empty, std::string("        None")})
    {
        SCOPED_TRACE(choice);
        bench.setParameterText(SpectralFileLooper::ParameterPVOCFile, choice);
        bench.clearOutputs();
        // Four blocks of 256 span two alignments of 512, so each choice begins on an alignment and
        // no block here still plays the previous file.
        bench.runCycles(4);
        const std::vector<float>& magnitudes = bench.spectralOutput(ChannelKindMagnitude, 0);
        const bool silent =
            std::all_of(magnitudes.begin(), magnitudes.end(), [](float x) { return x == 0.0f; });
        EXPECT_EQ(silent, choice != full);
    }
}

TEST(SpectralFileLooper, IdleTakesThePendingFileOnlyWhenTheModuleDoesNotRun)
{
    PoolFiles files;
    const std::string first = files.add("first.pv", 512, 2);
    MediaPool& pool = Singleton<MediaPool>::instance();
    ModuleBench bench(44100, 256, 512, 2);
    auto& looper = dynamic_cast<SpectralFileLooper&>(bench.create("com.zentor.SpectralFileLooper"));
    bench.setParameterText(SpectralFileLooper::ParameterPVOCFile, first);
    // The reference is taken as soon as the choice is made, before a block has run.
    EXPECT_EQ(pool.getRefCount(files.path(0)), 1);
    bench.runCycles(2);
    ASSERT_NE(looper.currentFile(), nullptr);

    // Running: idle leaves the choice to the next block.
    bench.setParameterText(SpectralFileLooper::ParameterPVOCFile, "        None");
    bench.idle();
    EXPECT_NE(looper.currentFile(), nullptr);
    bench.runCycles(1);
    EXPECT_EQ(looper.currentFile(), nullptr);
    EXPECT_EQ(pool.getRefCount(files.path(0)), 0);

    // Not run for two blocks: idle takes it and holds the file.
    bench.setParameterText(SpectralFileLooper::ParameterPVOCFile, first);
    // After three blocks run and two skipped, the next one is block 5, at sample 1280. The next
    // alignment is at 1536, hence one silent block before frames 0 and 1 below.
    bench.skipCycle();
    bench.skipCycle();
    bench.idle();
    ASSERT_NE(looper.currentFile(), nullptr);
    EXPECT_EQ(pool.getRefCount(files.path(0)), 1);
    // The next run restarts from the next alignment.
    bench.clearOutputs();
    bench.runCycles(3);
    EXPECT_EQ(playedFrames(bench), (std::vector<int>{-1, 0, 1}));
}

} // namespace
} // namespace zentor::test
