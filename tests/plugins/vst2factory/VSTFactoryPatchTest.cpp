// A Debian plug-in taken from the palette into a patch, saved and opened
// again through the front.

#include "VSTFactoryRig.h"
#include "factory/Factory.h"
#include "plugins/vst2/TrunelVST.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/PatchRoundTrip.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zentor::test
{
namespace
{

const char kPlugin[] = "/usr/lib/vst/3BandEQ-vst.so";

// The front with a VST 2 factory over the rig's folders; the folder setting
// is written into whatever settings store is open when the front is made.
class RigEnvironment : public BuiltinOnlyEnvironment
{
public:
    explicit RigEnvironment(VSTFactoryRig& rig) : rig(rig) {}
    std::unique_ptr<TrunelFactory> makeVSTFactory() override
    {
        Prefs::writeString("VST.path_x64", rig.pluginFolder());
        return rig.start();
    }
    void addVSTTypeAliases(TrunelFactory& factory, std::map<std::string, TypeAlias>& table) override
    {
        for (const auto& alias : static_cast<VSTFactory&>(factory).addTypeAliases())
            table[alias.first] = alias.second;
    }
    VSTFactoryRig& rig;
};

TEST(VSTFactoryPatch, ADebianPluginFromThePaletteLoadsInAPatchSavedAndReopened)
{
    if (!fileExists(kPlugin))
        GTEST_SKIP() << "dpf-plugins-vst is needed";
    VSTFactoryRig rig;
    const std::string link = rig.pluginFolder() + "/3BandEQ-vst.so";
    ASSERT_EQ(::symlink(kPlugin, link.c_str()), 0);
    RigEnvironment environment(rig);
    setFactoryEnvironment(&environment);
    {
        PatchRoundTrip patch;
        std::vector<TrunelDescription> palette;
        Factory::instance().getDescriptions(palette);
        const TrunelDescription* chosen = nullptr;
        for (const TrunelDescription& description : palette)
            if (description.menuPath.rfind("VST\t", 0) == 0 && description.reference == "DISTRHO")
                chosen = &description;
        ASSERT_NE(chosen, nullptr);
        const std::string identifier = chosen->identifier;

        Trunel* module = Factory::instance().createTrunel(&patch.context, identifier);
        ASSERT_NE(module, nullptr);
        patch.add(module);
        auto* vst = dynamic_cast<TrunelVST*>(module);
        ASSERT_NE(vst, nullptr);
        EXPECT_TRUE(vst->isReady());
        EXPECT_EQ(vst->getLibraryPath(), link);

        Trunel* reopened = patch.reopen();
        ASSERT_NE(reopened, nullptr);
        auto* again = dynamic_cast<TrunelVST*>(reopened);
        ASSERT_NE(again, nullptr) << patch.savedText();
        EXPECT_EQ(again->getTypeId(), identifier);
        EXPECT_EQ(again->getLibraryPath(), link);
        EXPECT_TRUE(again->isReady());
        EXPECT_EQ(again->getChannelList(0).size(), module->getChannelList(0).size());
        EXPECT_EQ(again->getChannelList(1).size(), module->getChannelList(1).size());
    }
    setFactoryEnvironment(nullptr);
}

} // namespace
} // namespace zentor::test
