/*
 * Runs the VST factory over a cache file written by the test and checks what it makes of the
 * entries: names, menu paths, modules and type aliases. Entries are built by small helpers,
 * written out with formatCacheLine and read when the factory starts, so the cache and the
 * preferences must be in place before that. Most tests compare the whole description list as text.
 * The last one goes through the general Factory, with the VST factory plugged in by an
 * environment.
 */
#include "VSTFactoryRig.h"
#include "factory/Factory.h"
#include "model/module/PlaceholderModule.h"
#include "plugins/vst2/TrunelVST.h"
#include "plugins/vst2/VSTCacheFile.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/LogCapture.h"
#include "support/NullContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace zentor::test
{
namespace
{

VSTCacheEntry entry(const std::string& path, const std::string& name, const std::string& identifier,
                    const std::string& subFolder = std::string(), bool synth = false)
{
    VSTCacheEntry made;
    made.libraryPath = path;
    const size_t slash = path.rfind('/');
    // The 4 takes off the slash and the three characters of ".so". For "/p/1/PadA.so" the size is
    // 12 and the slash is at 4, so 4 characters from position 5 give "PadA".
    made.fileName = path.substr(slash + 1, path.size() - slash - 4);
    made.pluginName = name;
    made.vendor = "Acme";
    made.subFolder = subFolder;
    made.identifier = identifier;
    // Only three characters of the identifier go into the code, "41" giving "c41", so identifiers
    // that start alike share one code.
    made.idCode = "c" + identifier.substr(0, 3);
    made.isSynth = synth;
    return made;
}

// The base is taken by value, so one entry can serve for several variants. Counts of 2 and 6 turn
// "42" into "42_2_6"; with -1 for the inputs the identifier stays as it is, which marks the
// default configuration.
VSTCacheEntry variant(VSTCacheEntry base, int32_t ins, int32_t outs)
{
    base.hasIOConfig = 1;
    base.numIns = ins;
    base.numOuts = outs;
    if (ins != -1)
        base.identifier += "_" + std::to_string(ins) + "_" + std::to_string(outs);
    return base;
}

// A factory over a cache file written by the test, used as it is.
class DescribedFactory
{
public:
    // The rig is a member and so exists, with its data folder, before this body runs. The cache
    // stream closes when the body ends, so the lines are on disk before start() can be called.
    explicit DescribedFactory(const std::vector<VSTCacheEntry>& entries)
    {
        std::ofstream cache(rig.dataFolder() + "/vst_x64.cache");
        for (const VSTCacheEntry& made : entries)
            cache << formatCacheLine(made) << "\n";
        // The temporary stream only creates the file, leaving it empty.
        std::ofstream(rig.dataFolder() + "/vstfilelist3_x64.cache");
        Prefs::writeInt("VST.alwaysScan", 0);
    }
    std::unique_ptr<VSTFactory> start() { return rig.start(); }

    // "<identifier> = <display name> @ <menu path with | for tabs>", in order.
    static std::vector<std::string> listing(VSTFactory& factory)
    {
        // Identifier, display name and path are joined in one line, so a single comparison checks
        // the content and the order of the list.
        std::vector<TrunelDescription> list;
        factory.getDescriptions(list);
        std::vector<std::string> lines;
        for (const TrunelDescription& description : list)
        {
            std::string path = description.menuPath;
            for (char& c : path)
                if (c == '\t')
                    c = '|';
            lines.push_back(description.identifier + " = " + description.displayName + " @ " + path);
        }
        return lines;
    }

    VSTFactoryRig rig;
};

// The first "Pad" keeps its name and the second adds its file name. For the third, "Pad (PadB)" is
// already taken, so it falls back to a number and becomes "Pad_1".
TEST(VSTFactoryDescriptions, EqualNamesOfOneVendorGetTheFileNameThenANumber)
{
    DescribedFactory described({entry("/p/1/PadA.so", "Pad", "11"), entry("/p/2/PadB.so", "Pad", "12"),
                                entry("/p/3/PadB.so", "Pad", "13")});
    auto factory = described.start();
    EXPECT_EQ(DescribedFactory::listing(*factory),
              (std::vector<std::string>{"11 = Pad @ VST|Acme|Pad", "12 = Pad (PadB) @ VST|Acme|Pad (PadB)",
                                        "13 = Pad_1 @ VST|Acme|Pad_1"}));
}

TEST(VSTFactoryDescriptions, SortingByFolderOrByFileNameAndTheInstrumentsBranch)
{
    DescribedFactory described({entry("/p/Synths/Pads/x.so", "Pad Maker", "21", "Synths/Pads"),
                                entry("/p/y.so", "Synth", "22", "", true)});
    // With this off the vendor level is gone: the first entry is placed by its sub-folder, and the
    // second, which has none, sits directly under its branch.
    Prefs::writeInt("VST.sortCompanyNames", 0);
    auto factory = described.start();
    EXPECT_EQ(DescribedFactory::listing(*factory),
              (std::vector<std::string>{"21 = Pad Maker @ VST|Synths|Pads|Pad Maker",
                                        "22 = Synth @ VST Instruments|Synth"}));
    // The factory is already running, so the list has to be rebuilt before the file names "x" and
    // "y" replace the plug-in names.
    Prefs::writeInt("VST.sortInternalNames", 0);
    factory->rebuildDescriptions();
    EXPECT_EQ(DescribedFactory::listing(*factory),
              (std::vector<std::string>{"21 = x @ VST|Synths|Pads|x", "22 = y @ VST Instruments|y"}));
    // The same settings give the same list.
    const auto before = DescribedFactory::listing(*factory);
    factory->reload();
    EXPECT_EQ(DescribedFactory::listing(*factory), before);
}

// The plug-in name becomes a menu level and the configuration the item below it. Counts of -1 are
// shown as "default", and that variant keeps the plain identifier.
TEST(VSTFactoryDescriptions, InputOutputVariantsAreLevelsUnderThePlugin)
{
    const VSTCacheEntry base = entry("/p/fx.so", "Fx", "31");
    DescribedFactory described({variant(base, -1, -1), variant(base, 2, 6)});
    auto factory = described.start();
    EXPECT_EQ(
        DescribedFactory::listing(*factory),
        (std::vector<std::string>{"31 = Fx default ins default outs @ VST|Acme|Fx|default ins default outs",
                                  "31_2_6 = Fx 2 ins 6 outs @ VST|Acme|Fx|2 ins 6 outs"}));
    LogCapture log;
    std::vector<TrunelDescription> list;
    factory->getDescriptions(list);
    EXPECT_TRUE(log.contains("VSTFactory size: 2"));
}

// Files that stand for libraries on disk.
std::string libraryFile(const TempFolder& folder, const std::string& name)
{
    // The content is no real library. Making a module here needs only a file at the path, which is
    // what sets these entries apart from "gone.so".
    const std::string path = folder.path() + "/" + name;
    std::ofstream(path) << "library";
    return path;
}

TEST(VSTFactoryDescriptions, ModulesAreMadeByIdentifierOrCodeAndNamedByCount)
{
    TempFolder libraries;
    const std::string fx = libraryFile(libraries, "fx.so");
    DescribedFactory described({entry(fx, "Fx", "41"),
                                variant(entry(libraryFile(libraries, "io.so"), "Io", "42"), 2, 6),
                                entry(libraries.path() + "/gone.so", "Gone", "43")});
    auto factory = described.start();
    // Without a context a module takes its name at once.
    std::vector<std::unique_ptr<Trunel>> made;
    for (int i = 0; i < 3; ++i)
        made.emplace_back(factory->createTrunel(nullptr, "41"));
    ASSERT_TRUE(made[0] && made[1] && made[2]);
    EXPECT_EQ(made[0]->getName(), "Fx_0");
    EXPECT_EQ(made[1]->getName(), "Fx_1");
    EXPECT_EQ(made[2]->getName(), "Fx_2");
    auto* vst = dynamic_cast<TrunelVST*>(made[0].get());
    ASSERT_NE(vst, nullptr);
    EXPECT_EQ(vst->getLibraryPath(), fx);
    EXPECT_EQ(vst->getVendor(), "Acme");
    EXPECT_EQ(vst->getTypeId(), "41");
    // Declared before the modules that are given it, so it is destroyed after them.
    NullContext context;
    std::unique_ptr<Trunel> withContext(factory->createTrunel(&context, "41"));
    EXPECT_EQ(withContext->getContext(), &context);

    std::unique_ptr<Trunel> byCode(factory->createTrunel(nullptr, "c41"));
    ASSERT_NE(byCode, nullptr);
    EXPECT_EQ(byCode->getTypeId(), "41");
    // The count goes by plug-in, whichever way the module was asked for: three modules took 0 to 2
    // and the one with the context took 3, so this one is 4. The "Io" variant below starts its own
    // count at 0.
    EXPECT_EQ(byCode->getName(), "Fx_4");
    std::unique_ptr<Trunel> io(factory->createTrunel(nullptr, "42_2_6"));
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->getName(), "Io 2 ins 6 outs_0");
    // An identifier that no entry has gives null, not a placeholder.
    EXPECT_EQ(factory->createTrunel(&context, "999"), nullptr);
    // A listed plug-in whose library is not on disk is made as a placeholder
    // of its identifier, and the user is told.
    std::unique_ptr<Trunel> gone(factory->createTrunel(&context, "43"));
    ASSERT_NE(gone, nullptr);
    auto* placeholder = dynamic_cast<PlaceholderModule*>(gone.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getOriginalTypeId(), "43");
    EXPECT_EQ(gone->getTypeName(), "Gone");
    EXPECT_FALSE(gone->isActive());
    EXPECT_EQ(gone->getContext(), &context);

    const auto aliases = factory->addTypeAliases();
    // A code leads to the identifier of its entry. The older identifiers below are present
    // although this cache has no entry for 1886151033.
    EXPECT_EQ(aliases.at("c41").identifier, "41");
    EXPECT_EQ(aliases.at("1886151033_0_18").identifier, "1886151033_18_18");
    EXPECT_EQ(aliases.at("1886151033_0_2").owner, factory.get());
    EXPECT_EQ(aliases.size(), 13u);
}

// The front with the VST 2 factory made over the test's caches.
class VSTEnvironment : public BuiltinOnlyEnvironment
{
public:
    // Only a reference to the rig is kept, so the rig must outlive the environment and the
    // factories it makes.
    explicit VSTEnvironment(VSTFactoryRig& rig) : rig(rig) {}
    std::unique_ptr<TrunelFactory> makeVSTFactory() override { return rig.start(); }
    void addVSTTypeAliases(TrunelFactory& factory, std::map<std::string, TypeAlias>& table) override
    {
        // The cast relies on makeVSTFactory above returning a VSTFactory. Assigning through the
        // index replaces an alias already in the table under the same key.
        for (const auto& alias : static_cast<VSTFactory&>(factory).addTypeAliases())
            table[alias.first] = alias.second;
    }
    VSTFactoryRig& rig;
};

TEST(VSTFactoryDescriptions, TheFrontMakesAnOlderIdentifierAsItsSuccessor)
{
    TempFolder libraries;
    const VSTCacheEntry base = entry(libraryFile(libraries, "play.so"), "Player", "1886151033");
    // The alias leads from "1886151033_0_2" to "1886151033_2_2", so the variant with 2 inputs and
    // 2 outputs has to be in the cache for the module to be made.
    DescribedFactory described({variant(base, -1, -1), variant(base, 2, 2)});
    VSTEnvironment environment(described.rig);
    Factory front(environment);
    NullContext context;
    std::unique_ptr<Trunel> module(front.createTrunel(&context, "1886151033_0_2"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->getTypeId(), "1886151033_2_2");
    EXPECT_NE(dynamic_cast<TrunelVST*>(module.get()), nullptr);
    TrunelDescription description;
    // The plain identifier belongs to the default variant. Its menu path is compared with the real
    // tabs, as it does not pass through listing().
    EXPECT_TRUE(front.getDescription("1886151033", description));
    EXPECT_EQ(description.menuPath, "VST\tAcme\tPlayer\tdefault ins default outs");
}

} // namespace
} // namespace zentor::test
