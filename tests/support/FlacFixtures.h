#pragma once
// FLAC files whose headers tell the length wrongly or not at all, made with
// the flac and sox programs from one 1 s stereo 16-bit source at 48 kHz.

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zentor::test
{

struct FlacCase
{
    std::string name;
    std::string path;
    // The frames the file holds, as a plain read from its start decodes them.
    int64_t frames = 0;
};

struct FlacTable
{
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int64_t kFrames = 48000;
    std::string source;
    // Interleaved, as the 16-bit codes scaled to -1 .. 1.
    std::vector<float> samples;
    std::vector<FlacCase> cases;
};

inline int runShell(const std::string& command)
{
    return std::system(("( " + command + " ) > /dev/null 2>&1").c_str());
}

// The frames a plain read decodes until it gets no more.
inline int64_t decodedFrames(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return -1;
    std::vector<float> chunk(4096 * size_t(info.channels));
    int64_t frames = 0;
    for (sf_count_t got; (got = sf_readf_float(file, chunk.data(), 4096)) > 0;)
        frames += got;
    sf_close(file);
    return frames;
}

// Normal, no length in the header (a streaming encoder), a length larger
// than the frames (a WAV header of unknown length piped through), and a file
// cut short.
inline FlacTable makeFlacTable(const TempFolder& folder)
{
    FlacTable table;
    const std::string dir = folder.path();
    table.source = dir + "/source.wav";
    const std::string raw = "-t raw -r 48000 -e signed -b 16 -c 2";
    const std::string rawFlac = "flac -s -f --force-raw-format --endian=little --sign=signed --channels=2 "
                                "--bps=16 --sample-rate=48000";
    EXPECT_EQ(
        runShell("sox -R -D -n -r 48000 -c 2 -b 16 " + table.source + " synth 1 sine 440 sine 660 vol 0.5"),
        0);
    EXPECT_EQ(runShell("flac -s -f -o " + dir + "/normal.flac " + table.source), 0);
    EXPECT_EQ(
        runShell("sox " + table.source + " " + raw + " - | " + rawFlac + " -c - > " + dir + "/nolength.flac"),
        0);
    EXPECT_EQ(runShell("sox " + table.source + " " + raw + " - | sox " + raw +
                       " - -t wav - | flac -s -f -c - > " + dir + "/claims.flac"),
              0);
    struct stat status
    {
    };
    EXPECT_EQ(::stat((dir + "/normal.flac").c_str(), &status), 0);
    EXPECT_EQ(runShell("head -c " + std::to_string(status.st_size / 2) + " " + dir + "/normal.flac > " + dir +
                       "/cut.flac"),
              0);
    SF_INFO info{};
    if (SNDFILE* file = sf_open(table.source.c_str(), SFM_READ, &info))
    {
        table.samples.resize(size_t(info.frames) * size_t(info.channels));
        sf_readf_float(file, table.samples.data(), info.frames);
        sf_close(file);
    }
    EXPECT_EQ(table.samples.size(), size_t(FlacTable::kFrames * FlacTable::kChannels));
    for (const char* name : {"normal", "nolength", "claims", "cut"})
    {
        const std::string path = dir + "/" + name + ".flac";
        table.cases.push_back({name, path, decodedFrames(path)});
    }
    EXPECT_EQ(table.cases[0].frames, FlacTable::kFrames);
    EXPECT_EQ(table.cases[1].frames, FlacTable::kFrames);
    EXPECT_EQ(table.cases[2].frames, FlacTable::kFrames);
    EXPECT_GT(table.cases[3].frames, 0);
    EXPECT_LT(table.cases[3].frames, FlacTable::kFrames);
    return table;
}

// What the headers claim, as libsndfile reads them: the test's own check
// that each file is the case it names.
inline int64_t claimedFrames(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    return info.frames;
}

// The resident memory of the process in bytes.
inline long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace zentor::test
