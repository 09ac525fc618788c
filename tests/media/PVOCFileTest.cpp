// Phase-vocoder files: the CSound and SoundHack layouts in either byte
// order, the data size rules, the format checks in their order, and the
// header fields that would make the frames reach past the data, each refused
// with the line that names it; PVOC-EX files made by pvanal, and their
// chunks and analysis block checked against the file.

#include "MediaTestFiles.h"

#include "media/PVOCFile.h"

#include "support/LogCapture.h"
#include "support/PvanalFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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

    // The same in a PVOC-EX file whose data chunk holds that many frames of two bins.
    PvocExHeader wide;
    wide.analysisBins = 2;
    wide.dataBytes = (PVOCFile::kMaxValues + 1) * 16;
    const std::vector<uint8_t> head = pvocExBytes(wide, {});
    writeBytes(path, head);
    ASSERT_EQ(::truncate(path.c_str(), off_t(head.size()) + wide.dataBytes), 0);
    LogCapture exLog;
    PVOCFile exFile(path);
    EXPECT_FALSE(exFile.load());
    EXPECT_TRUE(exLog.contains("PVOC arrays of 67108865 frames of frame size 2 are above 67108864 values"))
        << exLog.text();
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

TEST(PVOCFile, APvocExFileFromPvanalLoadsWithItsAmplitudesAsStored)
{
    TempFolder folder;
    const std::string path = folder.path() + "/pvanal.pv";
    std::string why;
    if (!makePvanalSine(path, 1000.0, 512, why))
        GTEST_SKIP() << why;
    LogCapture log;
    PVOCFile file(path);
    ASSERT_TRUE(file.load()) << log.text();
    EXPECT_TRUE(log.contains("PVOC-EX file!")) << log.text();
    EXPECT_EQ(file.getFFTSize(), 512);
    EXPECT_EQ(file.getSampleRate(), 44100.0f);
    ASSERT_GT(file.getNumFrames(), 300) << "a second at a hop of 128";
    // A frame from the middle: its loudest bin is the sine's, at 1 kHz.
    const int32_t middle = file.getNumFrames() / 2;
    const float* amplitude = file.getAmplitudes()[middle];
    const int32_t loudest = int32_t(std::max_element(amplitude, amplitude + 256) - amplitude);
    EXPECT_GE(loudest, 11);
    EXPECT_LE(loudest, 12);
    EXPECT_NEAR(file.getFrequencies()[middle][loudest], 1000.0f, 5.0f);
    EXPECT_GT(amplitude[loudest], 0.1f) << "a sine at half scale, not divided by the frame size";
    EXPECT_LT(amplitude[loudest], 0.5f);
}

// Six stored frames of five pairs (frame size 8): frame s, bin k holds
// amplitude s * 100 + k at frequency k * 10 + s.
std::vector<float> sixPvocExFrames()
{
    std::vector<float> data;
    for (int32_t frame = 0; frame < 6; ++frame)
        for (int32_t bin = 0; bin < 5; ++bin)
        {
            data.push_back(float(frame * 100 + bin));
            data.push_back(float(bin * 10 + frame));
        }
    return data;
}

TEST(PVOCFile, PvocExHeadersAreReadWithinTheFileAndRefusedWithTheFieldThatFails)
{
    const char* kNeither = "This is neither a CSound PVOC or SoundHack file!";
    struct Case
    {
        const char* name;
        PvocExHeader header;
        size_t cutTo;
        bool loads;
        int32_t frames;
        const char* line;
    };
    const auto with = [](auto PvocExHeader::*field, auto value)
    {
        PvocExHeader made;
        made.*field = value;
        return made;
    };
    const Case cases[] = {
        {"one channel", PvocExHeader(), 0, true, 6, "PVOC-EX file!"},
        {"two channels: the first one's frames", with(&PvocExHeader::channels, uint16_t(2)), 0, true, 3, ""},
        {"an odd-sized chunk before the format", with(&PvocExHeader::listChunk, true), 0, true, 6, ""},
        {"data of five frames and a part", with(&PvocExHeader::dataBytes, int64_t(236)), 0, true, 5, ""},
        {"cut inside the format", PvocExHeader(), 60, false, 0,
         "PVOC-EX chunk \"fmt \" of 80 bytes reaches past the end of the file (40 bytes)"},
        {"only the RIFF header", PvocExHeader(), 12, false, 0, kNeither},
        {"data size past the file", with(&PvocExHeader::dataBytes, int64_t(0xFFFFFF00)), 0, false, 0,
         "PVOC-EX chunk \"data\" of 4294967040 bytes reaches past the end of the file (240 bytes)"},
        {"no data chunk", with(&PvocExHeader::dataChunk, false), 0, false, 0,
         "PVOC-EX file without a data chunk"},
        {"another sub-format", with(&PvocExHeader::pvocGuid, false), 0, false, 0, kNeither},
        {"amplitude and phase frames", with(&PvocExHeader::analysisFormat, uint16_t(1)), 0, false, 0,
         "Trunel currently only Supports PVA_PVOC frame format"},
        {"double words", with(&PvocExHeader::wordFormat, uint16_t(1)), 0, false, 0,
         "Trunel currently only Supports PVA_FLOAT data format"},
        {"no channels", with(&PvocExHeader::channels, uint16_t(0)), 0, false, 0,
         "PVOC-EX channel count must be above 0, not 0"},
        {"one analysis bin", with(&PvocExHeader::analysisBins, 1u), 0, false, 0,
         "PVOC-EX analysis bins must be 2 to 67108865, not 1"},
        {"4294967295 analysis bins", with(&PvocExHeader::analysisBins, 0xFFFFFFFFu), 0, false, 0,
         "PVOC-EX analysis bins must be 2 to 67108865, not 4294967295"},
    };
    TempFolder folder;
    const std::vector<float> data = sixPvocExFrames();
    for (const Case& example : cases)
    {
        SCOPED_TRACE(example.name);
        std::vector<uint8_t> bytes = pvocExBytes(example.header, data);
        if (example.cutTo)
            bytes.resize(example.cutTo);
        const std::string path = folder.path() + "/analysis.pv";
        writeBytes(path, bytes);
        LogCapture log;
        PVOCFile file(path);
        EXPECT_EQ(file.load(), example.loads) << log.text();
        EXPECT_EQ(file.getNumFrames(), example.frames);
        if (*example.line)
        {
            EXPECT_NE(log.text().find(example.line), std::string::npos) << log.text();
        }
        if (!example.loads)
            continue;
        const int32_t channels = example.header.channels;
        EXPECT_EQ(file.getFFTSize(), 8);
        EXPECT_EQ(file.getSampleRate(), 44100.0f);
        for (int32_t frame = 0; frame < example.frames; ++frame)
            for (int32_t bin = 0; bin < 4; ++bin)
            {
                ASSERT_EQ(file.getAmplitudes()[frame][bin], float(frame * channels * 100 + bin))
                    << "frame " << frame << " bin " << bin;
                ASSERT_EQ(file.getFrequencies()[frame][bin], float(bin * 10 + frame * channels))
                    << "frame " << frame << " bin " << bin;
            }
    }
}

} // namespace
} // namespace zentor::test
