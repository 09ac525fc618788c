/*
 * Reads phase-vocoder analyses into two aligned blocks of floats, amplitudes and frequencies,
 * which per-frame pointer tables index. load empties the object, looks at the first bytes and
 * either decodes the 56-byte-header layout itself or hands the open stream to loadPvocEx. Both
 * paths check sizes before allocateFrames and set numFrames last, so a load that fails leaves it
 * at 0. release frees blocks and tables together, for a reload, a failure and destruction alike.
 */
#include "media/PVOCFile.h"

#include "foundation/AlignedMemory.h"
#include "foundation/Log.h"
#include "foundation/RegularFile.h"
#include "foundation/Singleton.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "media/MediaPool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>

namespace zentor
{

namespace
{
// Header fields, by their byte offset / 4.
enum Field
{
    Magic = 0,
    DataBytes = 2,
    DataFormat = 3,
    SampleRate = 4,
    FrameSize = 6,
    FrameBytes = 8,
    FrameFormat = 9,
    FrequencyFormat = 12,
    FieldCount = 13
};

constexpr int32_t kFloatData = 36;
constexpr int32_t kPairFrames = 7;
constexpr int32_t kLinearFrequencies = 1;

// PVOC-EX: the "fmt " chunk's WAVE_FORMAT_EXTENSIBLE part (40 bytes), the
// version and size words, then the 32-byte analysis block.
constexpr int32_t kPvocExFormatBytes = 80;
constexpr uint32_t kExtensibleTag = 0xFFFE;
constexpr uint32_t kExtensionBytes = 62;
constexpr uint32_t kFloatWords = 0;
constexpr uint32_t kAmplitudeFrequency = 0;
// {8312B9C2-2E6E-11d4-A824-DE5B96C3AB21} as stored.
constexpr uint8_t kPvocExGuid[16] = {0xC2, 0xB9, 0x12, 0x83, 0x6E, 0x2E, 0xD4, 0x11,
                                     0xA8, 0x24, 0xDE, 0x5B, 0x96, 0xC3, 0xAB, 0x21};

// Swaps the four bytes end for end: the CSound magic 517730 is 0x0007E662 and comes back as
// 0x62E60700.
uint32_t reversed(uint32_t value)
{
    return value >> 24 | (value >> 8 & 0xFF00) | (value << 8 & 0xFF0000) | value << 24;
}

uint32_t word(const uint8_t* bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}

uint32_t half(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
}

// A chunk's four-letter name, other bytes as "?".
std::string chunkName(const uint8_t* chunk)
{
    std::string name;
    for (int k = 0; k < 4; ++k)
        name += chunk[k] >= 0x20 && chunk[k] < 0x7F ? char(chunk[k]) : '?';
    return name;
}

float asFloat(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool refuse(const std::string& text)
{
    logError(text);
    return false;
}

} // namespace

PVOCFile::PVOCFile(std::string filePath) : path(std::move(filePath)) {}

PVOCFile::~PVOCFile()
{
    release();
}

void PVOCFile::release()
{
    alignedFree(amplitudes);
    alignedFree(frequencies);
    amplitudes = frequencies = nullptr;
    amplitudeFrames.clear();
    frequencyFrames.clear();
    numFrames = 0;
}

bool PVOCFile::load()
{
    // Without this a second load would leak the first blocks and append its frames after the old
    // ones.
    release();
    if (path.empty())
        return true;
    std::ifstream in;
    openRegularInput(in, path);
    if (!in)
        return refuse("Unable to load " + path);
    in.seekg(0, std::ios::end);
    const int64_t fileBytes = int64_t(in.tellg());
    in.seekg(0, std::ios::beg);
    uint8_t header[kHeaderBytes] = {};
    in.read(reinterpret_cast<char*>(header), kHeaderBytes);
    const int64_t headerRead = in.gcount();

    // Twelve bytes are enough for this test, so a RIFF file shorter than 56 bytes still gets
    // through to loadPvocEx.
    if (headerRead >= 12 && std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0)
        return loadPvocEx(in, fileBytes);

    const uint32_t magic = headerRead >= 4 ? word(header) : 0;
    bool bigEndian = false;
    if (magic == uint32_t(kCSoundMagic))
        logInfo("CSound file!");
    else if (magic == uint32_t(kSoundHackMagic))
        logInfo("SoundHack file!");
    else if (reversed(magic) == uint32_t(kCSoundMagic) || reversed(magic) == uint32_t(kSoundHackMagic))
        bigEndian = true;
    else
        return refuse("This is neither a CSound PVOC or SoundHack file!");
    if (headerRead < kHeaderBytes)
        return refuse("PVOC header cut short: " + std::to_string(headerRead) + " of 56 bytes in " + path);

    uint32_t fields[FieldCount];
    for (int32_t k = 0; k < FieldCount; ++k)
        fields[k] = bigEndian ? reversed(word(header + 4 * k)) : word(header + 4 * k);
    // The signed view matters: a stored 0xFFFFFFFF becomes -1 and is caught by the tests for
    // values of 0 or less below.
    const auto field = [&](Field which) { return int32_t(fields[which]); };

    if (field(FrameFormat) != kPairFrames)
        return refuse("Trunel currently only Supports PVA_PVOC frame format");
    if (field(DataFormat) != kFloatData)
        return refuse("Trunel currently only Supports PVA_FLOAT data format");
    if (field(FrequencyFormat) != kLinearFrequencies)
        return refuse("Trunel currently only Supports PVA_LIN freq format");
    const int32_t frameSize = field(FrameSize);
    if (frameSize <= 0)
        return refuse("PVOC frame size must be above 0, not " + std::to_string(frameSize));
    const int32_t frameBytes = field(FrameBytes);
    if (frameBytes <= 0)
        return refuse("PVOC bytes per frame must be above 0, not " + std::to_string(frameBytes));
    const int64_t available = fileBytes - kHeaderBytes;
    // A negative data size stands for everything after the header: in a file of 4160 bytes, -1
    // gives 4160 - 56 = 4104 bytes.
    const int64_t dataBytes = field(DataBytes) < 0 ? available : field(DataBytes);
    if (dataBytes > available)
        return refuse("PVOC data size " + std::to_string(dataBytes) + " reaches past the end of the file (" +
                      std::to_string(available) + " bytes)");
    // Frame size 1024 gives 512 kept bins, but a stored frame has 513 pairs of 8 bytes, 4104 in
    // all. If the header says 2052 bytes per frame, 41040 data bytes make 20 frames that need
    // 82080 bytes, and the file is refused below.
    const int64_t frames = dataBytes / frameBytes;
    const int64_t bins = frameSize / 2;
    const int64_t pairBytes = (bins + 1) * 8;
    if (frames * pairBytes > dataBytes)
        return refuse("PVOC frames reach past the data: " + std::to_string(frames) +
                      " frames of frame size " + std::to_string(frameSize) + " need " +
                      std::to_string(frames * pairBytes) + " bytes, data size " + std::to_string(dataBytes));
    // A frame size of 1 gives no bins but still a pointer per frame, so a frame counts as at least
    // one value and the limit bounds the pointer tables too.
    if (frames * std::max<int64_t>(bins, 1) > kMaxValues)
        return refuse("PVOC arrays of " + std::to_string(frames) + " frames of frame size " +
                      std::to_string(frameSize) + " are above " + std::to_string(kMaxValues) + " values");

    // The checks above keep this buffer within the file's size. It is filled before the blocks are
    // allocated, so a short read has nothing to release.
    std::vector<uint8_t> data(size_t(frames * pairBytes));
    in.seekg(kHeaderBytes, std::ios::beg);
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
    if (in.gcount() != std::streamsize(data.size()))
        return refuse("Unable to load " + path);

    if (!allocateFrames(frames, bins))
        return false;
    const float scale = 1.0f / float(frameSize);
    const uint8_t* at = data.data();
    for (int64_t frame = 0; frame < frames; ++frame)
    {
        float* amplitude = amplitudeFrames[size_t(frame)];
        float* frequency = frequencyFrames[size_t(frame)];
        for (int64_t bin = 0; bin < bins; ++bin, at += 8)
        {
            const uint32_t a = word(at), f = word(at + 4);
            amplitude[bin] = asFloat(bigEndian ? reversed(a) : a) * scale;
            frequency[bin] = asFloat(bigEndian ? reversed(f) : f);
        }
        // Steps over the last pair, bin N/2, which has no place in the arrays; without it the next
        // frame would start 8 bytes early.
        at += 8;
    }
    fftSize = frameSize;
    sampleRate = asFloat(fields[SampleRate]);
    numFrames = int32_t(frames);
    return true;
}

// Callers check the sizes against kMaxValues first and come here with the object empty, since old
// blocks would be overwritten unfreed. Each block holds all frames end to end: with 512 bins,
// frame 3 starts at float 1536.
bool PVOCFile::allocateFrames(int64_t frames, int64_t bins)
{
    const size_t values = size_t(frames * bins);
    if (values > 0)
    {
        amplitudes = static_cast<float*>(alignedAlloc(values * sizeof(float)));
        frequencies = static_cast<float*>(alignedAlloc(values * sizeof(float)));
        if (!amplitudes || !frequencies)
        {
            release();
            return refuse("Unable to load " + path + ": out of memory");
        }
    }
    for (int64_t frame = 0; frame < frames; ++frame)
    {
        amplitudeFrames.push_back(amplitudes + frame * bins);
        frequencyFrames.push_back(frequencies + frame * bins);
    }
    return true;
}

// Finds the format and data chunks, checks the format, then reads the first channel's frames.
// fileBytes is the length of the whole file and bounds each chunk.
bool PVOCFile::loadPvocEx(std::istream& in, int64_t fileBytes)
{
    // The chunks after "RIFF", size, "WAVE": the format and the data.
    uint8_t format[kPvocExFormatBytes] = {};
    bool formatFound = false;
    int64_t dataAt = -1;
    int64_t dataBytes = 0;
    // Starts past the 12 bytes of RIFF, size and WAVE, and stops once both chunks are known or no
    // 8-byte chunk header fits. A second chunk of a name already found is skipped.
    for (int64_t at = 12; at + 8 <= fileBytes && (!formatFound || dataAt < 0);)
    {
        uint8_t chunk[8] = {};
        // load's read of 56 bytes sets the fail bit on a shorter file, and a seek does nothing
        // until that is cleared.
        in.clear();
        in.seekg(at, std::ios::beg);
        in.read(reinterpret_cast<char*>(chunk), 8);
        if (in.gcount() != 8)
            return refuse("Unable to load " + path);
        const int64_t body = at + 8;
        const int64_t size = int64_t(word(chunk + 4));
        if (size > fileBytes - body)
            return refuse("PVOC-EX chunk \"" + chunkName(chunk) + "\" of " + std::to_string(size) +
                          " bytes reaches past the end of the file (" + std::to_string(fileBytes - body) +
                          " bytes)");
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !formatFound)
        {
            if (size < kPvocExFormatBytes)
                return refuse("This is neither a CSound PVOC or SoundHack file!");
            in.read(reinterpret_cast<char*>(format), kPvocExFormatBytes);
            if (in.gcount() != kPvocExFormatBytes)
                return refuse("Unable to load " + path);
            formatFound = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0 && dataAt < 0)
        {
            dataAt = body;
            dataBytes = size;
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte: a chunk at 12 of
        // 5 bytes has its body at 20 and the next chunk at 26.
        at = body + size + (size & 1);
    }
    // The extension size at byte 16 counts what follows the first 18 bytes, so at least 62 is
    // needed to cover the 80 read.
    if (!formatFound || half(format) != kExtensibleTag || half(format + 16) < kExtensionBytes ||
        std::memcmp(format + 24, kPvocExGuid, 16) != 0)
        return refuse("This is neither a CSound PVOC or SoundHack file!");
    logInfo("PVOC-EX file!");
    if (half(format + 50) != kAmplitudeFrequency)
        return refuse("Trunel currently only Supports PVA_PVOC frame format");
    if (half(format + 48) != kFloatWords)
        return refuse("Trunel currently only Supports PVA_FLOAT data format");
    if (dataAt < 0)
        return refuse("PVOC-EX file without a data chunk: " + path);
    const int64_t channels = half(format + 2);
    if (channels <= 0)
        return refuse("PVOC-EX channel count must be above 0, not 0");
    const int64_t analysisBins = int64_t(word(format + 56));
    // At least 2 leaves one bin once the last is dropped; the upper bound keeps the frame size
    // within 134217728, which fits fftSize.
    if (analysisBins < 2 || analysisBins > kMaxValues + 1)
        return refuse("PVOC-EX analysis bins must be 2 to " + std::to_string(kMaxValues + 1) + ", not " +
                      std::to_string(analysisBins));

    // Frames follow each other channel by channel; the first channel's are kept.
    const int64_t frameSize = (analysisBins - 1) * 2;
    const int64_t bins = analysisBins - 1;
    const int64_t frameBytes = analysisBins * 8;
    const int64_t stored = dataBytes / frameBytes;
    // Rounds up, as a last group cut short still holds its first channel: of 5 stored frames with
    // 2 channels, frames 0, 2 and 4 belong to the first, so 3.
    const int64_t frames = (stored + channels - 1) / channels;
    if (frames * bins > kMaxValues)
        return refuse("PVOC arrays of " + std::to_string(frames) + " frames of frame size " +
                      std::to_string(frameSize) + " are above " + std::to_string(kMaxValues) + " values");
    if (!allocateFrames(frames, bins))
        return false;
    std::vector<uint8_t> frame(static_cast<size_t>(frameBytes));
    for (int64_t f = 0; f < frames; ++f)
    {
        // Jumps over the other channels' frames: with 2 channels and 513 analysis bins, frame 3
        // starts 3 * 2 * 4104 = 24624 bytes into the data.
        in.seekg(dataAt + f * channels * frameBytes, std::ios::beg);
        in.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frameBytes));
        if (in.gcount() != std::streamsize(frameBytes))
        {
            release();
            return refuse("Unable to load " + path);
        }
        float* amplitude = amplitudeFrames[size_t(f)];
        float* frequency = frequencyFrames[size_t(f)];
        const uint8_t* at = frame.data();
        for (int64_t bin = 0; bin < bins; ++bin, at += 8)
        {
            amplitude[bin] = asFloat(word(at));
            frequency[bin] = asFloat(word(at + 4));
        }
    }
    fftSize = int32_t(frameSize);
    sampleRate = float(word(format + 4));
    numFrames = int32_t(frames);
    return true;
}

void PVOCFile::getInfoColumns(std::vector<std::string>& columns)
{
    for (const char* label : {"File", "Filename", "Sample Rate", "FFT Size", "Number of frames"})
        columns.push_back(translate(label));
}

// getName may assign a pool name on its first call for this path and belongs to the GUI thread, so
// this does too.
void PVOCFile::getInfo(std::vector<MediaInfoRow>& rows)
{
    rows.push_back(mediaTextRow(0, "File", path));
    rows.push_back(mediaTextRow(1, "Filename", Singleton<MediaPool>::instance().getName(path)));
    rows.push_back(mediaRealRow(2, "Sample Rate", sampleRate, doubleToString(sampleRate)));
    rows.push_back(mediaIntegerRow(3, "FFT Size", fftSize, std::to_string(fftSize)));
    rows.push_back(mediaIntegerRow(4, "Number of frames", numFrames, std::to_string(numFrames)));
}

} // namespace zentor
