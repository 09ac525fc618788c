// The Debian plug-ins' state saved into the patch and given to a fresh
// module, as reopening a patch does: the same parameter values and, for a
// plug-in that keeps a chunk, the same chunk bytes.

#include "VSTTestPlugins.h"
#include "support/LogCapture.h"

#include <dlfcn.h>
#include <glob.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace zentor::test
{
namespace
{

// The libraries of the installed packages, in name order.
std::vector<std::string> librariesMatching(const char* pattern)
{
    std::vector<std::string> paths;
    glob_t found = {};
    // A pattern without a match makes glob return non-zero and leaves the list empty. The
    // structure starts zeroed and is freed on both paths.
    if (::glob(pattern, 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i)
            paths.emplace_back(found.gl_pathv[i]);
    ::globfree(&found);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The synth and reverb packages first, then the other installed ones.
std::vector<std::string> debianLibraries()
{
    // The last pattern finds the Zyn libraries a second time, so a path already in the list is
    // skipped and keeps its earlier, preferred place.
    std::vector<std::string> paths;
    for (const char* pattern : {"/usr/lib/vst/Zyn*.so", "/usr/lib/lxvst/Dragonfly*.so", "/usr/lib/vst/*.so"})
        for (const std::string& path : librariesMatching(pattern))
            if (std::find(paths.begin(), paths.end(), path) == paths.end())
                paths.push_back(path);
    return paths;
}

// Returns null when init fails, so a library that will not start is passed over by pickLibrary but
// fails expectReopenedEqual.
std::unique_ptr<PluginModule> loadDebian(const std::string& path)
{
    // Their own code outlives them (see the loading tests).
    dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE);
    auto loaded = std::make_unique<PluginModule>(path, "0");
    if (!loaded->init())
        return nullptr;
    return loaded;
}

// The first library whose plug-in the test takes.
std::string pickLibrary(const std::function<bool(const AEffect&)>& takes)
{
    for (const std::string& path : debianLibraries())
    {
        // Each candidate is really loaded and initialised, then destroyed at the end of its round.
        // Only the path is returned, and the caller loads the plug-in again.
        std::unique_ptr<PluginModule> loaded = loadDebian(path);
        if (loaded && takes(*loaded->module->getEffect()))
            return path;
    }
    return std::string();
}

// Index 0 asks for the whole bank. The plug-in writes a pointer to its own memory into data, so
// the bytes are copied out before any further call can change them. No chunk gives an empty
// vector.
std::vector<unsigned char> chunkOf(TrunelVST& module)
{
    void* data = nullptr;
    const intptr_t size = module.dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || !data)
        return {};
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

std::vector<float> valuesOf(TrunelVST& module)
{
    std::vector<float> values;
    for (int32_t i = 0; i < module.getEffect()->numParams; ++i)
        values.push_back(module.getPluginParameter(i));
    return values;
}

// Saves the plug-in with some parameters moved and reopens it.
void expectReopenedEqual(const std::string& path)
{
    SCOPED_TRACE(path);
    std::unique_ptr<PluginModule> saving = loadDebian(path);
    ASSERT_NE(saving, nullptr);
    TrunelVST& saved = *saving->module;
    // At most six parameters move, to 0.2, 0.3 and so on up to 0.7; a plug-in with fewer has all
    // of them moved.
    const int32_t moved = std::min(saved.getEffect()->numParams, 6);
    for (int32_t i = 0; i < moved; ++i)
        saved.setPluginParameter(i, 0.2f + 0.1f * float(i));
    // preSave comes after the moves and before the map is read, so the saved data describes the
    // moved values. The VSTChunk entry is required even of a plug-in without
    // effFlagsProgramChunks.
    saved.preSave();
    const Trunel::CustomDataMap data = saved.getCustomDataMap();
    const bool chunks = (saved.getEffect()->flags & effFlagsProgramChunks) != 0;
    ASSERT_EQ(data.count("VSTChunk"), 1u);

    LogCapture log;
    // Built by hand instead of through loadDebian, because the saved data has to be in the module
    // before init, with postLoad after it. The log capture is already running, so complaints from
    // either step are seen.
    auto reading = std::make_unique<PluginModule>(path, "0");
    for (const auto& entry : data)
        reading->module->setCustomData(entry.first, entry.second);
    ASSERT_TRUE(reading->init());
    reading->module->postLoad();
    EXPECT_EQ(log.text().find("checksum failure"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("different chunk size"), std::string::npos) << log.text();
    TrunelVST& reopened = *reading->module;
    // The expected values are what the saved plug-in reports, not the numbers set above, since a
    // plug-in may round or step a parameter.
    const std::vector<float> before = valuesOf(saved);
    const std::vector<float> after = valuesOf(reopened);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-6) << "parameter " << i;
    if (chunks)
    {
        // Compared inside EXPECT_TRUE so that a difference does not print two whole chunks.
        EXPECT_TRUE(chunkOf(reopened) == chunkOf(saved)) << "the chunk differs";
    }
    if (saved.getEffect()->numPrograms > 0)
    {
        EXPECT_EQ(reopened.dispatch(effGetProgram), saved.dispatch(effGetProgram));
    }
}

TEST(TrunelVSTSystemState, TheDebianChunkAndProgramsPluginsReopenAsTheyWereSaved)
{
    if (debianLibraries().empty())
        GTEST_SKIP() << "install zynaddsubfx-vst and dragonfly-reverb-vst";
    const std::string chunkPlugin =
        pickLibrary([](const AEffect& effect) { return (effect.flags & effFlagsProgramChunks) != 0; });
    // The same library can satisfy both conditions; it is then reopened twice. A chunk plug-in is
    // required, one with several programs is optional.
    const std::string programsPlugin =
        pickLibrary([](const AEffect& effect) { return effect.numPrograms > 1; });
    std::cout << "chunk plug-in: " << (chunkPlugin.empty() ? "none" : chunkPlugin) << "\n"
              << "programs plug-in: " << (programsPlugin.empty() ? "none" : programsPlugin) << std::endl;
    ASSERT_FALSE(chunkPlugin.empty()) << "no installed plug-in keeps its state as a chunk";
    expectReopenedEqual(chunkPlugin);
    if (programsPlugin.empty())
        std::cout << "no installed plug-in has more than one program" << std::endl;
    else
        expectReopenedEqual(programsPlugin);
}

TEST(TrunelVSTSystemState, ADragonflyReverbReopensWithItsParametersAndChunk)
{
    const std::vector<std::string> reverbs = librariesMatching("/usr/lib/lxvst/Dragonfly*Reverb-vst.so");
    if (reverbs.empty())
        GTEST_SKIP() << "install dragonfly-reverb-vst";
    std::cout << "reverb: " << reverbs.front() << std::endl;
    expectReopenedEqual(reverbs.front());
}

} // namespace
} // namespace zentor::test
