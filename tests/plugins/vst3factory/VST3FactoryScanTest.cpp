/*
 * Runs whole scans of a plugin folder against a rig of made-up plugin modules and checks what the
 * factory keeps, reports and writes to disk. The text given to the rig for a module decides how
 * that module behaves when probed, and a fault line in it makes the module fail at a chosen stage.
 * A scan leaves two cache files, the records of the classes and a stamped list of the libraries,
 * and a later start on the same rig reads them back. Several tests therefore start the factory
 * more than once and compare the probe count. The boxes a user would see collect in the rig's
 * shown list until a test clears it.
 */
#include "VST3FactoryRig.h"
#include "model/services/ProgressWindowService.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zentor::test
{
namespace
{

// The number sets both the class id and the end of the class name: good(1, "Alpha") describes a
// class named "Alpha 1". Two modules given the same number share one id, which the duplicate test
// does on purpose.
std::string good(int number, const std::string& name = "Good")
{
    return "vendor=Acme\n" + classLine(hexId(number), name + " " + std::to_string(number));
}

std::set<std::string> identifiersIn(const VST3Factory& factory)
{
    std::set<std::string> identifiers;
    for (const auto& entry : factory.getEntries())
        identifiers.insert(entry.first);
    return identifiers;
}

// The bar that ends a path in the file list is part of the search. Without it a path would also be
// found inside a longer one that begins with it.
bool listed(const VST3FactoryRig& rig, const std::string& path)
{
    return rig.fileListText().find(path + "|") != std::string::npos;
}

// The loading messages name the path twice, so each %s is replaced. The search goes on behind the
// inserted path, which ends the loop even if the path itself held a %s.
std::string withPath(std::string text, const std::string& path)
{
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + path.size()))
        text.replace(at, 2, path);
    return text;
}

// The names of the faulty bundles start with M-, so that in name order a sound bundle comes before
// and another after them. Finding both shows that a fault doesn't end the scan.
TEST(VST3FactoryScan, FaultsInEveryStageAreReportedWithPathAndStageAndNeverProbedAgain)
{
    VST3FactoryRig rig;
    // This limit is what ends the probe of count-endless, whose report has to say "timed out".
    rig.timeLimitMs = 1500;
    const std::string first = rig.addBundle("AAGood", good(1));
    const std::string last = rig.addBundle("ZZGood", good(2));
    // A fault in ModuleEntry is expected as a loading error. Later faults are expected as a failed
    // query with the signal, the ModuleExit fault, the exit code or the timeout as the reason,
    // while an exception thrown after loading is reported with its own text.
    struct Crash
    {
        const char* fault;
        const char* expected; // in the report; %s is the path
    } crashes[] = {
        {"entry-null", "%s caused an error while loading (ModuleEntry faulted (access violation)) in: %s\n"},
        {"entry-throw", "%s caused an error while loading (ModuleEntry threw) in: %s\n"},
        {"entry-divide",
         "%s caused an error while loading (ModuleEntry faulted (floating point exception)) in: %s\n"},
        {"entry-abort", "%s caused an error while loading (ModuleEntry faulted (abort)) in: %s\n"},
        {"factory-null",
         "Unknown exception while querying %s (signal 11 (Segmentation fault)). It will not be used.\n"},
        {"factory-throw", "the scan subject refuses in: %s\n"},
        {"factory-divide",
         "Unknown exception while querying %s (signal 8 (Floating point exception)). It will not be used.\n"},
        {"info-null",
         "Unknown exception while querying %s (signal 11 (Segmentation fault)). It will not be used.\n"},
        {"count-divide",
         "Unknown exception while querying %s (signal 8 (Floating point exception)). It will not be used.\n"},
        {"count-endless", "Unknown exception while querying %s (timed out). It will not be used.\n"},
        {"classinfo-throw", "the scan subject refuses in: %s\n"},
        {"query-null",
         "Unknown exception while querying %s (signal 11 (Segmentation fault)). It will not be used.\n"},
        {"release-divide",
         "Unknown exception while querying %s (signal 8 (Floating point exception)). It will not be used.\n"},
        {"exit-abort",
         "Unknown exception while querying %s (ModuleExit faulted (abort)). It will not be used.\n"},
        {"exit-exit", "Unknown exception while querying %s (exit code 0). It will not be used.\n"},
        {"exit-null", "Unknown exception while querying %s (ModuleExit faulted (access violation)). It will "
                      "not be used.\n"},
    };
    std::vector<std::string> paths;
    // The 16 faulty modules take the numbers 10 to 25, clear of 1 and 2. Each declares a usable
    // class, so its absence from the entries comes from the fault: exit-null, number 25, faults
    // only in ModuleExit and still loses its class.
    int number = 10;
    for (const Crash& crash : crashes)
        paths.push_back(rig.addBundle(std::string("M-") + crash.fault,
                                      good(number++) + "fault=" + std::string(crash.fault) + "\n"));
    {
        LogCapture log;
        auto factory = rig.start();
        // 16 faults and 2 sound bundles make 18 probes, so a fault neither stops the probes after
        // it nor causes a second try.
        EXPECT_EQ(factory->getProbeCount(), int(paths.size()) + 2);
        EXPECT_EQ(identifiersIn(*factory),
                  (std::set<std::string>{registryOf(hexId(1)), registryOf(hexId(2))}));
        ASSERT_EQ(rig.shown.size(), 1u);
        EXPECT_TRUE(rig.shown[0].quiet);
        // So many problems go far beyond the 700 characters a box takes. The box then holds the
        // first 670 and the 29 characters of the pointer to the log, 699 in all, and the complete
        // messages are looked for in the log instead.
        EXPECT_EQ(rig.shown[0].text.size(), 670u + std::strlen("... [more in trunel.log file]"));
        const std::string report = log.text();
        EXPECT_EQ(rig.shown[0].text.rfind(
                      "2 VST3 plugin(s) found\n\nThese VST3 problems were encountered: \n\n", 0),
                  0u)
            << rig.shown[0].text;
        for (size_t i = 0; i < paths.size(); ++i)
        {
            const std::string expected = withPath(crashes[i].expected, paths[i]);
            EXPECT_NE(report.find(expected), std::string::npos) << crashes[i].fault << ": " << expected;
        }
        // Failed libraries are listed like the others. This is what keeps the second start below
        // from probing them again.
        for (const std::string& path : paths)
            EXPECT_TRUE(listed(rig, path)) << path;
        EXPECT_TRUE(listed(rig, first));
        EXPECT_TRUE(listed(rig, last));
    }
    // The rig collects boxes across starts, so the first one has to go before the second start can
    // be seen to show none. With no probe made, the two classes found then come from the record
    // cache.
    rig.shown.clear();
    auto again = rig.start();
    EXPECT_EQ(again->getProbeCount(), 0);
    EXPECT_EQ(identifiersIn(*again).size(), 2u);
    EXPECT_TRUE(rig.shown.empty());
}

// Takes the place of the real progress window and writes down each call as text. A window holds a
// reference to the recorder that opened it, so the recorder must outlive its windows.
class RecordingProgress : public ProgressWindowService
{
public:
    struct Window : ProgressWindow
    {
        explicit Window(RecordingProgress& owner) : owner(owner) {}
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
    // Set when a window is destroyed and not set back by a later openProgress, so it is only
    // telling after the first scan.
    bool closed = false;
};

// Builds a stamp as the file list holds it: the size, a bar and the time of change in whole
// seconds, such as 1200|5000. If stat fails, the zeroed struct gives 0|0.
std::string stampOf(const std::string& path)
{
    struct stat status = {};
    ::stat(path.c_str(), &status);
    return std::to_string(status.st_size) + "|" + std::to_string(status.st_mtime);
}

// One rig goes through a series of starts, and each step builds on the caches the step before
// left, so the order of the blocks matters.
TEST(VST3FactoryScan, StartsProbeOnlyWhatIsNewOrChangedAndKeepTheCachesExact)
{
    VST3FactoryRig rig;
    const std::string a = rig.addBundle("A", good(1, "Alpha"));
    const std::string nested = rig.addBundle("Deep/Er/B", good(2, "Beta"));
    const std::string plain = rig.addPlainFile("C", good(3, "Gamma"));
    // Neither this library below a folder with a leading dot nor the next bundle, which has no
    // library in it, is probed. That leaves three probes: A, B and C.
    rig.addBundle(".hidden/H", good(4));
    std::filesystem::create_directories(rig.pluginFolder() + "/NoLibrary.vst3/Contents/x86_64-linux");

    RecordingProgress progress;
    // The service is a plain pointer to a local object, so it is set back to null further down,
    // before progress goes out of scope.
    setProgressWindowService(&progress);
    {
        auto factory = rig.start();
        EXPECT_EQ(factory->getProbeCount(), 3);
    }
    EXPECT_EQ(progress.opened, (std::vector<std::string>{"Updating VST3 plugins cache|Processing : |3"}));
    // The value counts libraries already done, so the last of three updates says 2. The order is
    // that of the paths, with the nested library under Deep behind A and C.
    EXPECT_EQ(progress.updates, (std::vector<std::string>{"0 Processing : " + a, "1 Processing : " + plain,
                                                          "2 Processing : " + nested}));
    EXPECT_TRUE(progress.closed);
    auto line = [](const std::string& path, const std::string& name, int number)
    { return path + ";" + name + ";Acme;" + registryOf(hexId(number)) + ";0;0;0;0;0;\n"; };
    const std::string records = line(a, "Alpha 1", 1) + line(plain, "Gamma 3", 3) + line(nested, "Beta 2", 2);
    EXPECT_EQ(rig.recordCacheText(), records);
    EXPECT_EQ(rig.fileListText(), a + "|" + stampOf(a) + "\n" + plain + "|" + stampOf(plain) + "\n" + nested +
                                      "|" + stampOf(nested) + "\n");
    ASSERT_EQ(rig.shown.size(), 1u);
    EXPECT_EQ(rig.shown[0].text, "3 VST3 plugin(s) found");

    // Unchanged: no child, no window, the same palette.
    progress.opened.clear();
    rig.shown.clear();
    {
        // A new factory knows only what the two files hold, so these three entries were read and
        // not probed.
        auto factory = rig.start();
        EXPECT_EQ(factory->getProbeCount(), 0);
        EXPECT_EQ(factory->getEntries().size(), 3u);
        EXPECT_TRUE(progress.opened.empty());
        EXPECT_TRUE(rig.shown.empty());
    }
    EXPECT_EQ(rig.recordCacheText(), records);

    // A touched library alone is probed again, under the same identifier.
    VST3FactoryRig::touch(nested, 5);
    {
        auto factory = rig.start();
        EXPECT_EQ(factory->getProbeCount(), 1);
        ASSERT_EQ(factory->getEntries().count(registryOf(hexId(2))), 1u);
        EXPECT_EQ(factory->getEntries().at(registryOf(hexId(2))).libraryPath, nested);
        // Three entries before and three after: the new record takes the place of the old one.
        EXPECT_EQ(factory->getEntries().size(), 3u);
    }
    EXPECT_NE(rig.fileListText().find(nested + "|" + stampOf(nested) + "\n"), std::string::npos);

    // Either cache gone: everything again, with the progress window.
    for (const char* cache : {"/vst3_x64.cache", "/vst3filelist_x64.cache"})
    {
        // Neither cache is enough without the other. The first pass writes the removed file again,
        // so the second pass too starts with just one of them missing.
        std::filesystem::remove(rig.dataFolder() + cache);
        progress.opened.clear();
        auto factory = rig.start();
        EXPECT_EQ(factory->getProbeCount(), 3) << cache;
        EXPECT_EQ(progress.opened.size(), 1u) << cache;
        EXPECT_EQ(factory->getEntries().size(), 3u);
    }
    setProgressWindowService(nullptr);

    // The folder gone: empty caches, empty palette.
    std::filesystem::remove_all(rig.pluginFolder());
    {
        auto factory = rig.start();
        EXPECT_EQ(factory->getProbeCount(), 0);
        EXPECT_TRUE(factory->getEntries().empty());
        std::vector<TrunelDescription> list;
        factory->getDescriptions(list);
        EXPECT_TRUE(list.empty());
    }
    // Records and list lines of libraries that are gone are dropped. The files themselves stay,
    // with nothing in them.
    EXPECT_EQ(rig.recordCacheText(), "");
    EXPECT_EQ(rig.fileListText(), "");
    EXPECT_TRUE(std::filesystem::exists(rig.dataFolder() + "/vst3_x64.cache"));
}

// A text of up to 700 characters is shown whole; from 701 on it is cut to 670 and the note about
// the log is added. Padding the path of the refused library hits both sides of the limit exactly.
TEST(VST3FactoryScan, ADuplicateClassIdIsRefusedAndTheReportIsCutAfter700Characters)
{
    // The second bundle's name is sized so that the report has the length.
    struct Case
    {
        size_t length;
        bool cut;
    } cases[] = {{700, false}, {701, true}, {699, false}, {900, true}};
    for (const Case& c : cases)
    {
        VST3FactoryRig rig;
        // A sorts ahead of B and of the folders named with x, so this library is the one that
        // keeps the id.
        const std::string kept = rig.addBundle("A", good(1));
        const std::string header = "1 VST3 plugin(s) found\n\nThese VST3 problems were encountered: \n\n";
        // A plain library file, so that each character of its name is one of the report.
        const std::string shortest =
            "Duplicate ID: " + registryOf(hexId(1)) + " ( " + rig.pluginFolder() + "/B.vst3 )\n";
        // Sizes are unsigned, so without this check a long folder path would make the subtraction
        // below wrap round to a huge number.
        ASSERT_GT(c.length, header.size() + shortest.size());
        const size_t extra = c.length - header.size() - shortest.size();
        std::string relative;
        // The usual Linux file systems limit a name to 255 bytes, so the padding is spread over
        // folders of 199 letters and a slash. With 450 characters to add there are 2 folders, 400
        // characters, and 50 letters behind the B.
        for (size_t folder = 0; folder < extra / 200; ++folder)
            relative += std::string(199, 'x') + "/";
        const std::string refused = rig.addPlainFile(relative + "B" + std::string(extra % 200, 'x'), good(1));
        const std::string expected =
            header + "Duplicate ID: " + registryOf(hexId(1)) + " ( " + refused + " )\n";
        ASSERT_EQ(expected.size(), c.length);

        LogCapture log;
        auto factory = rig.start();
        ASSERT_EQ(factory->getEntries().size(), 1u);
        EXPECT_EQ(factory->getEntries().begin()->second.libraryPath, kept);
        ASSERT_EQ(rig.shown.size(), 1u);
        if (c.cut)
            EXPECT_EQ(rig.shown[0].text, expected.substr(0, 670) + "... [more in trunel.log file]");
        else
            EXPECT_EQ(rig.shown[0].text, expected);
        // The log has the message uncut even when the box was cut. The refused library is listed
        // as well.
        EXPECT_NE(log.text().find(expected), std::string::npos);
        EXPECT_TRUE(listed(rig, refused));
    }
}

// Neither a fault nor a module that offers just a controller class brings up a box; the fault is
// told in the log alone.
TEST(VST3FactoryScan, AScanThatFindsNoClassShowsNoBox)
{
    VST3FactoryRig rig;
    const std::string broken = rig.addBundle("Broken", good(1) + "fault=factory-null\n");
    rig.addBundle("Controller",
                  "vendor=Acme\n" + classLine(hexId(2), "Ctl", "", 0, "Component Controller Class"));
    LogCapture log;
    auto factory = rig.start();
    EXPECT_EQ(factory->getProbeCount(), 2);
    EXPECT_TRUE(factory->getEntries().empty());
    EXPECT_TRUE(rig.shown.empty());
    EXPECT_NE(log.text().find("Unknown exception while querying " + broken), std::string::npos);
}

TEST(VST3FactoryScan, WithoutADataFolderTheCachesTakeTheirFallbackNamesInTheBaseFolder)
{
    VST3FactoryRig rig;
    // With this set, both caches move to the base folder under other names, vst3.cache and
    // vst3filelist2.cache. They are written and read as usual, so the last start of the test
    // probes nothing.
    rig.withoutDataFolder = true;
    std::filesystem::create_directories(rig.baseFolder());
    const std::string a = rig.addBundle("A", good(1));
    LogCapture log;
    {
        auto factory = rig.start();
        EXPECT_EQ(factory->getRecordCachePath(), rig.baseFolder() + "/vst3.cache");
        EXPECT_EQ(factory->getFileListCachePath(), rig.baseFolder() + "/vst3filelist2.cache");
    }
    EXPECT_NE(log.text().find("E:0x"), std::string::npos);
    EXPECT_NE(log.text().find("VST3 caches location fallback"), std::string::npos);
    EXPECT_EQ(readFile(rig.baseFolder() + "/vst3filelist2.cache"), a + "|" + stampOf(a) + "\n");
    EXPECT_NE(readFile(rig.baseFolder() + "/vst3.cache").find(registryOf(hexId(1))), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(rig.dataFolder() + "/vst3_x64.cache"));
    EXPECT_EQ(rig.start()->getProbeCount(), 0);
}

} // namespace
} // namespace zentor::test
