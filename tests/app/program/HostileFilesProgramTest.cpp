// The program started as a user starts it (xvfb-run, private HOME) with
// files it cannot read: a bad group file in the user's groups folder, and a
// patch whose one module carries a presets block that does not check. The
// program starts and ends cleanly, the log names the group file, and the
// patch opens with its modules, the bad block's presets left out and told.
// Then with FIFOs and devices for its caches and its log, and every integer
// setting past either end of its range.

#include "foundation/SettingsKeys.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

std::vector<std::string> logLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string constantModule(const std::string& id, const std::string& extra)
{
    return "\t\t<Trunel id=\"" + id + "\" type=\"com.zentor.Constant\" displayName=\"" + id +
           "\" processingMode=\"process\">\n\t\t\t<Geometry x=\"-60\" y=\"30\" w=\"100\" h=\"20\"/>\n" +
           extra + "\t\t</Trunel>\n";
}

TEST(HostileFilesProgram, ABadGroupFileIsSkippedAndABadPresetsBlockCostsOnlyItsPresets)
{
    TempFolder folder;
    const std::string work = folder.path() + "/work";
    const std::string home = folder.path() + "/home";
    const std::string data = home + "/.local/share/Zentor/Trunel";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(data + "/groups");
    const std::string badGroup = data + "/groups/broken.tgrp";
    std::ofstream(badGroup) << "<?xml version=\"1.0x\"?>\n<BoardLayout/>\n";
    const std::string patch = folder.write(
        "patch.trunel",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor=\"-1\">\n"
        "\t<TrunelGroup id=\"UID_1\" displayName=\"Hostile\" zoom=\"1\" processingMode=\"process\" "
        "version=\"1.0\">\n" +
            constantModule("UID_2", "\t\t\t<Presets uSize=\"100\" checkSum=\"5\">QUJD</Presets>\n") +
            constantModule("UID_3", "") + "\t</TrunelGroup>\n</BoardLayout>\n");

    const std::string command =
        "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' XDG_DATA_HOME='" + home +
        "/.local/share' LSAN_OPTIONS=suppressions=" + std::string(TRUNEL_PROGRAM_TEST_DIR) +
        "/lsan.supp CLOSE_BY_MENU=1 LP_NUM_THREADS=0 VST_PATH='" + home +
        "' xvfb-run -a -s '-screen 0 1280x1024x24' " + std::string(TRUNEL_PROGRAM_TEST_DIR) +
        "/run-program.sh '" + TRUNEL_PROGRAM + "' '" + patch + "' '" + work + "' > '" + work +
        "/xvfb-run.log' 2>&1";
    // The start shows the bad group file's box and the open the presets'
    // warning; each closes by itself after five seconds. The script ends the
    // program once both have come and gone.
    int status = -1;
    std::thread runner([&] { status = std::system(command.c_str()); });
    const std::string logPath = data + "/trunel.log";
    for (int waited = 0; waited < 600; ++waited)
    {
        if (readFile(logPath).find("The presets of UID_2 could not be read") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::seconds(12));
    std::ofstream(work + "/close").put('\n');
    runner.join();
    ASSERT_EQ(status, 0);

    const std::string log = readFile(data + "/trunel.log");
    EXPECT_EQ(readFile(work + "/status"), "0\n") << readFile(work + "/notes") << readFile(work + "/stderr");
    EXPECT_FALSE(readFile(work + "/window").empty()) << "no window";
    size_t naming = 0;
    for (const std::string& line : logLines(log))
        naming += line.find(badGroup) != std::string::npos;
    EXPECT_EQ(naming, 1u) << log;
    EXPECT_NE(log.find("Presets checksum mismatch for UID_2"), std::string::npos) << log;
    EXPECT_NE(log.find("The presets of UID_2 could not be read and are left out"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable to load file"), std::string::npos) << log;
    EXPECT_NE(log.find("--Loading " + patch + " done!"), std::string::npos) << log;
    EXPECT_NE(log.find("Trunel successful exit"), std::string::npos) << log;
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

// The program started on a patch with a private HOME, as the test above
// starts it; the time until its window showed, and what it left.
struct HostileRun
{
    int status = -1;
    bool window = false;
    double secondsToWindow = 0.0;
    std::string exitStatus;
    std::string notes;
    std::string standardError;
};

HostileRun runInHome(const std::string& home, const std::string& patch, const std::string& work)
{
    std::filesystem::create_directories(work);
    const std::string command =
        "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' XDG_DATA_HOME='" + home +
        "/.local/share' LSAN_OPTIONS=suppressions=" + std::string(TRUNEL_PROGRAM_TEST_DIR) +
        "/lsan.supp CLOSE_BY_MENU=1 LP_NUM_THREADS=0 VST_PATH='" + home +
        "' xvfb-run -a -s '-screen 0 1280x1024x24' " + std::string(TRUNEL_PROGRAM_TEST_DIR) +
        "/run-program.sh '" + TRUNEL_PROGRAM + "' '" + patch + "' '" + work + "' > '" + work +
        "/xvfb-run.log' 2>&1";
    HostileRun run;
    const auto started = std::chrono::steady_clock::now();
    std::thread runner([&] { run.status = std::system(command.c_str()); });
    for (int waited = 0; waited < 900; ++waited)
    {
        if (!readFile(work + "/window").empty() || !readFile(work + "/status").empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    run.secondsToWindow = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.window = !readFile(work + "/window").empty() && readFile(work + "/window") != "\n";
    std::this_thread::sleep_for(std::chrono::seconds(6));
    std::ofstream(work + "/close").put('\n');
    runner.join();
    run.exitStatus = readFile(work + "/status");
    run.notes = readFile(work + "/notes");
    run.standardError = readFile(work + "/stderr");
    return run;
}

std::string minimalPatch(TempFolder& folder)
{
    return folder.write("patch.trunel",
                        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                        "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor=\"-1\">\n"
                        "\t<TrunelGroup id=\"UID_1\" displayName=\"Hostile\" zoom=\"1\" "
                        "processingMode=\"process\" version=\"1.0\">\n" +
                            constantModule("UID_2", "") + "\t</TrunelGroup>\n</BoardLayout>\n");
}

std::string settingsText(const std::map<std::string, std::string>& values)
{
    std::string text;
    for (const auto& [key, value] : values)
        text += key + "=" + value + "\n";
    return text;
}

mode_t typeOf(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// Every integer setting far past its top (cable steps 1e9), a settings line
// with an empty key, a plug-in cache line of empty fields, the groups cache
// a symlink to a FIFO and its file list a device (a FIFO without root):
// the window opens, no assertion fails, the caches are left as they were
// and the program ends cleanly.
TEST(HostileFilesProgram, SpecialCachesAndSettingsAtTheirTopStartAndQuit)
{
    TempFolder folder;
    const std::string home = folder.path() + "/home";
    const std::string data = home + "/.local/share/Zentor/Trunel";
    const std::string config = home + "/.config/ZentorTrunel";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(config);
    std::map<std::string, std::string> values;
    for (const SettingKeyInfo& row : settingsKeyTable())
        if (row.kind != SettingKind::Text)
            values[row.key] = "2147483647";
    for (const SettingRange& range : integerSettingRanges())
        values[range.key] = std::to_string(int64_t(range.highest) * 1000 + 1);
    values["GL.cableSteps"] = "1000000000";
    values["Application.showTips"] = "0";
    values["ReWireMixer.enabled"] = "0";
    std::ofstream(config + "/ZentorTrunel.conf") << "=novalue\n" << settingsText(values);
    std::ofstream(data + "/vst_x64.cache") << ";;;;;;;0\n";
    std::ofstream(data + "/vstfilelist3_x64.cache") << "";
    const std::string fifo = folder.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), (data + "/groups.cache").c_str()), 0);
    const std::string fileList = data + "/groupsfilelist.cache";
    const bool device = ::geteuid() == 0 && ::mknod(fileList.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    if (!device)
        ASSERT_EQ(::mkfifo(fileList.c_str(), 0644), 0);

    const HostileRun run = runInHome(home, minimalPatch(folder), folder.path() + "/work");
    const std::string log = readFile(data + "/trunel.log");
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(run.window) << "no window after " << run.secondsToWindow << " s\n" << log;
    EXPECT_EQ(run.exitStatus, "0\n") << run.notes << run.standardError;
    ::testing::Test::RecordProperty("secondsToWindow", std::to_string(run.secondsToWindow));
    EXPECT_EQ(typeOf(fifo), mode_t(S_IFIFO));
    EXPECT_EQ(typeOf(fileList), device ? mode_t(S_IFCHR) : mode_t(S_IFIFO));
    EXPECT_NE(log.find("Groups cache not used: " + data + "/groups.cache is no regular file"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("VST cache line without a plug-in left out"), std::string::npos) << log;
    EXPECT_EQ(log.find("Toolkit check failed"), std::string::npos) << log;
    EXPECT_NE(log.find("Trunel successful exit"), std::string::npos) << log;
}

// Every integer setting far below its bottom, and the log file a symlink to
// a FIFO: the window opens without waiting for a reader of the FIFO, the
// refusal is said on standard error, and the program ends cleanly.
TEST(HostileFilesProgram, AFifoAsTheLogAndSettingsAtTheirBottomStartAndQuit)
{
    TempFolder folder;
    const std::string home = folder.path() + "/home";
    const std::string data = home + "/.local/share/Zentor/Trunel";
    const std::string config = home + "/.config/ZentorTrunel";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(config);
    std::map<std::string, std::string> values;
    for (const SettingKeyInfo& row : settingsKeyTable())
        if (row.kind != SettingKind::Text)
            values[row.key] = "-2147483648";
    for (const SettingRange& range : integerSettingRanges())
        values[range.key] = std::to_string(int64_t(range.lowest) * 1000 - 1);
    values["ReWireMixer.enabled"] = "0";
    std::ofstream(config + "/ZentorTrunel.conf") << settingsText(values);
    const std::string fifo = folder.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), (data + "/trunel.log").c_str()), 0);

    const HostileRun run = runInHome(home, minimalPatch(folder), folder.path() + "/work");
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(run.window) << "no window after " << run.secondsToWindow << " s\n" << run.standardError;
    EXPECT_EQ(run.exitStatus, "0\n") << run.notes << run.standardError;
    ::testing::Test::RecordProperty("secondsToWindow", std::to_string(run.secondsToWindow));
    EXPECT_EQ(typeOf(fifo), mode_t(S_IFIFO));
    EXPECT_NE(run.standardError.find(data + "/trunel.log is no regular file; no log file is written"),
              std::string::npos)
        << run.standardError;
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

// The settings file and the plug-in caches devices (FIFOs without root), as
// symlinks: the program starts on its defaults, writes none of them and
// leaves them as they were.
TEST(HostileFilesProgram, DevicesAsTheSettingsAndPluginCachesStartAndQuit)
{
    TempFolder folder;
    const std::string home = folder.path() + "/home";
    const std::string data = home + "/.local/share/Zentor/Trunel";
    const std::string config = home + "/.config/ZentorTrunel";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(config);
    const bool root = ::geteuid() == 0;
    const std::vector<std::string> links = {config + "/ZentorTrunel.conf", data + "/vst_x64.cache",
                                            data + "/vstfilelist3_x64.cache", data + "/vst3_x64.cache",
                                            data + "/vst3filelist_x64.cache"};
    std::vector<std::string> nodes;
    for (size_t i = 0; i < links.size(); ++i)
    {
        nodes.push_back(folder.path() + "/node" + std::to_string(i));
        if (!root || ::mknod(nodes.back().c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            ASSERT_EQ(::mkfifo(nodes.back().c_str(), 0644), 0);
        ASSERT_EQ(::symlink(nodes.back().c_str(), links[i].c_str()), 0);
    }

    const HostileRun run = runInHome(home, minimalPatch(folder), folder.path() + "/work");
    const std::string log = readFile(data + "/trunel.log");
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(run.window) << "no window after " << run.secondsToWindow << " s\n" << log;
    EXPECT_EQ(run.exitStatus, "0\n") << run.notes << run.standardError;
    ::testing::Test::RecordProperty("secondsToWindow", std::to_string(run.secondsToWindow));
    for (const std::string& node : nodes)
        EXPECT_EQ(typeOf(node), root ? mode_t(S_IFCHR) : mode_t(S_IFIFO)) << node;
    for (const std::string& link : links)
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
    // Said before the log file opens: on the standard output.
    const std::string before = readFile(folder.path() + "/work/stdout");
    EXPECT_NE(before.find("Settings file not used: " + config + "/ZentorTrunel.conf is no regular file"),
              std::string::npos)
        << before;
    EXPECT_NE(log.find("Trunel successful exit"), std::string::npos) << log;
}

} // namespace
} // namespace zentor::test
