/*
 * Follows class records from the caches or from a probe to the factory's entries, menu paths and
 * modules. Some tests write the cache files by hand before the factory starts, so its input is
 * known exactly; others place scan subjects in the folder and let the factory probe them. The rig
 * has to outlive the factories started from it, since their error callback points back to it.
 */
#include "VST3FactoryRig.h"
#include "model/module/Trunel.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

// Caches written by hand: the records given and an empty file list, over
// an empty VST 3 folder, so a start probes nothing and lists the records.
std::unique_ptr<VST3Factory> startWithRecords(VST3FactoryRig& rig, const std::string& recordLines)
{
    // Both files must be complete before the start. The streams are temporaries, so each is closed
    // at the end of its own statement.
    std::ofstream(rig.dataFolder() + "/vst3_x64.cache") << recordLines;
    std::ofstream(rig.dataFolder() + "/vst3filelist_x64.cache") << "";
    return rig.start();
}

// The texts of one entry that the tests compare, gathered from the description and the entry
// behind it.
struct Listed
{
    std::string identifier;
    std::string name;
    std::string path;
    std::string vendor;
    std::string library;
};

// Keeps the order of getDescriptions. The library is looked up by identifier, and at() throws if a
// listed description has no entry.
std::vector<Listed> listedBy(VST3Factory& factory)
{
    std::vector<TrunelDescription> list;
    factory.getDescriptions(list);
    std::vector<Listed> listed;
    for (const TrunelDescription& description : list)
    {
        EXPECT_EQ(description.kind, 0);
        listed.push_back({description.identifier, description.displayName, description.menuPath,
                          description.reference,
                          factory.getEntries().at(description.identifier).libraryPath});
    }
    return listed;
}

TEST(VST3FactoryEntries, RecordsBecomeNumberedPalettePathsUnderVST3OrVST3Instruments)
{
    VST3FactoryRig rig;
    // Long enough to show that a name is neither cut nor loses the number added to its end.
    const std::string longName(200, 'L');
    auto factory = startWithRecords(rig, "/p/a.so;Same;V;{A1};0;0;\n"
                                         "/p/a.so;Same;V;{A2};0;1;0;0;0;\n"
                                         "/p/b.so;Same;V;{A3};0;0;\n"
                                         "/p/c.so;Inst;W;{B1};1;0;\n"
                                         "/p/d.so;Bus;V;{C1};0;0;1;-1;-1;\n"
                                         "/p/e.so;Bus;V;{C2};0;0;1;2;4;\n"
                                         "/p/f.so;" +
                                             longName + ";V;{D1};0;0;\n/p/g.so;" + longName +
                                             ";V;{D2};0;0;\n"
                                             "/p/h.so;First;V;{E1};0;0;\n"
                                             "/p/i.so;Second;V;{E1};0;0;\n");
    // The libraries under "/p" are not in the VST 3 folder, yet their records are listed without a
    // probe.
    EXPECT_EQ(factory->getProbeCount(), 0);
    const std::vector<Listed> listed = listedBy(*factory);
    // A repeated path gets a number: "Same", then "Same_1" and "Same_2", even across libraries.
    // The two "Bus" records need none because their bus texts differ; that text is a menu level of
    // its own, and -1 reads as "default". {A2} has nine fields but bus flag 0, so it shows no bus
    // text.
    const std::vector<std::vector<std::string>> expected = {
        {"{A1}", "Same", "VST3\tV\tSame", "V", "/p/a.so"},
        {"{A2}", "Same_1", "VST3\tV\tSame_1", "V", "/p/a.so"},
        {"{A3}", "Same_2", "VST3\tV\tSame_2", "V", "/p/b.so"},
        {"{B1}", "Inst", "VST3 Instruments\tW\tInst", "W", "/p/c.so"},
        {"{C1}", "Bus default ins default outs", "VST3\tV\tBus\tdefault ins default outs", "V", "/p/d.so"},
        {"{C2}", "Bus 2 ins 4 outs", "VST3\tV\tBus\t2 ins 4 outs", "V", "/p/e.so"},
        {"{D1}", longName, "VST3\tV\t" + longName, "V", "/p/f.so"},
        {"{D2}", longName + "_1", "VST3\tV\t" + longName + "_1", "V", "/p/g.so"},
        // The first entry of an identifier stays.
        {"{E1}", "First", "VST3\tV\tFirst", "V", "/p/h.so"},
    };
    // Ten records give nine entries, as {E1} occurs twice. The loop indexes both lists, so a wrong
    // size has to stop the test here.
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(listed[i].identifier, expected[i][0]);
        EXPECT_EQ(listed[i].name, expected[i][1]);
        EXPECT_EQ(listed[i].path, expected[i][2]);
        EXPECT_EQ(listed[i].vendor, expected[i][3]);
        EXPECT_EQ(listed[i].library, expected[i][4]);
    }
    // Rebuilt from the records, the same paths again.
    factory->reload();
    // Numbering starts over on a reload; if the old paths still counted as taken, "Same" would
    // come back with a number.
    EXPECT_EQ(listedBy(*factory).size(), expected.size());
    EXPECT_EQ(factory->getEntries().at("{A3}").description.menuPath, "VST3\tV\tSame_2");
}

TEST(VST3FactoryEntries, AProbeTakesAudioClassesWithTheFactorysVendorAndTheirFlags)
{
    VST3FactoryRig rig;
    // Three classes for three outcomes: "Control" has another category and is left out, "Synth" is
    // an instrument with flags 2, and "Plain" is an effect with flags 1.
    const std::string two =
        rig.addBundle("Two", "vendor=Factory Vendor\n" +
                                 classLine(hexId(1), "Control", "", 0, "Component Controller Class") +
                                 classLine(hexId(2), "Synth", "Instrument|Synth", 2) +
                                 classLine(hexId(3), "Plain", "Fx|Delay", 1));
    // This factory denies the newer interface, so the "Instrument" and the 2 given here cannot
    // reach the record.
    const std::string first = rig.addBundle("First", "factory2=0\nvendor=Old\n" +
                                                         classLine(hexId(4), "Old Synth", "Instrument", 2));
    auto factory = rig.start();
    // "First" comes before "Two" although it was added later; classes keep their order within a
    // library. Flags 2 give a simple mode of 1 and flags 1 give 0. The vendor is the factory's,
    // not the "Class Vendor" of the class info.
    EXPECT_EQ(rig.recordCacheText(), first + ";Old Synth;Old;" + registryOf(hexId(4)) + ";0;0;0;0;0;\n" +
                                         two + ";Synth;Factory Vendor;" + registryOf(hexId(2)) +
                                         ";1;1;0;0;0;\n" + two + ";Plain;Factory Vendor;" +
                                         registryOf(hexId(3)) + ";0;0;0;0;0;\n");
    EXPECT_EQ(factory->getEntries().at(registryOf(hexId(2))).description.menuPath,
              "VST3 Instruments\tFactory Vendor\tSynth");
    EXPECT_EQ(factory->getEntries().at(registryOf(hexId(3))).description.menuPath,
              "VST3\tFactory Vendor\tPlain");
    EXPECT_EQ(factory->getEntries().count(registryOf(hexId(1))), 0u);
}

TEST(VST3FactoryEntries, ModulesAreNamedAfterTheirTypeAndCountOnAfterARescan)
{
    VST3FactoryRig rig;
    rig.addBundle("A", "vendor=Acme\n" + classLine(hexId(1), "Echo"));
    auto factory = rig.start();
    const std::string id = registryOf(hexId(1));
    std::vector<std::string> names;
    // The first module is destroyed before the second is made, and still the second is "Echo_1":
    // numbers are not given out again.
    for (int i = 0; i < 2; ++i)
    {
        // The caller owns the module. It is created, though inactive, even while the subject's own
        // factory refuses to make instances.
        std::unique_ptr<Trunel> module(factory->createTrunel(nullptr, id));
        ASSERT_TRUE(module);
        EXPECT_EQ(module->getTypeId(), id);
        EXPECT_EQ(module->getTypeName(), "Echo");
        EXPECT_FALSE(module->isActive());
        names.push_back(module->getName());
    }
    // An identifier without an entry gives null.
    EXPECT_EQ(factory->createTrunel(nullptr, "{00000000-0000-0000-0000-000000000000}"), nullptr);
    factory->rescan();
    // The count adds up over the factory's life: one probe at the start and one for the rescan.
    EXPECT_EQ(factory->getProbeCount(), 2);
    std::unique_ptr<Trunel> third(factory->createTrunel(nullptr, id));
    ASSERT_TRUE(third);
    names.push_back(third->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"Echo_0", "Echo_1", "Echo_2"}));
}

TEST(VST3FactoryEntries, CacheLinesThatDisagreeWithTheFileListAreProbedAgain)
{
    // A record without a file-list line: its file is new again, and its
    // class a duplicate of the loaded record.
    {
        VST3FactoryRig rig;
        const std::string a = rig.addBundle("A", "vendor=Acme\n" + classLine(hexId(1), "Echo"));
        // The record is known but the file list is empty, so the library is probed once although
        // its class is already loaded.
        auto factory = startWithRecords(rig, a + ";Echo;Acme;" + registryOf(hexId(1)) + ";0;0;\n");
        EXPECT_EQ(factory->getProbeCount(), 1);
        ASSERT_EQ(rig.shown.size(), 1u);
        // The probe's one class is a duplicate, so it counts as 0 found and is reported with its
        // identifier and path.
        EXPECT_EQ(rig.shown[0].text, "0 VST3 plugin(s) found\n\nThese VST3 problems were encountered: \n\n"
                                     "Duplicate ID: " +
                                         registryOf(hexId(1)) + " ( " + a + " )\n");
        EXPECT_NE(rig.fileListText().find(a + "|"), std::string::npos);
        EXPECT_EQ(factory->getEntries().size(), 1u);
    }
    // A file-list line with an empty size text: changed, probed again.
    {
        VST3FactoryRig rig;
        const std::string a = rig.addBundle("A", "vendor=Acme\n" + classLine(hexId(1), "Echo"));
        // This factory ends at once; it is started for the cache files it leaves behind.
        rig.start();
        const std::string list = rig.fileListText();
        // The line is path, size and time. Keeping the text through the first bar and from the
        // second on turns "p|12|34" into "p||34".
        const size_t bar = list.find('|');
        const size_t second = list.find('|', bar + 1);
        std::ofstream(rig.dataFolder() + "/vst3filelist_x64.cache")
            << list.substr(0, bar + 1) + list.substr(second);
        // Every start makes a new factory with its own count. The first probes the changed file
        // and restores the list, so the next has nothing to probe.
        EXPECT_EQ(rig.start()->getProbeCount(), 1);
        EXPECT_EQ(rig.fileListText(), list);
        EXPECT_EQ(rig.start()->getProbeCount(), 0);
    }
}

} // namespace
} // namespace zentor::test
