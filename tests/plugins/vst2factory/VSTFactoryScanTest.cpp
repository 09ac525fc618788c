/*
 * Drives VSTFactory through whole scans and checks what it probes, what it remembers and what it
 * tells the user. Most tests start one factory to write the caches, change a library, a setting or
 * a cache file, then start another on the same rig. The probe count separates the cases: zero
 * means that the caches alone supplied the answer. The cache entries hold the usable plug-ins,
 * while the two file lists also name libraries that failed, which is how a failure is remembered.
 */
#include "VSTFactoryRig.h"
#include "model/services/ProgressWindowService.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zentor::test
{
namespace
{

// For example, good(200) gives the lines id=200, name=Good 200 and vendor=Acme, with no fault
// line.
std::string good(int id)
{
    return "id=" + std::to_string(id) + "\nname=Good " + std::to_string(id) + "\nvendor=Acme\n";
}

// As a set, so the order and any repeated identifier are lost; tests that care about duplicates
// count the entries as well.
std::set<std::string> identifiersIn(const VSTFactory& factory)
{
    std::set<std::string> identifiers;
    for (const auto& entry : factory.getCacheEntries())
        identifiers.insert(entry.second.identifier);
    return identifiers;
}

// Reads both lists from disk and looks for the path with its separator, so a longer path that
// merely begins the same way does not match.
bool listsHold(const VSTFactoryRig& rig, const std::string& path)
{
    return rig.barListText().find(path + "|") != std::string::npos &&
           rig.commaListText().find(path + ",") != std::string::npos;
}

TEST(VSTFactoryScan, CrashesHangsAndEarlyExitsAreReportedByStageAndNeverProbedAgain)
{
    VSTFactoryRig rig;
    // By name these two sort before and after the failing libraries, so finding both shows that a
    // failure does not end the scan.
    const std::string first = rig.addPlugin("AGood", good(200));
    const std::string second = rig.addPlugin("ZGood", good(201));
    struct Crash
    {
        const char* name;
        const char* fault;
        std::string expected; // in the summary; %s is the path
    } crashes[] = {
        {"NullWriteInOpen", "open-null-write",
         "caused an error while trying to access its infos (signal 11 (Segmentation fault)) in: %s\n"},
        {"AbortInEntry", "entry-abort",
         "Unknown exception while querying %s (signal 6 (Aborted)). It will not be used.\n"},
        {"EndlessName", "endless-name",
         "caused an error while trying to access its infos (timed out) in: %s\n"},
        {"ExitInClose", "close-exit", "caused an error while unloading (exit code 0) in: %s\n"},
    };
    std::vector<std::string> crashPaths;
    // All four carry the identifier 300, which must therefore be absent from the entries below.
    for (const Crash& crash : crashes)
        crashPaths.push_back(rig.addPlugin(crash.name, "id=300\nfault=" + std::string(crash.fault) + "\n"));

    {
        auto factory = rig.start();
        // Two good libraries and four failing ones, each probed once.
        EXPECT_EQ(factory->getProbeCount(), 6);
        EXPECT_EQ(identifiersIn(*factory), (std::set<std::string>{"200", "201"}));
        ASSERT_EQ(rig.shown.size(), 1u);
        const std::string& summary = rig.shown[0].text;
        EXPECT_TRUE(rig.shown[0].quiet);
        // rfind from position 0 matches only at the start, so this is a test of the prefix.
        EXPECT_EQ(summary.rfind("2 VST plugin(s) found\n\nThese VST problems were encountered: \n\n", 0), 0u)
            << summary;
        for (size_t i = 0; i < crashPaths.size(); ++i)
        {
            // A copy, so that the table keeps its %s; the two characters are replaced by the
            // library's path.
            std::string expected = crashes[i].expected;
            expected.replace(expected.find("%s"), 2, crashPaths[i]);
            EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\nnot in\n" << summary;
        }
        for (const std::string& path : crashPaths)
            EXPECT_TRUE(listsHold(rig, path)) << path;
        EXPECT_TRUE(listsHold(rig, first));
        EXPECT_TRUE(listsHold(rig, second));
    }
    // Emptied so that the check at the end sees only boxes from the second start.
    rig.shown.clear();
    auto again = rig.start();
    EXPECT_EQ(again->getProbeCount(), 0);
    EXPECT_EQ(identifiersIn(*again), (std::set<std::string>{"200", "201"}));
    EXPECT_TRUE(rig.shown.empty());
}

TEST(VSTFactoryScan, AStartProbesOnlyNewOrChangedLibrariesAndForgetsDeletedOnes)
{
    VSTFactoryRig rig;
    const std::string kept = rig.addPlugin("Kept", good(1));
    const std::string touched = rig.addPlugin("Touched", good(2));
    const std::string deleted = rig.addPlugin("Deleted", good(3));
    // The factory is a temporary, gone at the end of the statement; what the next start knows
    // comes from the files it wrote.
    EXPECT_EQ(rig.start()->getProbeCount(), 3);
    const std::string firstCache = rig.cacheText();
    EXPECT_EQ(rig.start()->getProbeCount(), 0);
    // A start that finds no change leaves the cache text identical.
    EXPECT_EQ(rig.cacheText(), firstCache);

    // Ten seconds is enough to make the recorded time stamp differ.
    VSTFactoryRig::touch(touched, 10);
    std::filesystem::remove(deleted);
    const std::string added = rig.addPlugin("Added", good(4));
    auto factory = rig.start();
    // Touched and Added are probed; Kept is unchanged, and a deleted library costs no probe.
    EXPECT_EQ(factory->getProbeCount(), 2);
    EXPECT_EQ(identifiersIn(*factory), (std::set<std::string>{"1", "2", "4"}));
    EXPECT_EQ(rig.cacheText().find(deleted), std::string::npos);
    EXPECT_EQ(rig.barListText().find(deleted), std::string::npos);
    EXPECT_EQ(rig.commaListText().find(deleted), std::string::npos);
    EXPECT_EQ(factory->getFileList().size(), 3u);
    // The list keeps the time stamp as decimal text, and it must be the new one, or the library
    // would be probed at each start.
    EXPECT_EQ(factory->getFileList().at(touched).second,
              std::to_string(VSTFactory::fileTimeStamp(touched, 0)));

    // Replaced by a library of another size.
    std::ofstream(kept, std::ios::app) << "padding";
    // Only Kept has grown, by seven bytes; Touched and Added already have their new stamps
    // recorded.
    EXPECT_EQ(rig.start()->getProbeCount(), 1);
}

TEST(VSTFactoryScan, WithAlwaysScanOffTheCachesAreUsedAsTheyAre)
{
    VSTFactoryRig rig;
    rig.addPlugin("One", good(1));
    rig.start();
    // Switched off only after the first start, so that there are caches to use.
    Prefs::writeInt("VST.alwaysScan", 0);
    rig.addPlugin("Two", good(2));
    auto factory = rig.start();
    EXPECT_EQ(factory->getProbeCount(), 0);
    EXPECT_EQ(identifiersIn(*factory), (std::set<std::string>{"1"}));
    // An explicit refresh scans in spite of the setting. It returns true when it found a change
    // and false when, as in the second call, there was none.
    EXPECT_TRUE(factory->refresh());
    EXPECT_EQ(identifiersIn(*factory), (std::set<std::string>{"1", "2"}));
    EXPECT_FALSE(factory->refresh());
}

TEST(VSTFactoryScan, OnlyTheCommaFileListIsReadAndTheBarListWrittenFromIt)
{
    VSTFactoryRig rig;
    const std::string path = rig.addPlugin("One", good(1));
    rig.start();
    const std::string barList = rig.barListText();
    // Only the bar list goes; the comma list is enough to know the library and to write the same
    // bar list again.
    std::filesystem::remove(rig.dataFolder() + "/vstfilelist3_x64.cache");
    auto factory = rig.start();
    EXPECT_EQ(factory->getProbeCount(), 0);
    EXPECT_EQ(rig.barListText(), barList);
    EXPECT_TRUE(listsHold(rig, path));
}

TEST(VSTFactoryScan, NoCacheFileOrNoFileListMeansAFullScan)
{
    VSTFactoryRig rig;
    rig.addPlugin("One", good(1));
    rig.start();
    // The file lists still name the library as unchanged, but without the cache its details are
    // lost, so it is probed again.
    std::filesystem::remove(rig.dataFolder() + "/vst_x64.cache");
    EXPECT_EQ(rig.start()->getProbeCount(), 1);
    std::filesystem::remove(rig.dataFolder() + "/vstfilelist3_x64.cache");
    // Both lists are removed here, since the comma list alone would have prevented the scan.
    std::filesystem::remove(rig.dataFolder() + "/vstfilelist_x64.cache");
    EXPECT_EQ(rig.start()->getProbeCount(), 1);
    // The full scan wrote all the files again, so the next start has nothing to do.
    EXPECT_EQ(rig.start()->getProbeCount(), 0);
}

TEST(VSTFactoryScan, ADuplicateIdentifierIsReportedAndItsLibraryStillListed)
{
    VSTFactoryRig rig;
    const std::string first = rig.addPlugin("A", good(7));
    // A comes first in the scan and keeps identifier 7; B is reported and gets no entry, but being
    // listed it is not probed at the next start.
    const std::string second = rig.addPlugin("B", good(7));
    auto factory = rig.start();
    ASSERT_EQ(rig.shown.size(), 1u);
    EXPECT_NE(rig.shown[0].text.find("Duplicate ID: 7 ( " + second + " )\n"), std::string::npos)
        << rig.shown[0].text;
    EXPECT_EQ(factory->getCacheEntries().size(), 1u);
    EXPECT_EQ(factory->getCacheEntries().begin()->first, first);
    EXPECT_TRUE(listsHold(rig, second));
    EXPECT_EQ(rig.start()->getProbeCount(), 0);
}

TEST(VSTFactoryScan, ALongSummaryIsCutAndAllFailingShowsNoBox)
{
    VSTFactoryRig rig;
    // Each name is 8 + 120 = 128 characters, so five of them make 640 before the folder and the
    // message text are added, enough to pass the limit of 670.
    for (int i = 0; i < 5; ++i)
        rig.addPlugin("Aborting" + std::string(120, char('a' + i)), "fault=entry-abort\n");
    {
        LogCapture log;
        rig.start();
        // With no usable plug-in found the summary goes to the log alone.
        EXPECT_TRUE(rig.shown.empty());
        EXPECT_TRUE(log.text().find("0 VST plugin(s) found\n\nThese VST problems were encountered:") !=
                    std::string::npos);
    }
    rig.addPlugin("Good", good(1));
    Prefs::writeString("VST.path_x64", rig.pluginFolder() + "|");
    // Two boxes result: the start probes just the new library and reports it, then the rescan
    // probes everything and reports the five failures again.
    rig.start()->rescan();
    ASSERT_EQ(rig.shown.size(), 2u);
    const std::string& summary = rig.shown[1].text;
    // The first 670 characters and the 29 of the marker, 699 in all.
    EXPECT_EQ(summary.size(), 670u + std::string("... [more in trunel.log file]").size());
    EXPECT_EQ(summary.substr(670), "... [more in trunel.log file]");
    EXPECT_EQ(summary.rfind("1 VST plugin(s) found", 0), 0u);
}

TEST(VSTFactoryScan, FieldsWithSeparatorsAreEscapedAndReadBack)
{
    VSTFactoryRig rig;
    const std::string path = rig.addPlugin("a;b,c|d%e/Odd", "id=5\nname=x;y%z\nvendor=v,w|\n");
    auto factory = rig.start();
    ASSERT_EQ(factory->getCacheEntries().size(), 1u);
    // Separators become percent codes, and the percent sign is coded too so that reading back is
    // unambiguous: x;y%z is stored as x%3By%25z. The slash between folder and file stays as it is.
    EXPECT_NE(rig.cacheText().find("a%3Bb%2Cc%7Cd%25e/Odd.so;Odd;x%3By%25z;v%2Cw%7C;a%3Bb%2Cc%7Cd%25e;5;"),
              std::string::npos)
        << rig.cacheText();
    auto again = rig.start();
    // No probe ran, so the values below were decoded from the cache.
    EXPECT_EQ(again->getProbeCount(), 0);
    ASSERT_EQ(again->getCacheEntries().size(), 1u);
    const VSTCacheEntry& entry = again->getCacheEntries().begin()->second;
    EXPECT_EQ(entry.libraryPath, path);
    EXPECT_EQ(entry.pluginName, "x;y%z");
    EXPECT_EQ(entry.vendor, "v,w|");
    EXPECT_EQ(entry.subFolder, "a;b,c|d%e");
}

// Stands in for the progress window and notes what it is asked to show. Each window writes into
// its owner, which must therefore live longer than the window.
class RecordingProgress : public ProgressWindowService
{
public:
    struct Window : ProgressWindow
    {
        explicit Window(RecordingProgress& owner) : owner(owner) {}
        // Releasing the window is what closes it, so the flag shows that the scan let go of it.
        ~Window() override { owner.closed = true; }
        void setProgress(uint32_t value, const std::string& message) override
        {
            owner.updates.push_back(std::to_string(value) + " " + message);
        }
        RecordingProgress& owner;
    };
    std::unique_ptr<ProgressWindow> openProgress(const std::string& title, const std::string& message,
                                                 uint32_t maximum) override
    {
        opened.push_back(title + "|" + message + "|" + std::to_string(maximum));
        return std::make_unique<Window>(*this);
    }
    std::vector<std::string> opened;
    std::vector<std::string> updates;
    bool closed = false;
};

TEST(VSTFactoryScan, AScanShowsItsProgressLibraryByLibrary)
{
    VSTFactoryRig rig;
    const std::string a = rig.addPlugin("A", good(1));
    const std::string b = rig.addPlugin("B", good(2));
    RecordingProgress progress;
    setProgressWindowService(&progress);
    rig.start();
    // Unset before the recorder goes out of scope, as the service is registered by pointer.
    setProgressWindowService(nullptr);
    EXPECT_EQ(progress.opened, (std::vector<std::string>{"Updating VST plugins cache|Processing : |2"}));
    // The value counts the libraries already done, so for two libraries it runs 0, 1 and does not
    // reach the maximum of 2.
    EXPECT_EQ(progress.updates, (std::vector<std::string>{"0 Processing : " + a, "1 Processing : " + b}));
    EXPECT_TRUE(progress.closed);
}

TEST(VSTFactoryScan, AMissingPluginFolderEmptiesTheCaches)
{
    VSTFactoryRig rig;
    rig.addPlugin("One", good(1));
    rig.start();
    std::filesystem::remove_all(rig.pluginFolder());
    LogCapture log;
    // The start finds no folder, and the entry cached for One is dropped rather than kept.
    auto factory = rig.start();
    EXPECT_TRUE(log.contains("VSTFactory get differences, dir doesn't exist - don't do anything"));
    EXPECT_TRUE(factory->getCacheEntries().empty());
    EXPECT_TRUE(factory->getFileList().empty());
    // A rescan takes another path from the start and logs its own message for the missing folder.
    factory->rescan();
    EXPECT_TRUE(log.contains("VSTFactory resetting cache, dir doesn't exist - don't do anything"));
}

TEST(VSTFactoryScan, AMissingProbeProgramLeavesTheLibraryUnprobed)
{
    VSTFactoryRig rig;
    const std::string path = rig.addPlugin("One", good(1));
    VSTFactorySetup setup = rig.setup();
    setup.probeProgram = "/nonexistent/trunel-vst-probe";
    {
        VSTFactory factory(setup);
        // Unlike a library that crashed its probe, one that could not be probed at all is left out
        // of the lists.
        EXPECT_TRUE(factory.getFileList().empty());
        EXPECT_FALSE(listsHold(rig, path));
    }
    auto factory = rig.start();
    // Not being listed, the library counts as new once the probe program can be run.
    EXPECT_EQ(factory->getProbeCount(), 1);
    EXPECT_EQ(identifiersIn(*factory), (std::set<std::string>{"1"}));
}

} // namespace
} // namespace zentor::test
