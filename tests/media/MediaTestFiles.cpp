#include "MediaTestFiles.h"

#include "foundation/Singleton.h"
#include "media/KormFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sndfile.h>

namespace zentor::test
{

std::string fakeKormPath(const std::string& variant)
{
    return std::string(TRUNEL_KORM_FAKE_DIR) + "/libKORM_fake" + variant + ".so";
}

void loadStandardLibraries()
{
    Singleton<KORM::Factory>::destroy();
    ASSERT_TRUE(Singleton<KORM::Factory>::instance().loadLibraries("libsndfile.so.1", fakeKormPath()));
}

std::vector<float> SoundData::channel(int32_t index) const
{
    std::vector<float> result;
    for (size_t at = size_t(index); at < samples.size(); at += size_t(channels))
        result.push_back(samples[at]);
    return result;
}

SoundData readSound(const std::string& path)
{
    SoundData data;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return data;
    data.sampleRate = info.samplerate;
    data.channels = info.channels;
    data.format = info.format;
    data.samples.resize(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_readf_float(file, data.samples.data(), info.frames);
    data.samples.resize(size_t(got) * size_t(info.channels));
    sf_close(file);
    return data;
}

void writeWav(const std::string& path, int32_t sampleRate, int32_t channels,
              const std::vector<float>& samples, bool floatSamples)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | (floatSamples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path;
    sf_write_float(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
}

void writeKtest(const std::string& path, int32_t sampleRate, int32_t channels, int64_t frames, int32_t format,
                const std::vector<int16_t>& samples)
{
    std::ofstream out(path, std::ios::binary);
    out << "KTEST " << sampleRate << " " << channels << " " << frames << " " << format << "\n";
    out.write(reinterpret_cast<const char*>(samples.data()),
              std::streamsize(samples.size() * sizeof(int16_t)));
}

bool runSox(const std::string& arguments)
{
    return std::system(("sox " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<uint8_t> pvocBytes(const PvocHeader& header, const std::vector<float>& data, bool bigEndian)
{
    std::vector<uint8_t> bytes;
    const auto put = [&](uint32_t value)
    {
        for (int32_t k = 0; k < 4; ++k)
            bytes.push_back(uint8_t(value >> (bigEndian ? 24 - 8 * k : 8 * k)));
    };
    const auto bits = [](float value)
    {
        uint32_t word = 0;
        std::memcpy(&word, &value, 4);
        return word;
    };
    for (uint32_t field :
         {uint32_t(header.magic), 56u, uint32_t(header.dataBytes), uint32_t(header.dataFormat),
          bits(header.sampleRate), 1u, uint32_t(header.frameSize), uint32_t(header.frameSize / 4),
          uint32_t(header.frameBytes), uint32_t(header.frameFormat), bits(0.0f), bits(header.sampleRate / 2),
          uint32_t(header.frequencyFormat)})
        put(field);
    bytes.insert(bytes.end(), {'f', 'r', 'e', 'e'});
    for (float value : data)
        put(bits(value));
    return bytes;
}

std::vector<uint8_t> pvocExBytes(const PvocExHeader& header, const std::vector<float>& data)
{
    std::vector<uint8_t> bytes;
    const auto put = [&](uint32_t value, int32_t size)
    {
        for (int32_t k = 0; k < size; ++k)
            bytes.push_back(uint8_t(value >> 8 * k));
    };
    const auto text = [&](const char* letters) { bytes.insert(bytes.end(), letters, letters + 4); };
    text("RIFF");
    put(0, 4);
    text("WAVE");
    if (header.listChunk)
    {
        text("LIST");
        put(3, 4);
        bytes.insert(bytes.end(), {'a', 'b', 'c', 0});
    }
    text("fmt ");
    put(80, 4);
    put(0xFFFE, 2);
    put(header.channels, 2);
    put(header.sampleRate, 4);
    put(header.sampleRate * 2, 4);
    put(2, 2);
    put(16, 2);
    put(62, 2);
    put(16, 2);
    put(0, 4);
    const uint8_t guid[16] = {0xC2, 0xB9, 0x12, 0x83, 0x6E, 0x2E, 0xD4, 0x11,
                              0xA8, 0x24, 0xDE, 0x5B, 0x96, 0xC3, 0xAB, 0x21};
    bytes.insert(bytes.end(), guid, guid + 16);
    if (!header.pvocGuid)
        bytes.back() ^= 0xFF;
    put(1, 4);
    put(32, 4);
    put(header.wordFormat, 2);
    put(header.analysisFormat, 2);
    put(1, 2);
    put(1, 2);
    put(header.analysisBins, 4);
    put((header.analysisBins - 1) * 2, 4);
    put((header.analysisBins - 1) / 2, 4);
    put(header.analysisBins * 8, 4);
    uint32_t bits = 0;
    const float rate = float(header.sampleRate) / float(std::max<uint32_t>(header.analysisBins - 1, 1));
    std::memcpy(&bits, &rate, 4);
    put(bits, 4);
    put(0, 4);
    if (header.dataChunk)
    {
        text("data");
        put(uint32_t(header.dataBytes < 0 ? int64_t(data.size()) * 4 : header.dataBytes), 4);
        for (float value : data)
        {
            std::memcpy(&bits, &value, 4);
            put(bits, 4);
        }
    }
    const uint32_t riff = uint32_t(bytes.size() - 8);
    std::memcpy(bytes.data() + 4, &riff, 4);
    return bytes;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace zentor::test
