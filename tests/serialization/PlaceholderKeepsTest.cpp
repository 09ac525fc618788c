// A module whose type is not installed (a plug-in that is missing) stays in
// the patch as a placeholder, and a save writes back what its element said:
// its presets, under the type it stands for, the user ranges of parameters
// only its type knew, its open editor, and the sync links it takes part in.

#include "ReaderFixture.h"
#include "SelectionFixture.h"

#include "factory/BasicTrunelsFactory.h"
#include "factory/Factory.h"
#include "factory_binder/BuiltinModuleBinder.h"
#include "factory_binder/BuiltinModuleTable.h"
#include "model/module/UnknownTrunel.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zentor::test
{
namespace
{

// clang-format off
constexpr BuiltinModuleRow keptRows[] = {
    {"Test\t", "com.zentor.test.Patch", "Patch", "Gate", arguments()},
    {"Test\t", "com.zentor.test.Gain", "Gain", "GateClock", arguments()},
};
// clang-format on

class Follower : public PatchModule
{
public:
    Follower() { setFlags(TrunelFlags::Default | TrunelFlags::FollowsSync); }
};

// Patch modules follow a sync source, gain modules are one; every other
// type is missing.
class KeptEnvironment : public ReaderEnvironment
{
public:
    std::unique_ptr<BasicTrunelsFactory> makeBuiltinFactory() override
    {
        BuiltinModuleBinder binder;
        binder.bind<Follower>("Gate");
        binder.bind<SyncSourceModule>("GateClock");
        return std::make_unique<BasicTrunelsFactory>(BuiltinModuleRows(keptRows, std::size(keptRows)),
                                                     std::move(binder));
    }
};

const char kMissing[] = "com.zentor.missing.Plugin";

std::string moduleElement(const std::string& id, const std::string& type, const std::string& inner = "")
{
    return "<Trunel id=\"" + id + "\" type=\"" + type + "\" displayName=\"" + id +
           "\" processingMode=\"process\">\n"
           "<ChannelConfig numSampleIn=\"1\" numSampleOut=\"1\" numMidiIn=\"0\" numMidiOut=\"0\" "
           "numFreqIn=\"0\" "
           "numFreqOut=\"0\" numMagIn=\"0\" numMagOut=\"0\"/>\n" +
           inner + "</Trunel>\n";
}

class PlaceholderKeeps : public ReaderTest
{
protected:
    PlaceholderKeeps()
    {
        Factory::destroy();
        setFactoryEnvironment(&keptEnvironment);
        Factory::instance();
    }

    // The patch a program that has the type saves: one module of the type
    // under uid, with two presets ("Soft", "Hard"), a user range on a
    // parameter and its editor open. The patch is left empty.
    std::string savedWith(const std::string& type, const std::string& uid)
    {
        TrunelGroup* root = makeGroup("UID_R", "Root");
        auto* module = add<PatchModule>(*root, uid, "Synth", type);
        module->addPreset(false, false);
        module->renamePreset(0, "Soft");
        module->parameter(3)->setValue(42);
        module->addPreset(false, false);
        module->renamePreset(1, "Hard");
        module->parameter(0)->setUserMax(8.0);
        module->parameter(0)->setUserMin(0.5);
        module->parameter(0)->setLockedForRandom(true);
        std::string saved = savePatch(*root);
        delete root->removeTrunel(uid, true, true);
        roots.pop_back();
        const std::string closed = "hidden=\"true\"";
        const size_t at = saved.find(closed);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            saved.replace(at, closed.size(), "hidden=\"false\"");
        return saved;
    }

    // Loads the document and saves it again.
    std::string loadAndSave(const std::string& document)
    {
        TrunelGroup* root = load(write("patch.trunel", document));
        EXPECT_NE(root, nullptr);
        if (root == nullptr)
            return std::string();
        applyRenames();
        return savePatch(*root);
    }

    KeptEnvironment keptEnvironment;
};

std::string presetsLine(const std::string& document)
{
    for (const std::string& line : linesOf(document))
        if (line.find("<Presets ") != std::string::npos)
            return line;
    return std::string();
}

TEST_F(PlaceholderKeeps, APatchSavedWithTheTypeSavesTheSameWithoutIt)
{
    const std::string original = savedWith(kMissing, "UID_20");
    ASSERT_NE(presetsLine(original), "");
    ASSERT_NE(original.find("userMin=\"0.5\" userMax=\"8\" lockedForRandom=\"true\""), std::string::npos);
    EXPECT_EQ(loadAndSave(original), original);

    auto* placeholder = dynamic_cast<UnknownTrunel*>(Trunel::findTrunelById("UID_20"));
    ASSERT_NE(placeholder, nullptr);
    ASSERT_EQ(placeholder->getPresets().size(), 2u);
    EXPECT_EQ(placeholder->getPresets()[1]->name, "Hard");
    ASSERT_NE(placeholder->getParameter(0), nullptr);
    EXPECT_EQ(placeholder->getParameter(0)->getUserMin(), 0.5);
    EXPECT_EQ(placeholder->getParameter(0)->getUserMax(), 8.0);
}

TEST_F(PlaceholderKeeps, PresetsSavedUnderThePlaceholdersOwnTypeComeBackUnderTheTypeItStandsFor)
{
    // Older saves wrote a placeholder's presets under "com.zentor.UnknownTrunel".
    const std::string legacy = presetsLine(savedWith(UnknownTrunel::kTypeId, "UID_21"));
    const std::string expected = savedWith(kMissing, "UID_21");
    std::string document = expected;
    const std::string line = presetsLine(expected);
    ASSERT_NE(line, legacy);
    document.replace(document.find(line), line.size(), legacy);
    EXPECT_EQ(loadAndSave(document), expected);

    // Presets of another type are not taken.
    const std::string other = presetsLine(savedWith("com.zentor.other.Plugin", "UID_22"));
    document = savedWith(kMissing, "UID_22");
    document.replace(document.find(presetsLine(document)), presetsLine(document).size(), other);
    const std::string saved = loadAndSave(document);
    auto* placeholder = dynamic_cast<UnknownTrunel*>(Trunel::findTrunelById("UID_22"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->getPresets().empty());
    EXPECT_EQ(presetsLine(saved), "");
}

// A sync link from source to destination, each a sync source or follower of
// a type that is there, or a placeholder; one or both ends missing.
TEST_F(PlaceholderKeeps, SyncLinksWithAPlaceholderAtEitherEndAreWrittenBackUntilTheOtherEndGoes)
{
    struct Case
    {
        const char* name;
        const char* sourceType;
        const char* destinationType;
    };
    const Case cases[] = {
        {"missing source", kMissing, "com.zentor.test.Patch"},
        {"missing destination", "com.zentor.test.Gain", kMissing},
        {"both missing", kMissing, "com.zentor.other.Plugin"},
    };
    int round = 0;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string source = "UID_3" + std::to_string(round);
        const std::string destination = "UID_4" + std::to_string(round);
        ++round;
        const std::string link = "<SyncLink source=\"" + source + "\" destination=\"" + destination + "\"/>";
        LogCapture captured;
        TrunelGroup* root =
            load(write("sync.trunel", oldDocument(rootGroup(moduleElement(source, row.sourceType) +
                                                            moduleElement(destination, row.destinationType)) +
                                                  link + "\n")));
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(captured.contains("buildSyncLink")) << captured.text();
        const std::string saved = savePatch(*root);
        EXPECT_EQ(saved.find(link), saved.rfind(link));
        EXPECT_NE(saved.find("\t" + link + "\n"), std::string::npos) << saved;

        // Opened a second time beside the first, the copies keep a link of their own.
        const std::string document = write("first.trunel", saved);
        TrunelGroup* copy = load(document);
        ASSERT_NE(copy, nullptr);
        const std::string copied = savePatch(*copy);
        ASSERT_EQ(lastIdMap.count(source), 1u);
        EXPECT_NE(copied.find("<SyncLink source=\"" + lastIdMap.at(source) + "\" destination=\"" +
                              lastIdMap.at(destination) + "\"/>"),
                  std::string::npos)
            << copied;

        // With the other end deleted the link goes too.
        const bool sourceKept = dynamic_cast<UnknownTrunel*>(root->findTrunel(destination)) != nullptr;
        delete root->removeTrunel(sourceKept ? source : destination, true, true);
        EXPECT_EQ(savePatch(*root).find("<SyncLink"), std::string::npos);
    }
}

// Copied and pasted (the editing commands' selection documents, also behind
// cut and its undo), a placeholder that follows a clock keeps following it.
TEST_F(PlaceholderKeeps, APastedCopyOfAPlaceholderKeepsItsSyncLink)
{
    TrunelGroup* root =
        load(write("copied.trunel", oldDocument(rootGroup(moduleElement("UID_60", "com.zentor.test.Gain") +
                                                          moduleElement("UID_61", kMissing)) +
                                                "<SyncLink source=\"UID_60\" destination=\"UID_61\"/>\n")));
    ASSERT_NE(root, nullptr);
    FakeBody body(root->findTrunel("UID_61"));
    std::ostringstream text;
    XMLSerializer writer;
    writer.saveSelection({&body}, text);
    ASSERT_NE(text.str().find("<SyncLink source=\"UID_60\" destination=\"UID_61\"/>"), std::string::npos)
        << text.str();

    Trunel* copy = nullptr;
    XMLSerializer reader;
    ASSERT_TRUE(reader.build(text.str(), *root, &context, nullptr, false, &copy, false));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getUID(), "UID_61");
    const std::string saved = savePatch(*root);
    EXPECT_NE(saved.find("<SyncLink source=\"UID_60\" destination=\"UID_61\"/>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<SyncLink source=\"UID_60\" destination=\"" + copy->getUID() + "\"/>"),
              std::string::npos)
        << saved;
}

} // namespace
} // namespace zentor::test
