/*
 * Probes small plug-in libraries built from settings texts and checks the cache records, the log
 * lines and the path helpers. VSTFactoryRig writes the plug-ins into a folder and starts a
 * factory, whose start already scans that folder; the tests then probe single libraries again
 * through probe(). A record's identifier is the bare plug-in id, or id_inputs_outputs for one
 * channel layout, so one library can give many records.
 */
#include "plugins/vst2/VSTProbe.h"
#include "VSTFactoryRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zentor::test
{
namespace
{

// One plug-in of the table, with the identifiers wanted in exactly this order. In the accept
// setting the number after each colon is a channel count: 0:1>1:2 goes with the suffix _1_2, and
// -1:0>0:1 with _0_1.
struct ProbeCase
{
    const char* name;
    const char* settings;
    std::vector<std::string> identifiers;
};

// Drops the return value of probeLibrary, so a library that yields nothing shows up here as an
// empty vector.
std::vector<VSTCacheEntry> probe(VSTFactory& factory, const std::string& root, const std::string& path)
{
    std::vector<VSTCacheEntry> records;
    factory.probeLibrary(root, path, records);
    return records;
}

TEST(VSTProbe, ConfigurationsVendorsVersionsShellsAndIdentifiersMakeTheRecords)
{
    // The bare id comes first, except for a shell, whose sub-plug-ins take its place, sorted by id
    // and with the repeated 5 kept once. GrmOld and GrmNew sit on both sides of a vendor version
    // limit: 198148 gets no layouts, 198149 does. Version 2300 gets none either, save for the id
    // 1096184373. HighId wraps as a signed 32-bit number: 3000000000 - 4294967296 = -1294967296.
    const ProbeCase cases[] = {
        {"MonoOnly", "id=100\ninputs=1\noutputs=1\naccept=0:1>0:1\n", {"100"}},
        {"MonoToStereo",
         "id=101\ninputs=1\noutputs=2\naccept=0:1>0:1,0:1>1:2\n",
         {"101", "101_1_1", "101_1_2"}},
        {"Instrument",
         "id=102\ninputs=0\noutputs=2\nsynth=1\naccept=-1:0>0:1,-1:0>1:2\n",
         {"102", "102_0_1", "102_0_2"}},
        {"StereoSix", "id=103\ninputs=2\noutputs=6\naccept=0:1>0:1,1:6>1:6\n", {"103", "103_1_1", "103_6_6"}},
        {"GrmOld", "id=104\nvendor=ina-grm\nvendorVersion=198148\naccept=all\n", {"104"}},
        {"GrmNew",
         "id=105\nvendor=ina-grm\nvendorVersion=198149\noutputs=2\naccept=all\n",
         {"105", "105_1_1", "105_1_2", "105_1_6", "105_1_8", "105_2_6", "105_2_8", "105_2_2"}},
        {"Version23", "id=106\nvstVersion=2300\naccept=all\n", {"106"}},
        {"Version23AVr5",
         "id=1096184373\nvstVersion=2300\noutputs=2\naccept=all\n",
         {"1096184373", "1096184373_1_1", "1096184373_1_2", "1096184373_1_6", "1096184373_1_8",
          "1096184373_2_6", "1096184373_2_8", "1096184373_2_2"}},
        {"Shell", "id=7\nshell=5:Five,3:Three,5:FiveAgain\naccept=all\n", {"3", "5"}},
        {"HighId", "id=3000000000\n", {"-1294967296"}},
        // Sixteen channels: every block has room for all its speakers.
        {"Sixteen",
         "id=110\ninputs=2\noutputs=16\naccept=all\n",
         {"110", "110_1_1", "110_1_2", "110_1_6", "110_1_8", "110_2_6", "110_2_8", "110_2_2", "110_4_4",
          "110_6_6", "110_8_8", "110_10_10", "110_12_12", "110_14_14", "110_16_16"}},
        {"InstrumentSixteen",
         "id=111\ninputs=0\noutputs=16\naccept=all\n",
         {"111", "111_0_1", "111_0_2", "111_0_4", "111_0_6", "111_0_8", "111_0_10", "111_0_12", "111_0_14",
          "111_0_16"}},
    };
    VSTFactoryRig rig;
    for (const ProbeCase& entry : cases)
        rig.addPlugin(entry.name, entry.settings);
    auto factory = rig.start();
    for (const ProbeCase& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const std::string path = rig.pluginFolder() + "/" + entry.name + ".so";
        EXPECT_EQ(identifiersOf(probe(*factory, rig.pluginFolder(), path)), entry.identifiers);
    }
}

TEST(VSTProbe, RecordsCarryNamesVendorFolderAndConfiguration)
{
    VSTFactoryRig rig;
    const std::string variants =
        rig.addPlugin("Synths/Pads/Pad",
                      "id=101\ninputs=1\noutputs=2\nname=Pad Maker\nvendor=Acme\naccept=0:1>0:1,0:1>1:2\n");
    const std::string plain = rig.addPlugin("Plain", "id=23159395\nname=\nproduct=\nvendor=\nsynth=1\n");
    const std::string shell =
        rig.addPlugin("Shell", "id=7\nvendor=Shells\nshell=5:Five,3:Three,5:FiveAgain\n");
    const std::string product = rig.addPlugin("Product", "id=9\nname=\nproduct=Product Name\nvendor=V\n");
    auto factory = rig.start();
    // The scan at the start probed all of them; probe again by hand.
    const auto padRecords = probe(*factory, rig.pluginFolder(), variants);
    ASSERT_EQ(padRecords.size(), 3u);
    // Filled for the bare record and then changed for a layout record, so the fields left alone
    // must be equal in both. The id 101 is 0x65: three zero bytes shown as _ and then the letter
    // e. The bare record has -1 for both channel counts although hasIOConfig is 1.
    VSTCacheEntry expected;
    expected.libraryPath = variants;
    expected.fileName = "Pad";
    expected.pluginName = "Pad Maker";
    expected.vendor = "Acme";
    expected.subFolder = "Synths/Pads";
    expected.identifier = "101";
    expected.idCode = "___e";
    expected.hasIOConfig = 1;
    expected.numIns = -1;
    expected.numOuts = -1;
    EXPECT_EQ(padRecords[0], expected);
    expected.identifier = "101_1_2";
    expected.numIns = 1;
    expected.numOuts = 2;
    // Index 2 is the layout 101_1_2; index 1 holds 101_1_1.
    EXPECT_EQ(padRecords[2], expected);

    const auto plainRecords = probe(*factory, rig.pluginFolder(), plain);
    ASSERT_EQ(plainRecords.size(), 1u);
    // With name and product both empty the name stays empty, while an empty vendor is replaced by
    // a text.
    EXPECT_EQ(plainRecords[0].pluginName, "");
    EXPECT_EQ(plainRecords[0].vendor, "Unknown vendor");
    EXPECT_EQ(plainRecords[0].idCode, "_abc");
    EXPECT_EQ(plainRecords[0].subFolder, "");
    EXPECT_TRUE(plainRecords[0].isSynth);
    EXPECT_EQ(plainRecords[0].hasIOConfig, 0u);

    const auto shellRecords = probe(*factory, rig.pluginFolder(), shell);
    ASSERT_EQ(shellRecords.size(), 2u);
    // Sub-plug-in 3 precedes 5 although the settings list 5 first, and of the two entries for 5
    // the later name wins.
    EXPECT_EQ(shellRecords[0].pluginName, "Three");
    EXPECT_EQ(shellRecords[1].pluginName, "FiveAgain");
    EXPECT_EQ(shellRecords[1].identifier, "5");
    EXPECT_EQ(shellRecords[1].idCode, "____");
    EXPECT_EQ(shellRecords[1].vendor, "Shells");

    const auto productRecords = probe(*factory, rig.pluginFolder(), product);
    ASSERT_EQ(productRecords.size(), 1u);
    EXPECT_EQ(productRecords[0].pluginName, "Product Name");
}

TEST(VSTProbe, TheChildsLogReachesTheProgramsLog)
{
    VSTFactoryRig rig;
    const std::string path = rig.addPlugin("Logged", "id=1953719668\nname=Logged\nproduct=P\nvendor=ina-grm\n"
                                                     "vendorVersion=5\ninputs=2\noutputs=2\nsynth=1\n");
    const std::string shell = rig.addPlugin("Shell", "id=7\nshell=5:Five\n");
    auto factory = rig.start();
    // Created after the start, whose scan has already probed both plug-ins; the two calls below
    // probe them again while the capture exists.
    LogCapture log;
    probe(*factory, rig.pluginFolder(), path);
    probe(*factory, rig.pluginFolder(), shell);
    EXPECT_NE(log.text().find(path + ". is a VST 2.4 \n.\n"), std::string::npos) << log.text();
    // Vendor version 5 lies below the limit of 198149 from the table above, so the speaker
    // arrangements are not tried.
    EXPECT_TRUE(log.contains("skipping new world record of memory issues on effSetSpeakerArrangement!"));
    EXPECT_TRUE(log.contains("Not trying effSetSpeakerArrangement VSTVersion: 2400"));
    // 1953719668 is 0x74736574, whose bytes spell tset.
    EXPECT_TRUE(log.contains(",74736574,tset,ina-grm,Logged,P,0,2,2,1,0,0,0,0,1"));
    EXPECT_TRUE(log.contains("is a shell plug-in"));
    EXPECT_TRUE(log.contains("sub-plug: Five"));
}

TEST(VSTProbe, ALibraryThatIsNoPluginGivesNoRecordsAndNoFailure)
{
    VSTFactoryRig rig;
    auto factory = rig.start();
    const std::string text = rig.pluginFolder() + "/Text.so";
    std::ofstream(text) << "not a library";
    const std::string library = rig.pluginFolder() + "/Library.so";
    // A real shared library that has no plug-in in it gets past loading, where the text file
    // stops, and so ends in a different message.
    std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/libz.so.1", library);
    LogCapture log;
    EXPECT_TRUE(probe(*factory, rig.pluginFolder(), text).empty());
    EXPECT_NE(log.text().find(text + ". HMODULE is 0\n"), std::string::npos) << log.text();
    EXPECT_TRUE(probe(*factory, rig.pluginFolder(), library).empty());
    EXPECT_TRUE(log.contains(" is not a VST plugin! "));
}

TEST(VSTProbe, FolderNamesAndCodesOfALibrary)
{
    EXPECT_EQ(vstLibraryFileName("/usr/lib/vst/Kars-vst.so"), "Kars-vst");
    // The dot belongs to a folder, so it must not be taken for the file's extension.
    EXPECT_EQ(vstLibraryFileName("/a/b.vst/x"), "x");
    EXPECT_EQ(vstSubFolder("/usr/lib/vst", "/usr/lib/vst/ProM.vst/ProM.so"), "ProM.vst");
    EXPECT_EQ(vstSubFolder("/vst/", "/vst/Synths/Pads/x.so"), "Synths/Pads");
    EXPECT_EQ(vstSubFolder("/vst", "/vst/x.so"), "");
    EXPECT_EQ(vstRootFolder("/vst", "/elsewhere/x.so"), "/vst");
    // /usr/lib/vst is a prefix of the path as text but not as a folder, so it must not match,
    // whichever root is listed first. Where two roots both hold the file, as /a and /a/b do, the
    // deeper one is taken.
    EXPECT_EQ(vstRootFolder("/usr/lib/vst|/usr/lib/vst3", "/usr/lib/vst3/a/x.so"), "/usr/lib/vst3");
    EXPECT_EQ(vstRootFolder("/usr/lib/vst3|/usr/lib/vst", "/usr/lib/vst3/a/x.so"), "/usr/lib/vst3");
    EXPECT_EQ(vstRootFolder("/a|/a/b", "/a/b/x.so"), "/a/b");
    EXPECT_EQ(vstIdCode(1886151033), "play");
    EXPECT_EQ(vstIdCode(0x01616263), "_abc");
    // Bytes outside printable ASCII become _, here 0xFF and 0x7F; spaces are printable and stay.
    EXPECT_EQ(vstIdCode(int32_t(0xFF7F2020u)), "__  ");
}

} // namespace
} // namespace zentor::test
