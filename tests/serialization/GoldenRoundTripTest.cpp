// The patch writer's golden patch, every patch-wide section included, through
// the real factory front: the media pool, parameter links, sync links, MIDI
// feedback, OSC targets and worker assignments it names are restored and
// saved again as they were, and from the first save on the document is a
// fixed point, byte for byte.
//
// The test types are those of the reader tests, but the patch type can
// follow a sync source and the gain type is one (the golden patch's clock).
// The MIDI ports of the golden patch are not on this machine, so they load
// as placeholders, which keep their feedback pairs.

#include "ReaderFixture.h"

#include "factory/BasicTrunelsFactory.h"
#include "factory/Factory.h"
#include "factory_binder/BuiltinModuleBinder.h"
#include "factory_binder/BuiltinModuleTable.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

const std::string kGolden = std::string(TRUNEL_SOURCE_DIR) + "/tests/serialization/data/Golden.trunel";

// clang-format off
constexpr BuiltinModuleRow goldenRows[] = {
    {"Test\t", "com.zentor.test.Patch", "Patch", "Gate", arguments()},
    {"Test\t", "com.zentor.test.Gain", "Gain", "GateClock", arguments()},
};
// clang-format on

// The golden patch's modules follow sync sources.
class FollowingModule : public PatchModule
{
public:
    FollowingModule() { setFlags(TrunelFlags::Default | TrunelFlags::FollowsSync); }
};

class GoldenEnvironment : public ReaderEnvironment
{
public:
    std::unique_ptr<BasicTrunelsFactory> makeBuiltinFactory() override
    {
        BuiltinModuleBinder binder;
        binder.bind<FollowingModule>("Gate");
        binder.bind<SyncSourceModule>("GateClock");
        return std::make_unique<BasicTrunelsFactory>(BuiltinModuleRows(goldenRows, std::size(goldenRows)),
                                                     std::move(binder));
    }
};

// The lines outside the root group: the media pool and the patch-wide sections.
std::vector<std::string> patchWideLines(const std::string& text)
{
    std::vector<std::string> kept;
    bool inRoot = false;
    for (const std::string& line : linesOf(text))
    {
        if (line.rfind("\t<TrunelGroup ", 0) == 0)
            inRoot = true;
        else if (line == "\t</TrunelGroup>")
            inRoot = false;
        else if (!inRoot)
            kept.push_back(line);
    }
    return kept;
}

class GoldenRoundTrip : public ReaderTest
{
protected:
    GoldenRoundTrip()
    {
        Factory::destroy();
        setFactoryEnvironment(&goldenEnvironment);
        Factory::instance();
        for (const char* path : {"/media/loop & beat.wav", "/media/song.mid"})
            mediaPool.results[path] = MediaLoaded;
    }

    // Loads the file and saves it again, the editors that were open reopened.
    std::string loadAndSave(const std::string& path)
    {
        mediaPool.paths.clear();
        std::vector<Trunel*> editors;
        TrunelGroup* root = load(path, true, &editors);
        EXPECT_NE(root, nullptr) << path;
        if (root == nullptr)
            return std::string();
        applyRenames();
        for (Trunel* module : editors)
            module->showGUI(nullptr);
        return savePatch(*root);
    }

    GoldenEnvironment goldenEnvironment;
};

TEST_F(GoldenRoundTrip, EverySectionIsRestoredAndTheSavedDocumentIsAFixedPoint)
{
    const std::string golden = readFile(kGolden);
    const std::string first = loadAndSave(kGolden);
    EXPECT_EQ(patchWideLines(first), patchWideLines(golden));
    // UID_10's values are in no preset (Steps 42 and its note, where preset 0
    // holds Steps 7 and no custom data): as saved, they win over the preset
    // that "Preset Number" selects. Placeholders keep their editor state.
    EXPECT_EQ(first, golden);
    // Preset 0 is current, as "Preset Number" says, and holds what it held.
    ASSERT_FALSE(loaded.empty());
    Trunel* gain = loaded.back()->get()->findTrunel("UID_10");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->getCurrentPreset(), 0);
    ASSERT_EQ(gain->getPresets().size(), 2u);
    EXPECT_EQ(gain->getPresets()[0]->values.at(3).intValue, 7);
    EXPECT_TRUE(gain->getPresets()[0]->customData.empty());

    // The OSC target on another machine came back, held without sending.
    ASSERT_EQ(oscClient.targets.size(), 1u);
    EXPECT_FALSE(oscClient.sending.at(oscClient.targets.begin()->first));

    const std::string path = folder.write("first.trunel", first);
    oscClient.targets.clear();
    workerPool.assignments.clear();
    loaded.clear();
    EXPECT_EQ(loadAndSave(path), first);
}

} // namespace
} // namespace zentor::test
