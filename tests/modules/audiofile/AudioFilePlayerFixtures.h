#pragma once
// Pool files for the player tests: files made in memory, real files loaded
// from disk through libsndfile (the alsa-utils sounds, files made with sox),
// and a check that no pool file stays referenced.

#include "foundation/Singleton.h"
#include "media/KormFactory.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

// A file held in the pool while this lives.
class PoolFile
{
public:
    PoolFile(const std::string& path, double rate, std::vector<std::vector<float>> channels) : path(path)
    {
        EXPECT_TRUE(pool().addAudioFile(std::make_unique<ZxAudioFile>(path, rate, std::move(channels))));
    }
    ~PoolFile() { EXPECT_TRUE(pool().unload(path)) << path << " stays referenced"; }
    PoolFile(const PoolFile&) = delete;
    PoolFile& operator=(const PoolFile&) = delete;

    static MediaPool& pool() { return Singleton<MediaPool>::instance(); }
    std::string name() const { return pool().getName(path); }
    int32_t references() const { return pool().getRefCount(path); }

    const std::string path;
};

// Frame k of channel c is (c + 1) * 0.001 * (k + 1) + 0.25 * sin(k): each
// frame and channel its own value.
inline std::vector<std::vector<float>> rampChannels(uint32_t channels, uint32_t frames)
{
    std::vector<std::vector<float>> data(channels, std::vector<float>(frames));
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t k = 0; k < frames; ++k)
            data[c][k] = float((c + 1) * 0.001 * (k + 1) + 0.25 * std::sin(double(k)));
    return data;
}

// The pool reads files from disk through libsndfile alone.
inline void loadSndfile()
{
    Singleton<KORM::Factory>::destroy();
    ASSERT_TRUE(Singleton<KORM::Factory>::instance().loadLibraries("libsndfile.so.1", "libKORM_absent.so"));
    Singleton<MediaPool>::instance().buildFileTypeList();
}

// A file made by sox in the folder ("-n" synthesis arguments after the
// output's format); empty when sox failed.
inline std::string soxFile(const TempFolder& folder, const std::string& name, const std::string& format,
                           const std::string& synthesis)
{
    const std::string path = folder.path() + "/" + name;
    const std::string command = "sox -q -n " + format + " '" + path + "' " + synthesis + " 2>/dev/null";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

} // namespace zentor::test
