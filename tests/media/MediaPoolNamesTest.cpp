// Pool names: the file name, suffixed upward to the first free name, freed
// again when the file leaves the pool.

#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zentor::test
{
namespace
{

// Adds a sound made in memory, one channel of two frames, so the paths in these tests need not
// exist on disk. The pool takes over the object; true means that it was added.
bool add(const std::string& path)
{
    return Singleton<MediaPool>::instance().addAudioFile(
        std::make_unique<ZxAudioFile>(path, 48000.0, std::vector<std::vector<float>>{{0.0f, 1.0f}}));
}

TEST(MediaPoolNames, EqualFileNamesCountTheirSuffixUpwardToTheFirstFreeName)
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    ASSERT_TRUE(add("/pool/a/kick.wav"));
    ASSERT_TRUE(add("/pool/b/kick.wav"));
    ASSERT_TRUE(add("/pool/c/kick.wav"));
    EXPECT_EQ(pool.getName("/pool/a/kick.wav"), "kick.wav");
    EXPECT_EQ(pool.getName("/pool/b/kick.wav"), "kick.wav_1");
    EXPECT_EQ(pool.getName("/pool/c/kick.wav"), "kick.wav_2");

    ASSERT_TRUE(pool.removeFile("/pool/b/kick.wav"));
    EXPECT_EQ(pool.getPathFromName("kick.wav_2"), "/pool/c/kick.wav") << "unloading one keeps the others";
    EXPECT_EQ(pool.getPathFromName("kick.wav_1"), "");
    ASSERT_TRUE(pool.removeFile("/pool/a/kick.wav"));
    // The plain name is free since a left, so d gets it and not a suffix.
    ASSERT_TRUE(add("/pool/d/kick.wav"));
    EXPECT_EQ(pool.getName("/pool/d/kick.wav"), "kick.wav");
    EXPECT_EQ(pool.getPathFromName("kick.wav"), "/pool/d/kick.wav");
    // The suffix 1 is free since b left, while c still holds 2.
    ASSERT_TRUE(add("/pool/e/kick.wav"));
    EXPECT_EQ(pool.getName("/pool/e/kick.wav"), "kick.wav_1") << "the first free suffix";
    // The pool is one object for the whole test program, so files left here would take names from
    // later tests.
    for (const char* path : {"/pool/c/kick.wav", "/pool/d/kick.wav", "/pool/e/kick.wav"})
        EXPECT_TRUE(pool.removeFile(path));
}

TEST(MediaPoolNames, APathNotLoadedIsNamedAndALookupReservesNothing)
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    // Asking for a name nobody has gives an empty path and does not take the name: the snare added
    // below still gets it without a suffix.
    EXPECT_EQ(pool.getPathFromName("snare.wav"), "");
    // Asking for the name of a path does take it, even though the file is not loaded. That is why
    // the hat of y gets suffix 1.
    EXPECT_EQ(pool.getName("/pool/x/hat.wav"), "hat.wav");
    EXPECT_EQ(pool.getName("/pool/x/hat.wav"), "hat.wav") << "kept for the path";
    ASSERT_TRUE(add("/pool/y/hat.wav"));
    EXPECT_EQ(pool.getName("/pool/y/hat.wav"), "hat.wav_1");
    ASSERT_TRUE(add("/pool/s/snare.wav"));
    EXPECT_EQ(pool.getName("/pool/s/snare.wav"), "snare.wav");
    EXPECT_TRUE(pool.removeFile("/pool/y/hat.wav"));
    EXPECT_TRUE(pool.removeFile("/pool/s/snare.wav"));
}

} // namespace
} // namespace zentor::test
