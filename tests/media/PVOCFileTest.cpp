// Phase-vocoder files: the CSound and SoundHack layouts in either byte
// order, the data size rules, the format checks in their order, and the
// header fields that would make the frames reach past the data, each refused
// with the line that names it.

#include "MediaTestFiles.h"

#include "media/PVOCFile.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace zentor::test
{
namespace
{

// Ten frames of 513 pairs; frame f, bin k holds amplitude 512.0 at (3, 7)
// and f * 1000 + k elsewhere, frequency k * 43.0 + f.
std::vector<float> tenFrames()
{
    std::vector<float> data;
    for (int32_t frame = 0; frame < 10; ++frame)
        for (int32_t bin = 0; bin <= 512; ++bin)
        {
            data.push_back(frame == 3 && bin == 7 ? 512.0f : float(frame * 1000 + bin));
            data.push_back(float(bin) * 43.0f + float(frame));
        }
    return data;
}

struct PvocCase
{
    const char* name;
    PvocHeader header;
    bool bigEndian;
    size_t extraBytes;
    bool loads;
    int32_t frames;
    const char* line;
    const char* absent;
};

PvocHeader header(int32_t dataBytes = 41040)
{
    PvocHeader made;
    made.dataBytes = dataBytes;
    return made;
}

PvocHeader with(PvocHeader made, int32_t PvocHeader::*field, int32_t value)
{
    made.*field = value;
    return made;
}

TEST(PVOCFile, ReadsEitherByteOrderAndRefusesWhatItCannotRead)
{
    const char* kNeither = "This is neither a CSound PVOC or SoundHack file!";
    const PvocCase cases[] = {
        {"little-endian CSound", header(), false, 0, true, 10, "CSound file!", kNeither},
        {"big-endian CSound", header(), true, 0, true, 10, "", "CSound file!"},
        {"little-endian SoundHack", with(header(), &PvocHeader::magic, PVOCFile::kSoundHackMagic), false, 0,
         true, 10, "SoundHack file!", "CSound file!"},
        {"big-endian SoundHack", with(header(), &PvocHeader::magic, PVOCFile::kSoundHackMagic), true, 0, true,
         10, "", "SoundHack file!"},
        {"data size -1", header(-1), false, 0, true, 10, "CSound file!", ""},
        {"data size 41041", header(41041), true, 1, true, 10, "", ""},
        {"unknown magic", with(header(), &PvocHeader::magic, 1234), false, 0, false, 0, kNeither, ""},
        {"frame format 3", with(header(), &PvocHeader::frameFormat, 3), false, 0, false, 0,
         "Trunel currently only Supports PVA_PVOC frame format", "PVA_FLOAT"},
        {"data format 2", with(header(), &PvocHeader::dataFormat, 2), false, 0, false, 0,
         "Trunel currently only Supports PVA_FLOAT data format", "PVA_LIN"},
        {"frequency format 2", with(header(), &PvocHeader::frequencyFormat, 2), true, 0, false, 0,
         "Trunel currently only Supports PVA_LIN freq format", ""},
        {"frame size 0", with(header(), &PvocHeader::frameSize, 0), false, 0, false, 0,
         "PVOC frame size must be above 0, not 0", ""},
        {"bytes per frame -4", with(header(), &PvocHeader::frameBytes, -4), false, 0, false, 0,
         "PVOC bytes per frame must be above 0, not -4", ""},
        {"frames reaching past the data", with(header(), &PvocHeader::frameBytes, 8), false, 0, false, 0,
         "PVOC frames reach past the data: 5130 frames of frame size 1024 need", ""},
        {"data size past the file", header(82080), false, 0, false, 0,
         "PVOC data size 82080 reaches past the end of the file (41040 bytes)", ""},
    };
    TempFolder folder;
    std::vector<float> data = tenFrames();
    for (const PvocCase& example : cases)
    {
        SCOPED_TRACE(example.name);
        std::vector<uint8_t> bytes = pvocBytes(example.header, data, example.bigEndian);
        bytes.resize(bytes.size() + example.extraBytes, 0);
        const std::string path = folder.path() + "/analysis.pv";
        writeBytes(path, bytes);
        LogCapture log;
        PVOCFile file(path);
        EXPECT_EQ(file.load(), example.loads);
        EXPECT_EQ(file.getNumFrames(), example.frames);
        if (*example.line)
        {
            EXPECT_TRUE(log.text().find(example.line) != std::string::npos) << log.text();
        }
        if (*example.absent)
        {
            EXPECT_EQ(log.text().find(example.absent), std::string::npos) << log.text();
        }
        if (!example.loads)
            continue;
        EXPECT_EQ(file.getFFTSize(), 1024);
        EXPECT_EQ(file.getSampleRate(), 44100.0f);
        EXPECT_EQ(file.getAmplitudes()[3][7], 0.5f) << "512.0 divided by N";
        EXPECT_EQ(file.getAmplitudes()[9][511], float(9 * 1000 + 511) / 1024.0f);
        EXPECT_EQ(file.getFrequencies()[9][511], 511.0f * 43.0f + 9.0f);
        EXPECT_EQ(file.getFrequencies()[0][0], 0.0f);
        EXPECT_EQ(file.getAmplitudes()[1][0], 1000.0f / 1024.0f) << "the last bin of each frame is skipped";
    }
}

TEST(PVOCFile, ArraysAboveTheBoundAreRefusedBeforeAnythingIsRead)
{
    TempFolder folder;
    const std::string path = folder.path() + "/sparse.pv";
    PvocHeader big = header(-1);
    big.frameSize = 2;
    big.frameBytes = 16;
    writeBytes(path, pvocBytes(big, {}, false));
    ASSERT_EQ(::truncate(path.c_str(), 56 + (PVOCFile::kMaxValues + 1) * 16), 0);
    LogCapture log;
    PVOCFile file(path);
    EXPECT_FALSE(file.load());
    EXPECT_TRUE(log.text().find("PVOC arrays of 67108865 frames of frame size 2 are above 67108864 values") !=
                std::string::npos)
        << log.text();
}

TEST(PVOCFile, AnEmptyPathLoadsNothingAndAMissingFileFails)
{
    PVOCFile empty("");
    EXPECT_TRUE(empty.load());
    EXPECT_EQ(empty.getNumFrames(), 0);
    LogCapture log;
    PVOCFile missing("/no/such/analysis.pv");
    EXPECT_FALSE(missing.load());
    EXPECT_TRUE(log.contains("Unable to load /no/such/analysis.pv"));
}

TEST(PVOCFile, APvocExFileFromPvanalIsNeither)
{
    TempFolder folder;
    const std::string path = folder.path() + "/pvanal.pv";
    ASSERT_EQ(std::system(
                  ("pvanal -n 256 " + std::string(kFrontCenter) + " '" + path + "' >/dev/null 2>&1").c_str()),
              0)
        << "csound-utils is not installed";
    LogCapture log;
    PVOCFile file(path);
    EXPECT_FALSE(file.load());
    EXPECT_TRUE(log.contains("This is neither a CSound PVOC or SoundHack file!"));
}

} // namespace
} // namespace zentor::test
