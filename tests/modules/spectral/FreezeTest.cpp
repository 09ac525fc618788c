// The spectral freeze: gate, trigger and the two freeze switches; the
// analysis file it saves, read back by the pool's reader and a python
// struct script, and played by the file looper; names, failures, OSC
// paths, and a save while the processing thread captures.

#include "foundation/FileUtilities.h"
#include "foundation/Prefs.h"
#include "foundation/SenderPaths.h"
#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "media/PVOCFile.h"
#include "model/parameters/Parameter.h"
#include "model/services/OSCCallback.h"
#include "modules/spectral/SpectralFreeze.h"
#include "osc/OSCParameterMessages.h"
#include "support/BuildPaths.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

using Freeze = SpectralFreeze;
// Half of N 512, the frame size the benches here use wherever bins are compared.
constexpr uint32_t kFreezeBins = 256;

std::string textOf(const Trunel& module, int32_t id)
{
    std::string text;
    module.getParameter(id)->getValue(text);
    return text;
}

bool switchOf(const Trunel& module, int32_t id)
{
    bool on = false;
    module.getParameter(id)->getValue(on);
    return on;
}

bool contains(const std::vector<int32_t>& kinds, int32_t kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Frame f of block b carries bins of the id b * 10 + f + 1.
float binOf(uint64_t block, uint32_t frame, uint32_t bin, float scale)
{
    // Block 3, frame 1, bin 5 gives 32.005 at scale 1. The bin part stays below 1 for 256 bins, so
    // the whole part alone identifies block and frame, as long as a block has fewer than ten
    // frames.
    return scale * float(block * 10 + frame + 1) + float(bin) * 1e-3f;
}

void feedNumberedFrames(ModuleBench& bench)
{
    for (int32_t kind : {ChannelKindMagnitude, ChannelKindFrequency})
    {
        // Frequencies are 100 times the magnitudes, so a mix-up of the two kinds matches no block.
        const float scale = kind == ChannelKindMagnitude ? 1.0f : 100.0f;
        bench.setSpectralInput(kind, 0,
                               [scale](uint64_t block, uint32_t frame, float* bins, uint32_t count)
                               {
                                   for (uint32_t k = 0; k < count; ++k)
                                       bins[k] = binOf(block, frame, k, scale);
                               });
    }
}

// The block each output block's frames came from; -1 when they match none.
std::vector<int> sourceBlocks(const ModuleBench& bench, int32_t kind, uint32_t frames, int blocks)
{
    const float scale = kind == ChannelKindMagnitude ? 1.0f : 100.0f;
    const std::vector<float>& out = bench.spectralOutput(kind, 0);
    std::vector<int> sources;
    for (int b = 0; b < blocks; ++b)
    {
        // Stays -1 when the output is a mix, for instance one frame live and the other replayed:
        // all frames and bins have to come from a single block.
        int found = -1;
        for (int from = 0; from < blocks && found < 0; ++from)
        {
            bool all = true;
            for (uint32_t f = 0; f < frames && all; ++f)
                for (uint32_t k = 0; k < kFreezeBins && all; ++k)
                    all =
                        out[(size_t(b) * frames + f) * kFreezeBins + k] == binOf(uint64_t(from), f, k, scale);
            if (all)
                found = from;
        }
        sources.push_back(found);
    }
    return sources;
}

// Gate closed in block 0, open from block 1 on but for one sample of
// 0.999 in block 6; a trigger in the middle of block 3. Two frames a block.
TEST(SpectralFreeze, GateAndTriggerCaptureAndReplayTheWholeBlock)
{
    constexpr int kBlocks = 8;
    constexpr uint64_t kBlock = 512;
    struct Case
    {
        const char* name;
        bool freezeFrequencies;
        bool freezeMagnitudes;
        bool forceGate;
        bool gateSignal;
        std::vector<int> frequencies;
        std::vector<int> magnitudes;
    };
    // Block 0 passes live. The gate opens in block 1, which is captured and replayed in block 2.
    // The trigger in block 3 captures again, replayed in 4 and 5. The single sample below 1 in
    // block 6 ends the freeze for that whole block, and block 7 starts a new capture.
    const std::vector<int> frozen = {0, 1, 1, 3, 3, 3, 6, 7};
    const std::vector<int> live = {0, 1, 2, 3, 4, 5, 6, 7};
    const Case cases[] = {
        {"both", true, true, false, true, frozen, frozen},
        {"frequencies only", true, false, false, true, frozen, live},
        {"magnitudes only", false, true, false, true, live, frozen},
        {"force gate without a gate signal",
         true,
         true,
         true,
         false,
         {0, 0, 0, 3, 3, 3, 3, 3},
         {0, 0, 0, 3, 3, 3, 3, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleBench bench(44100, int(kBlock), 512, 2);
        Trunel& freeze = bench.create("com.zentor.SpectralFreeze");
        // A precondition of the comparison below, which walks the output in steps of two frames a
        // block.
        ASSERT_EQ(bench.dsp().framesPerBlock, 2u);
        bench.setParameter(Freeze::ParameterFreezeFrequencies, c.freezeFrequencies);
        bench.setParameter(Freeze::ParameterFreezeMagnitudes, c.freezeMagnitudes);
        bench.setParameter(Freeze::ParameterForceGate, c.forceGate);
        if (c.gateSignal)
            bench.setAudioInput(0, ModuleBench::Signal(
                                       [](uint64_t frame)
                                       {
                                           if (frame < kBlock)
                                               return 0.0f;
                                           // 0.999 is close to open but counts as closed, and one
                                           // such sample is enough for the block.
                                           return frame == 6 * kBlock + 100 ? 0.999f : 1.0f;
                                       }));
        // The trigger falls on sample 256, where the second frame begins, and still the first
        // frame of block 3 must be part of the capture.
        bench.setAudioInput(
            1, ModuleBench::Signal([](uint64_t frame) { return frame == 3 * kBlock + 256 ? 1.0f : 0.0f; }));
        feedNumberedFrames(bench);
        bench.runCycles(kBlocks);
        EXPECT_EQ(sourceBlocks(bench, ChannelKindFrequency, 2, kBlocks), c.frequencies);
        EXPECT_EQ(sourceBlocks(bench, ChannelKindMagnitude, 2, kBlocks), c.magnitudes);
        EXPECT_EQ(freeze.getChannelList(ChannelDirectionInput)[0].name, "Gate Input");
        EXPECT_EQ(freeze.getChannelList(ChannelDirectionInput)[1].name, "Trigger Input");
    }
}

TEST(SpectralFreeze, TurningASwitchOffEndsThatKindsFreezeUntilTheNextCapture)
{
    ModuleBench bench(44100, 512, 512, 2);
    bench.create("com.zentor.SpectralFreeze");
    bench.setAudioInput(0, 1.0f);
    // Fires on the first sample of block 4, the only new capture after the one in block 0.
    bench.setAudioInput(1,
                        ModuleBench::Signal([](uint64_t frame) { return frame == 4 * 512 ? 1.0f : 0.0f; }));
    feedNumberedFrames(bench);
    bench.runCycles(2);
    // Frequencies keep replaying block 0 meanwhile: each kind is switched on its own.
    bench.setParameter(Freeze::ParameterFreezeMagnitudes, 0.0);
    bench.runCycles(1);
    // Switching back on does not bring the old capture back. Block 3 still passes live, and
    // magnitudes freeze again with the trigger in block 4.
    bench.setParameter(Freeze::ParameterFreezeMagnitudes, 1.0);
    bench.runCycles(3);
    EXPECT_EQ(sourceBlocks(bench, ChannelKindFrequency, 2, 6), (std::vector<int>{0, 0, 0, 0, 4, 4}));
    EXPECT_EQ(sourceBlocks(bench, ChannelKindMagnitude, 2, 6), (std::vector<int>{0, 0, 2, 3, 4, 4}));
}

float capturedMagnitude(uint32_t bin)
{
    // Runs from 0.0005 to 0.0495 and is never 0, so a bin that was not written shows up.
    return 0.001f * float(bin % 50) + 0.0005f;
}

float capturedFrequency(uint32_t bin)
{
    // The factor is 44100 / 512, the bin spacing, which a float holds exactly. The offset of 3
    // tells a stored frequency from one merely computed from the bin number. Bin 255 stays below
    // 22050.
    return 86.1328125f * float(bin) + 3.0f;
}

// A freeze at 44.1 kHz, N 512, O 2, B 256 that captured one known frame.
struct SavingFreeze
{
    SavingFreeze() : bench(44100, 256, 512, 2), freeze(bench.create("com.zentor.SpectralFreeze"))
    {
        // A constant open gate captures in the first block, and every block has the same bins, so
        // the saved content does not depend on which one was captured.
        bench.setAudioInput(0, 1.0f);
        bench.setSpectralInput(ChannelKindMagnitude, 0,
                               [](uint64_t, uint32_t, float* bins, uint32_t count)
                               {
                                   for (uint32_t k = 0; k < count; ++k)
                                       bins[k] = capturedMagnitude(k);
                               });
        bench.setSpectralInput(ChannelKindFrequency, 0,
                               [](uint64_t, uint32_t, float* bins, uint32_t count)
                               {
                                   for (uint32_t k = 0; k < count; ++k)
                                       bins[k] = capturedFrequency(k);
                               });
        bench.runCycles(3);
        // Empties the event list, so that save sees the events of its own button press.
        bench.context().takeEventKinds();
    }

    // Sets "PVOC File", presses "Save" and runs the posted command.
    void save(const std::string& path)
    {
        // The name goes in first, since the command uses the name the parameter holds when it
        // runs.
        bench.setParameterText(Freeze::ParameterFile, path);
        bench.setParameter(Freeze::ParameterSave, 1.0);
        EXPECT_TRUE(contains(bench.context().takeEventKinds(), InstanceEventTrunelCommand));
        // The press just posts the command; the file is written here, when it is delivered.
        // Exactly one is due, so a button that posts twice fails.
        EXPECT_EQ(bench.deliverCommands(), 1u);
    }

    // Declared before the reference below, because members are initialised in this order and the
    // module is created from the bench.
    ModuleBench bench;
    Trunel& freeze;
};

std::vector<uint8_t> bytesOf(const std::string& path)
{
    const std::string text = readFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Copies the bytes out, so the offset needs no alignment. There is no range check: callers first
// assert the size of the file. T must be a plain type such as int32_t or float.
template <typename T> T fieldAt(const std::vector<uint8_t>& bytes, size_t at)
{
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::string runScript(const std::string& path)
{
    const std::string command =
        "/usr/bin/python3 " TRUNEL_SOURCE_DIR "/tests/modules/spectral/pvoc_dump.py '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    // An empty result makes the caller's comparison of the header line fail.
    if (!pipe)
        return output;
    char chunk[4096];
    size_t got = 0;
    // Reads to the end of the output before pclose, so the script cannot hang on a full pipe while
    // this side waits for it to exit.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

TEST(SpectralFreeze, SaveWritesTheCaptureAsAnAnalysisFileAndAsksThePoolToLoadIt)
{
    TempFolder folder;
    SavingFreeze saving;
    const std::string path = folder.path() + "/take.pv";
    saving.save(path);

    const std::vector<uint8_t> bytes = bytesOf(path);
    // The 56 header bytes and one frame of 257 pairs at 8 bytes each.
    ASSERT_EQ(bytes.size(), 56u + 2056u);
    const int32_t ints[] = {517730, 56, 2056, 36};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(fieldAt<int32_t>(bytes, i * 4), ints[i]) << "field " << i;
    EXPECT_EQ(fieldAt<float>(bytes, 16), 44100.0f);
    // The fourth value, 2056, is the size of one frame in bytes and equals the data size in the
    // list above, as there is one frame. The third is half of N.
    const int32_t more[] = {1, 512, 256, 2056, 7};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(fieldAt<int32_t>(bytes, 20 + i * 4), more[i]) << "field " << i + 5;
    EXPECT_EQ(fieldAt<float>(bytes, 40), 0.0f);
    EXPECT_EQ(fieldAt<float>(bytes, 44), 22050.0f);
    EXPECT_EQ(fieldAt<int32_t>(bytes, 48), 1);
    EXPECT_EQ(fieldAt<int32_t>(bytes, 52), 0);
    for (uint32_t k = 0; k < kFreezeBins; ++k)
    {
        // Amplitudes are stored times N, frequencies unchanged; bin 1 lies at offset 64.
        ASSERT_EQ(fieldAt<float>(bytes, 56 + k * 8), 512.0f * capturedMagnitude(k)) << k;
        ASSERT_EQ(fieldAt<float>(bytes, 60 + k * 8), capturedFrequency(k)) << k;
    }
    // The freeze has 256 bins but the format needs 257 pairs. The last one is filled in with no
    // amplitude and half the sample rate.
    EXPECT_EQ(fieldAt<float>(bytes, 56 + kFreezeBins * 8), 0.0f);
    EXPECT_EQ(fieldAt<float>(bytes, 60 + kFreezeBins * 8), 22050.0f);

    // The pool's reader.
    PVOCFile file(path);
    ASSERT_TRUE(file.load());
    ASSERT_EQ(file.getNumFrames(), 1);
    EXPECT_EQ(file.getFFTSize(), 512);
    EXPECT_EQ(file.getSampleRate(), 44100.0f);
    for (uint32_t k = 0; k < kFreezeBins; ++k)
    {
        // The reader takes the factor 512 out again, so amplitudes come back as they were
        // captured.
        EXPECT_FLOAT_EQ(file.getAmplitudes()[0][k], capturedMagnitude(k)) << k;
        EXPECT_EQ(file.getFrequencies()[0][k], capturedFrequency(k)) << k;
    }

    // A reader of its own, with python's struct.
    std::istringstream lines(runScript(path));
    std::string header;
    std::getline(lines, header);
    // The 14 header fields in order; the last 0 is the one at offset 52.
    EXPECT_EQ(header, "517730 56 2056 36 44100.0 1 512 256 2056 7 0.0 22050.0 1 0");
    std::vector<double> values;
    for (double v = 0.0; lines >> v;)
        values.push_back(v);
    // 257 pairs. A script that printed text the stream cannot read as a number would stop the loop
    // early and fail here.
    ASSERT_EQ(values.size(), 514u);
    for (uint32_t k = 0; k < kFreezeBins; ++k)
    {
        EXPECT_EQ(float(values[k * 2]), 512.0f * capturedMagnitude(k)) << k;
        EXPECT_EQ(float(values[k * 2 + 1]), capturedFrequency(k)) << k;
    }
    EXPECT_EQ(values[512], 0.0);
    EXPECT_EQ(values[513], 22050.0);

    EXPECT_EQ(saving.bench.context().takeMediaLoads(), std::vector<std::string>{path});
    // A finished save clears the name, so the next press has no target. A failed one keeps it, as
    // expectFailedSave checks.
    EXPECT_EQ(textOf(saving.freeze, Freeze::ParameterFile), "");
    EXPECT_FALSE(switchOf(saving.freeze, Freeze::ParameterSave));
    // Without a name nothing is written and "Save" only goes off.
    saving.bench.setParameter(Freeze::ParameterSave, 1.0);
    // The count of commands is left open: what matters is that the switch goes off and no load is
    // requested.
    saving.bench.deliverCommands();
    EXPECT_FALSE(switchOf(saving.freeze, Freeze::ParameterSave));
    EXPECT_TRUE(saving.bench.context().takeMediaLoads().empty());
}

TEST(SpectralFreeze, ASavedFreezePlaysBackThroughThePoolAndTheFileLooper)
{
    TempFolder folder;
    const std::string path = folder.path() + "/looped.pv";
    {
        // In a scope of its own, so the freeze and its bench are gone before the file is loaded
        // and the looper is created.
        SavingFreeze saving;
        saving.save(path);
    }
    MediaPool& pool = Singleton<MediaPool>::instance();
    pool.buildFileTypeList();
    ASSERT_EQ(pool.load(path), MediaPool::kLoaded);
    {
        ModuleBench bench(44100, 256, 512, 2);
        Trunel& looper = bench.create("com.zentor.SpectralFileLooper");
        // Moves the looper to the middle of an alignment: with B 256 and N 512 the next one begins
        // at block 2, so the choice made now has to wait one more block.
        bench.runCycles(1);
        bench.setParameterText(0, pool.getName(path));
        // From the next alignment (the block at 512) on.
        bench.runCycles(4);
        const std::vector<float>& magnitudes = bench.spectralOutput(ChannelKindMagnitude, 0);
        const std::vector<float>& frequencies = bench.spectralOutput(ChannelKindFrequency, 0);
        // Blocks 0 and 1 are silent, 2 to 4 play. The file has one frame, so each of these blocks
        // holds the same bins.
        for (size_t block = 0; block < 5; ++block)
            for (uint32_t k = 0; k < kFreezeBins; ++k)
            {
                const size_t at = block * kFreezeBins + k;
                if (block < 2)
                {
                    ASSERT_EQ(magnitudes[at], 0.0f) << block;
                    continue;
                }
                ASSERT_FLOAT_EQ(magnitudes[at], capturedMagnitude(k)) << block << " " << k;
                ASSERT_EQ(frequencies[at], capturedFrequency(k)) << block << " " << k;
            }
        (void)looper;
    }
    // Comes after the scope above, when the looper that used the file no longer exists.
    EXPECT_TRUE(pool.unload(path));
}

TEST(SpectralFreeze, SavePathsTakeTheStampBeforeTheFileNamesLastDot)
{
    TempFolder folder;
    const std::string base = folder.path();
    folder.write("a.pv", "old");
    folder.write("dir.b/c", "old");
    folder.write("x.y/take.pv.part", "old");
    // The stamp is added when the file exists and must not be overwritten; new.pv does not exist
    // and keeps its name. The dot in dir.b belongs to the folder, so c counts as having no
    // extension and gets .pv after the stamp. In take.pv.part the last dot decides.
    const struct
    {
        std::string file;
        bool neverOverwrite;
        std::string expected;
    } cases[] = {
        {base + "/a.pv", true, base + "/a_STAMP.pv"},
        {base + "/a.pv", false, base + "/a.pv"},
        {base + "/new.pv", true, base + "/new.pv"},
        {base + "/dir.b/c", true, base + "/dir.b/c_STAMP.pv"},
        {base + "/x.y/take.pv.part", true, base + "/x.y/take.pv_STAMP.part"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Freeze::savePath(c.file, c.neverOverwrite, "STAMP"), c.expected) << c.file;

    // A save beside an existing a.pv leaves it as it was.
    SavingFreeze saving;
    saving.bench.setParameter(Freeze::ParameterNeverOverwrite, 1.0);
    saving.save(base + "/a.pv");
    EXPECT_EQ(folder.read("a.pv"), "old");
    // The stamp depends on the clock, so the name is read back from the module and checked by its
    // pattern.
    const std::string written = dynamic_cast<Freeze&>(saving.freeze).lastSavedPath();
    ASSERT_EQ(written.substr(0, base.size() + 1), base + "/");
    EXPECT_TRUE(std::regex_match(written.substr(base.size() + 1),
                                 std::regex("a_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.pv")))
        << written;
    EXPECT_EQ(bytesOf(written).size(), 2112u);
    // The pool is asked for the file that was written, not for the name that was typed.
    EXPECT_EQ(saving.bench.context().takeMediaLoads(), std::vector<std::string>{written});
}

TEST(SpectralFreeze, APathOfMoreThan511CharactersIsWrittenButNotPooled)
{
    TempFolder folder;
    std::string path = folder.path();
    // Adds folders of 200 characters, slash included, while the path stays below 505. From 40 it
    // grows to 240 and 440. That leaves the file name at least four and at most 203 letters, below
    // the usual limit of 255 for one name.
    while (path.size() + 200 < 505)
        path += "/" + std::string(199, 'd');
    // One slash, the letters and ".pv" bring the path to 512: from 440 it takes 68 letters, 440 +
    // 1 + 68 + 3.
    path += "/" + std::string(512 - path.size() - 4, 'f') + ".pv";
    ASSERT_EQ(path.size(), 512u);
    std::filesystem::create_directories(path.substr(0, path.rfind('/')));
    SavingFreeze saving;
    LogCapture log;
    saving.save(path);
    EXPECT_EQ(log.count("SpectralFreeze: filename is too long!!"), 1u) << log.text();
    // The length limits the request to the pool, not the save: the file below is complete.
    EXPECT_TRUE(saving.bench.context().takeMediaLoads().empty());
    EXPECT_EQ(bytesOf(path).size(), 2112u);
}

// A save that fails is told, leaves no partial file and no pool load, and
// keeps the name for another try.
void expectFailedSave(SavingFreeze& saving, const std::string& path)
{
    // Created before the save, so that it catches the message the save logs.
    LogCapture log;
    saving.save(path);
    EXPECT_EQ(log.count("SpectralFreeze: cannot write " + path), 1u) << log.text();
    EXPECT_TRUE(saving.bench.context().takeMediaLoads().empty());
    EXPECT_EQ(textOf(saving.freeze, Freeze::ParameterFile), path);
    EXPECT_FALSE(switchOf(saving.freeze, Freeze::ParameterSave));
}

TEST(SpectralFreeze, AFailedSaveIsReportedAndLeavesNoFile)
{
    TempFolder folder;
    // A regular file used as a folder, so the path below it cannot be opened, whoever runs the
    // test.
    const std::string notAFolder = folder.write("plain", "x");
    {
        SavingFreeze saving;
        expectFailedSave(saving, notAFolder + "/x.pv");
    }
    // A read-only folder (only where it refuses this user).
    const std::string locked = folder.path() + "/locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
    // Root may write in spite of the mode 0555; the save would then succeed and there is nothing
    // to check.
    if (::access(locked.c_str(), W_OK) != 0)
    {
        SavingFreeze saving;
        expectFailedSave(saving, locked + "/x.pv");
        EXPECT_FALSE(fileExists(locked + "/x.pv"));
    }
    ::chmod(locked.c_str(), 0755);
    // The disk refuses the write half-way: the partial file goes.
    const std::string partial = folder.path() + "/partial.pv";
    SavingFreeze saving;
    saving.bench.setParameterText(Freeze::ParameterFile, partial);
    // The file needs 2112 bytes, so a limit of 1000 stops the write after it has begun. The limit
    // applies to a child process, which reports through its exit status; _exit skips destructors,
    // so the child does not tear down the folder and bench of the parent.
    runInChildWithFileSizeLimit(1000,
                                [&]
                                {
                                    // Calls the command directly in place of the button and the
                                    // event, so the write happens in the child under its limit.
                                    saving.freeze.handleCommand("SF_saveFile", "");
                                    std::string text;
                                    saving.freeze.getParameter(Freeze::ParameterFile)->getValue(text);
                                    ::_exit(!fileExists(partial) && text == partial ? 0 : 1);
                                });
}

// A save over an existing file replaces it whole: when the disk refuses the
// write the previous file stays as it was and the user is told.
TEST(SpectralFreeze, AFailedSaveOverAFileKeepsThePreviousOne)
{
    TempFolder folder;
    const std::string path = folder.write("kept.pv", "previous");
    SavingFreeze saving;
    saving.bench.setParameterText(Freeze::ParameterFile, path);
    runInChildWithFileSizeLimit(
        1000,
        [&]
        {
            saving.freeze.handleCommand("SF_saveFile", "");
            // Read in the child, because the errors it collects exist in its own copy of memory
            // and do not reach the parent.
            const std::vector<std::string> errors = saving.bench.context().takeErrors();
            const bool told = errors.size() == 1 &&
                              errors[0].find("Unable to write the freeze file " + path) != std::string::npos;
            ::_exit(told && bytesOf(path) == std::vector<uint8_t>{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}
                        ? 0
                        : 1);
        });
    // Checked again after the child has ended: "previous" has 8 bytes.
    EXPECT_EQ(bytesOf(path).size(), 8u);
}

TEST(SpectralFreeze, PathsFromOSCStayInsideTheRecordingsFolder)
{
    const std::string recordings = userFolderOf(SenderFileKind::Recordings);
    // A plain name lands in the recordings folder. A path that climbs out of it or starts at the
    // root is refused, and the name stays empty, as it does for a number or no argument.
    const struct
    {
        OSCArgumentList arguments;
        std::string file;
    } cases[] = {
        {{OSCArgument::fromString("take.pv")}, recordings + "/take.pv"},
        {{OSCArgument::fromString("../x.pv")}, ""},
        {{OSCArgument::fromString("/tmp/x.pv")}, ""},
        {{OSCArgument::fromFloat(1.0f)}, ""},
        {{}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.empty() ? "none" : c.arguments[0].text);
        {
            ModuleBench bench(44100, 256);
            Trunel& freeze = bench.create("com.zentor.SpectralFreeze");
            LogCapture log;
            freeze.oscCallback("/Trunel/Freeze/filename_set", c.arguments);
            // The name from the callback arrives with a posted command, so it must be delivered
            // before the parameter is read.
            bench.deliverCommands();
            EXPECT_EQ(textOf(freeze, Freeze::ParameterFile), c.file);
            // A refused string leaves one line in the log. For a number or a missing argument this
            // test makes no claim about logging.
            if (c.file.empty() && !c.arguments.empty() && c.arguments[0].kind == OSCArgument::String)
            {
                EXPECT_EQ(log.lines().size(), 1u) << log.text();
            }
        }
        // The parameter's own OSC method confines it the same way.
        if (!c.arguments.empty() && c.arguments[0].kind == OSCArgument::String)
        {
            ModuleBench bench(44100, 256);
            Trunel& freeze = bench.create("com.zentor.SpectralFreeze");
            // This way sets the parameter directly, with no command to deliver, and must reach the
            // same result for each string.
            applyOSCParameterValue(*freeze.getParameter(Freeze::ParameterFile), c.arguments[0], false);
            EXPECT_EQ(textOf(freeze, Freeze::ParameterFile), c.file);
        }
    }
    // With "OSC.allowAnyFilePath" at 1 a path passes as it is.
    ASSERT_TRUE(Prefs::writeInt(kAllowAnyFilePathKey, 1));
    {
        ModuleBench bench(44100, 256);
        Trunel& freeze = bench.create("com.zentor.SpectralFreeze");
        freeze.oscCallback("/Trunel/Freeze/filename_set", {OSCArgument::fromString("../x.pv")});
        bench.deliverCommands();
        EXPECT_EQ(textOf(freeze, Freeze::ParameterFile), "../x.pv");
        std::vector<std::string> methods;
        freeze.getOSCMethods(methods);
        // The module's own method comes after those in the list before it.
        EXPECT_EQ(methods.back(), "filename_set");
        std::string help;
        EXPECT_TRUE(freeze.getOSCMethodDescription("filename_set", help));
        EXPECT_EQ(help, "Set the filename for recording:\n[string]");
    }
    // The preference outlives this test's objects; left at 1 it would lift the confinement for
    // tests that run later in the same process.
    ASSERT_TRUE(Prefs::writeInt(kAllowAnyFilePathKey, 0));
}

// Saves on this thread while the processing thread captures every block:
// each file holds one capture, magnitudes and frequencies of the same block.
TEST(SpectralFreeze, ASaveWhileCapturingWritesOneWholeCapture)
{
    TempFolder folder;
    ModuleBench bench(44100, 512, 512, 2);
    Trunel& freeze = bench.create("com.zentor.SpectralFreeze");
    bench.setAudioInput(0, 1.0f);
    // A trigger that stays at 1 captures in each block, so the saves meet a capture that keeps
    // changing.
    bench.setAudioInput(1, 1.0f);
    feedNumberedFrames(bench);
    // One block before the thread starts, so the first save already has a capture to write.
    bench.runCycles(1);
    std::atomic<bool> done{false};
    std::atomic<int> cycles{0};
    std::thread processing(
        [&]
        {
            while (!done.load())
            {
                bench.runCycles(1);
                // Keeps the recorded output from growing while the thread runs. It is done on this
                // thread, the one that also writes the output.
                bench.clearOutputs();
                // Counted after the block is complete, so a change of the counter means a whole
                // cycle has ended.
                cycles.fetch_add(1);
            }
        });
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i)
    {
        // Every few saves at least one more capture, however the threads run.
        if (i % 8 == 0)
        {
            const int seen = cycles.load();
            // Without this wait all 40 saves could finish before the other thread gets to run, and
            // the last check would fail.
            while (cycles.load() == seen)
                std::this_thread::yield();
        }
        const std::string path = folder.path() + "/t" + std::to_string(i) + ".pv";
        freeze.setParameterText(freeze.getParameter(Freeze::ParameterFile), path);
        // Called directly on this thread, so the file is written on return and overlaps with the
        // blocks of the other thread.
        freeze.handleCommand("SF_saveFile", "");
        paths.push_back(path);
    }
    done.store(true);
    processing.join();
    std::set<float> captures;
    for (const std::string& path : paths)
    {
        const std::vector<uint8_t> bytes = bytesOf(path);
        ASSERT_EQ(bytes.size(), 56u + 2u * 2056u) << path;
        // Bin 0 of the first frame is 512 * (block * 10 + 1): block 7 is stored as 36352 and gives
        // id 71.
        const float id = std::floor(fieldAt<float>(bytes, 56) / 512.0f);
        captures.insert(id);
        for (uint32_t f = 0; f < 2; ++f)
            for (uint32_t k = 0; k < kFreezeBins; ++k)
            {
                const size_t at = 56 + f * 2056 + k * 8;
                // Back from the id to the block: (71 - 1) / 10 = 7. Both frames and both kinds are
                // then compared with that one block, so a file mixed from two captures fails.
                const uint64_t block = uint64_t(id - 1.0f) / 10;
                ASSERT_EQ(fieldAt<float>(bytes, at), 512.0f * binOf(block, f, k, 1.0f)) << path << " " << k;
                ASSERT_EQ(fieldAt<float>(bytes, at + 4), binOf(block, f, k, 100.0f)) << path << " " << k;
            }
    }
    // The saves met different captures.
    EXPECT_GT(captures.size(), 1u);
}

} // namespace
} // namespace zentor::test
