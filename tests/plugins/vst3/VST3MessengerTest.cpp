#include "VST3TestBundles.h"
#include "plugins/vst3/VST3Host.h"
#include "plugins/vst3/VST3Library.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

using namespace vst3;

// The plug-in makes its messages through the host context on one thread
// and reads and releases them on another while the maker drops its own
// reference: each is destroyed once (the address checker sees a second
// release or a leak, the thread checker a count changed without order).
TEST(VST3Messenger, MessagesMadeOnOneThreadAndReleasedOnAnotherAreEachDestroyedOnce)
{
    const std::string path = testBundlePath("Messenger");
    bool initFailed = false;
    platform::SharedLibrary* library = loadVST3Library(path, initFailed);
    ASSERT_NE(library, nullptr);
    IPluginFactory* factory = getPluginFactory(*library, path);
    ASSERT_NE(factory, nullptr);
    PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    void* made = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, IComponent::iid.bytes, &made), kResultOk);
    auto* component = static_cast<IComponent*>(made);
    ASSERT_EQ(component->initialize(VST3Host::instance().context()), kResultOk);
    {
        LoadedBundle loaded(path);
        auto run = reinterpret_cast<int64_t (*)(int32_t)>(loaded.find("trunelTestRunMessenger"));
        ASSERT_NE(run, nullptr);
        LogCapture log;
        EXPECT_EQ(run(10000), 10000);
        const std::string line =
            "createInstance classID : {936F033B-C6C0-47DB-BB08-82F813C1E613} interfaceID : "
            "{936F033B-C6C0-47DB-BB08-82F813C1E613}";
        EXPECT_EQ(log.count(line), 10000u);
    }
    component->terminate();
    EXPECT_EQ(component->release(), 0u);
    releaseVST3Library(path, false);
    EXPECT_FALSE(isBundleLoaded(path));
}

} // namespace
} // namespace zentor::test
