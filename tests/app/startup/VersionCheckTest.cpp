// The version check against loopback servers: a plain one whose answers the
// test writes, a stopped one, a self-signed TLS one and a silent one.

#include "app/startup/VersionCheck.h"
#include "foundation/Prefs.h"
#include "support/LocalServers.h"
#include "support/LogCapture.h"
#include "support/ScriptedPrompt.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

class VersionCheckTest : public ::testing::Test
{
protected:
    // The settings member is already constructed when this body runs, so the values go to the
    // temporary settings. The small limits make the check against the silent server give up soon.
    VersionCheckTest()
    {
        Prefs::writeInt("Network.connectTimeout", 2);
        Prefs::writeInt("Network.lowSpeedTime", 1);
    }

    void useServer(const std::string& base) { Prefs::writeString(kVersionServerSetting, base); }

    // What one check shows: the one information box's text, or "" for none.
    std::string shown()
    {
        // The prompt keeps the boxes of earlier checks, so a new one is recognised by the count.
        const size_t before = prompt.messages.size();
        VersionCheck();
        if (prompt.messages.size() == before)
            return std::string();
        EXPECT_EQ(prompt.messages.size(), before + 1);
        // Failed checks are also shown as information, not as errors.
        EXPECT_FALSE(prompt.messages.back().error);
        return prompt.messages.back().text;
    }

    static std::string notice(const std::string& text) { return "Version Check\n" + text; }

    TempSettings settings;
    TempFolder folder;
    ScriptedPrompt prompt;
};

TEST_F(VersionCheckTest, AnswerGivesTheVerdict)
{
    struct Case
    {
        const char* answer;
        const char* verdict;
    };
    // The running version counts as 0.9754: a higher answer means an update, a lower one an
    // unreleased build. One line feed at the end is accepted, while "1" and "0.1.2" do not have
    // the form of a version. A null verdict stands for the message about an unusable answer.
    const Case cases[] = {
        {"0.9754", "This is the latest version"},
        {"0.9754\n", "This is the latest version"},
        {"0.9755", "New version available"},
        {"1.0", "New version available"},
        {"0.9753", "This is an unreleased version!"},
        {"1", nullptr},
        {"0.1.2", nullptr},
        {"<html>0.9755</html>", nullptr},
        {"", nullptr},
    };
    HttpFolderServer server(folder.path() + "/site", true);
    ASSERT_TRUE(server.running());
    useServer(server.url(""));
    EXPECT_EQ(versionCheckAddress(), server.url("versions/trunelwinx64"));
    for (const Case& c : cases)
    {
        // Rewritten for each row while the same server keeps running.
        folder.write("site/versions/trunelwinx64", c.answer);
        // Anything but a version is reported as such, never judged.
        const std::string expected =
            notice(c.verdict ? c.verdict : "The version server's answer is not a version number");
        EXPECT_EQ(shown(), expected) << c.answer;
    }
}

TEST_F(VersionCheckTest, ErrorPageAndFailedTransfersAreReportedWithoutAVerdict)
{
    // Gives the 404 answer. Its body would by itself be reported as no version number, so the text
    // expected below shows that the status is looked at first.
    folder.write("site/versions/trunelwinx64.404", "0.1.2");
    HttpFolderServer server(folder.path() + "/site", true);
    ASSERT_TRUE(server.running());
    useServer(server.url(""));
    LogCapture log;
    EXPECT_EQ(shown(), notice("The version server answered with HTTP status 404"));
    EXPECT_TRUE(log.contains("VersionCheck - HTTP status: 404")) << log.text();

    server.stop();
    // Only the beginning is compared, because the reason that follows varies. Code 7 is curl's
    // failure to connect, as nothing listens on the port any more.
    EXPECT_EQ(shown().rfind(notice("The version server did not answer: "), 0), 0u);
    EXPECT_TRUE(log.contains("VersionCheck - CURLCode: 7")) << log.text();

    SelfSignedTLSServer tls(folder.path());
    ASSERT_TRUE(tls.running());
    useServer(tls.url(""));
    EXPECT_EQ(shown().rfind(notice("The version server did not answer: "), 0), 0u);
    // Code 60 is a certificate that could not be verified, so the self-signed server is turned
    // down before any answer counts.
    EXPECT_TRUE(log.contains("VersionCheck - CURLCode: 60")) << log.text();

    SilentListener silent;
    useServer("http://127.0.0.1:" + std::to_string(silent.port()));
    EXPECT_EQ(shown().rfind(notice("The version server did not answer: "), 0), 0u);
    // Code 28 is curl's timeout, reached through the limits set in the constructor.
    EXPECT_TRUE(log.contains("VersionCheck - CURLCode: 28")) << log.text();
}

TEST_F(VersionCheckTest, DefaultServerIsHttps)
{
    // No server was set in this test, so the address is the built-in one.
    EXPECT_EQ(versionCheckAddress().rfind("https://", 0), 0u);
    EXPECT_NE(versionCheckAddress().find("/versions/trunelwinx64"), std::string::npos);
}

} // namespace
} // namespace zentor::test
