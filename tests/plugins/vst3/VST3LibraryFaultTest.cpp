#include "VST3TestBundles.h"
#include "platform/library/VST3DLLCache.h"
#include "plugins/vst3/VST3Library.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The error lines of the capture.
std::vector<std::string> errorLines(const LogCapture& log)
{
    std::vector<std::string> found;
    for (const std::string& line : log.lines())
        if (line.rfind("E:0x", 0) == 0)
            found.push_back(line);
    return found;
}

// The next bundle loads and works: its factory names its class and makes
// its processor.
void expectTheEffectWorks()
{
    const std::string path = testBundlePath("Effect");
    bool initFailed = false;
    platform::SharedLibrary* library = loadVST3Library(path, initFailed);
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(initFailed);
    vst3::IPluginFactory* factory = getPluginFactory(*library, path);
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->countClasses(), 1);
    vst3::PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), vst3::kResultOk);
    EXPECT_STREQ(info.name, "Test Effect");
    void* made = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, vst3::IAudioProcessor::iid.bytes, &made), vst3::kResultOk);
    auto* processor = static_cast<vst3::IAudioProcessor*>(made);
    EXPECT_EQ(processor->canProcessSampleSize(vst3::kSample32), vst3::kResultOk);
    EXPECT_EQ(processor->release(), 0u);
    releaseVST3Library(path, false);
    EXPECT_FALSE(isBundleLoaded(path));
}

enum class Where
{
    Entry,
    Exit,
    Factory
};

struct FaultCase
{
    const char* bundle;
    Where where;
    const char* report;
};

TEST(VST3LibraryFaults, EachFaultIsOneReportAndAFailureAndTheNextBundleWorks)
{
    if (!bundleFaultsUsable())
        GTEST_SKIP() << "run through ctest: the address checker must leave the fault signals to the guard";
    const FaultCase cases[] = {
        {"EntryNullWrite", Where::Entry, "ModuleEntry faulted (access violation)"},
        {"EntryThrow", Where::Entry, "ModuleEntry threw"},
        {"EntryDivide", Where::Entry, "ModuleEntry faulted (floating point exception)"},
        {"ExitNullWrite", Where::Exit, "ModuleExit faulted (access violation)"},
        {"ExitThrow", Where::Exit, "ModuleExit threw"},
        {"ExitDivide", Where::Exit, "ModuleExit faulted (floating point exception)"},
        {"FactoryNullWrite", Where::Factory, "GetPluginFactory faulted (access violation)"},
        {"FactoryThrow", Where::Factory, "GetPluginFactory threw"},
        {"FactoryDivide", Where::Factory, "GetPluginFactory faulted (floating point exception)"},
    };
    platform::VST3DLLCache& cache = platform::VST3DLLCache::instance();
    for (const FaultCase& c : cases)
    {
        SCOPED_TRACE(c.bundle);
        const std::string path = testBundlePath(c.bundle);
        {
            LogCapture log;
            bool initFailed = false;
            platform::SharedLibrary* library = loadVST3Library(path, initFailed);
            EXPECT_FALSE(initFailed);
            if (c.where == Where::Entry)
            {
                EXPECT_EQ(library, nullptr);
                EXPECT_EQ(cache.count(path), 0) << "nothing to release";
            }
            else
            {
                ASSERT_NE(library, nullptr);
                vst3::IPluginFactory* factory = getPluginFactory(*library, path);
                EXPECT_EQ(factory == nullptr, c.where == Where::Factory);
                releaseVST3Library(path, false);
                EXPECT_EQ(cache.count(path), 0);
            }
            const std::vector<std::string> errors = errorLines(log);
            ASSERT_EQ(errors.size(), 1u) << log.text();
            EXPECT_NE(errors[0].find(c.report), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
        }

        // Faulted code is not entered again, and not unloaded in this run.
        EXPECT_TRUE(cache.hasFaulted(path));
        LoadedBundle loaded(path);
        ASSERT_TRUE(loaded.isLoaded());
        const int64_t entries = loaded.value("entryCalls");
        const int64_t exits = loaded.value("exitCalls");
        EXPECT_EQ(entries, 1);
        EXPECT_EQ(exits, c.where == Where::Exit ? 1 : 0) << "a library that faulted is not left";
        bool initFailed = false;
        EXPECT_EQ(loadVST3Library(path, initFailed), nullptr);
        EXPECT_EQ(cache.count(path), 0);
        EXPECT_EQ(loaded.value("entryCalls"), entries);

        expectTheEffectWorks();
    }
}

TEST(VST3LibraryFaults, ARefusingEntryIsReportedAndHeldUntilReleasedWithoutExit)
{
    const std::string path = testBundlePath("EntryFalse");
    LogCapture log;
    bool initFailed = false;
    platform::SharedLibrary* library = loadVST3Library(path, initFailed);
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(initFailed);
    EXPECT_TRUE(log.contains("loading error for " + path));
    EXPECT_EQ(platform::VST3DLLCache::instance().count(path), 1);
    releaseVST3Library(path, true);
    EXPECT_FALSE(isBundleLoaded(path));
    EXPECT_FALSE(platform::VST3DLLCache::instance().hasFaulted(path));
}

} // namespace
} // namespace zentor::test
