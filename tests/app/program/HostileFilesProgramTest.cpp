// The program started as a user starts it (xvfb-run, private HOME) with
// files it cannot read: a bad group file in the user's groups folder, and a
// patch whose one module carries a presets block that does not check. The
// program starts and ends cleanly, the log names the group file, and the
// patch opens with its modules, the bad block's presets left out and told.

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
