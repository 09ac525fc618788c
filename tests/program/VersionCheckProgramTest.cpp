// Help > "Latest version check" in the running program, against version
// servers of the test's own on loopback: three published versions, an
// answer that is no version, and a server that never answers.

#include "ProgramHarness.h"

#include "app/startup/VersionCheck.h"
#include "foundation/Prefs.h"
#include "support/LocalServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace zentor::test
{
namespace
{

// The text of the one message box the check showed; "" when none or more.
std::string checkShows(Program& program)
{
    program.clearDialogs();
    EXPECT_TRUE(program.chooseMenu("Help", "Latest version check"));
    program.waitUntil([&] { return !program.dialogs().empty(); }, 3000);
    program.pump(100);
    if (program.dialogs().size() != 1)
        return std::string();
    EXPECT_EQ(program.dialogs()[0].kind, "message box");
    return program.dialogs()[0].text;
}

class ProgramVersionCheck : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Never the default server: a later check meets a closed loopback port.
        Prefs::writeString(kVersionServerSetting, "http://127.0.0.1:1");
        Prefs::writeInt("Network.lowSpeedTime", 0);
        Prefs::writeInt("Network.transferTimeout", 0);
        Program::get().dropPendingAnswers();
    }
};

TEST_F(ProgramVersionCheck, PublishedVersionsAndABadAnswerGiveTheirNotices)
{
    Program& program = Program::get();
    const std::string site = program.scratchFolder("version-site");
    ::mkdir((site + "/versions").c_str(), 0755);
    HttpFolderServer server(site, true);
    ASSERT_TRUE(server.running());
    Prefs::writeString(kVersionServerSetting, server.url(""));
    struct Case
    {
        const char* published;
        const char* shown;
    };
    const Case cases[] = {
        {"0.9760\n", "New version available"},
        {"0.9754", "This is the latest version"},
        {"0.9700", "This is an unreleased version!"},
        {"<html>0.9760</html>", "The version server's answer is not a version number"},
    };
    for (const Case& c : cases)
    {
        std::ofstream(site + "/versions/trunelwinx64", std::ios::trunc) << c.published;
        const std::string text = checkShows(program);
        EXPECT_NE(text.find("Version Check"), std::string::npos) << c.published << ": " << text;
        EXPECT_NE(text.find(c.shown), std::string::npos) << c.published << ": " << text;
    }
}

TEST_F(ProgramVersionCheck, ASilentServerEndsWithinTheBound)
{
    Program& program = Program::get();
    SilentListener silent;
    Prefs::writeString(kVersionServerSetting, "http://127.0.0.1:" + std::to_string(silent.port()));
    Prefs::writeInt("Network.lowSpeedTime", 2);
    Prefs::writeInt("Network.transferTimeout", 3);
    const size_t mark = program.logMark();
    const auto started = std::chrono::steady_clock::now();
    const std::string text = checkShows(program);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(silent.wasContacted());
    EXPECT_NE(text.find("The version server did not answer"), std::string::npos) << text;
    EXPECT_NE(program.logSince(mark).find("VersionCheck - CURLCode: 28"), std::string::npos)
        << program.logSince(mark);
    // The window answers again long before a default transfer would give up.
    EXPECT_LT(seconds, 20);
}

} // namespace
} // namespace zentor::test
