#include "MediaTestFiles.h"

#include "foundation/Singleton.h"
#include "media/KormFactory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

} // namespace zentor::test
