// The nine built-in commands, delivered as received packets: what each
// posts to the GUI thread, what the monitor shows, their help texts, and the
// paths they take only inside the user's folders.

#include "OSCPatchFixture.h"

#include "foundation/Prefs.h"
#include "foundation/SenderPaths.h"
#include "osc/OSCMonitor.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

namespace
{

using namespace zentor;
using namespace zentor::test;

// Takes the place of the GUI side: posted commands are kept in order and not carried out, so a
// test compares exactly what a packet led to.
class RecordingCommandHost : public OSCCommandHost
{
public:
    // The flag changes only when a test sets it; a recorded play toggle leaves it as it was.
    bool isProcessing() override { return processing; }
    bool post(const OSCCommandRecord& record) override
    {
        records.push_back(record);
        return true;
    }
    // "<kind> <payload text>"
    std::vector<std::string> take()
    {
        std::vector<std::string> lines;
        // The payload is read up to its first zero byte, or to the end of the array if it has
        // none. A payload whose first byte is 0 therefore looks empty, and binary payloads have to
        // be read from records directly.
        for (const OSCCommandRecord& record : records)
            lines.push_back(std::to_string(record.kind) + " " +
                            std::string(record.payload, strnlen(record.payload, sizeof record.payload)));
        records.clear();
        return lines;
    }

    bool processing = false;
    std::vector<OSCCommandRecord> records;
};

class OSCCommands : public OSCPatchTest
{
protected:
    void SetUp() override
    {
        OSCPatchTest::SetUp();
        setOSCCommandHost(&host);
        Singleton<OSCMonitor>::instance().addWindow(&window);
        Singleton<OSCMonitor>::instance().setEnabled(true, nullptr);
    }
    void TearDown() override
    {
        // The host and the window are members of this fixture, so both are unhooked here, while
        // they still exist; otherwise pointers to destroyed objects would stay behind.
        setOSCCommandHost(nullptr);
        Singleton<OSCMonitor>::instance().removeWindow(&window);
        OSCPatchTest::TearDown();
    }

    std::vector<std::string> send(const std::string& address, const std::string& types = "",
                                  const std::vector<std::string>& values = {})
    {
        deliver(lioMessage(address, types, values));
        return host.take();
    }

    // The monitor's incoming lines since the last call.
    std::vector<std::string> incoming()
    {
        Singleton<OSCMonitor>::instance().idle();
        std::vector<std::string> lines;
        for (auto& batch : window.batches)
            if (batch.first == "incoming")
                lines.insert(lines.end(), batch.second.begin(), batch.second.end());
        window.batches.clear();
        return lines;
    }

    RecordingCommandHost host;
    RecordingMonitorWindow window;
};

TEST_F(OSCCommands, PlayTogglesOnlyWhenItsTruthDiffersFromTheProcessingState)
{
    LogCapture log;
    EXPECT_EQ(send("/play", "i", {"1"}), (std::vector<std::string>{"3 "}));
    EXPECT_TRUE(log.contains("OSC play toggle"));
    EXPECT_EQ(incoming(), (std::vector<std::string>{"/play 1"}));

    // Processing is already on, so truth and state agree and nothing is posted. The monitor gets
    // two lines in this case: the message and then the "no args?!" line.
    host.processing = true;
    EXPECT_TRUE(send("/play", "i", {"1"}).empty());
    EXPECT_EQ(incoming(), (std::vector<std::string>{"/play 1", "/play no args?!"}));

    // Numbers count as true when they equal 1, so 2 and 0.5 are false. Text counts in the
    // spellings "true" and "TRUE"; "True" and "1" sent as text are false.
    const struct
    {
        const char* types;
        const char* value;
        bool truth;
    } table[] = {
        {"i", "1", true},     {"f", "1.0", true}, {"s", "true", true},
        {"s", "TRUE", true},  {"i", "2", false},  {"f", "0.5", false},
        {"s", "True", false}, {"i", "0", false},  {"s", "1", false},
    };
    // Each value is tried against both states, and exactly one of the two posts. For "i 2", which
    // is false, that means 0 records while stopped and 1 while processing.
    for (const auto& row : table)
    {
        SCOPED_TRACE(std::string(row.types) + " " + row.value);
        host.processing = false;
        EXPECT_EQ(send("/play", row.types, {row.value}).size(), row.truth ? 1u : 0u);
        host.processing = true;
        EXPECT_EQ(send("/play", row.types, {row.value}).size(), row.truth ? 0u : 1u);
    }
    incoming();
    EXPECT_TRUE(send("/play").empty());
    EXPECT_EQ(incoming(), (std::vector<std::string>{"/play no args?!"}));
}

TEST_F(OSCCommands, ArgumentsOfTheWrongKindAndOfflineAndSaveReportAsTheyShould)
{
    EXPECT_TRUE(send("/open", "i", {"3"}).empty());
    EXPECT_EQ(incoming(), (std::vector<std::string>{"/open 3 argument type error!"}));
    EXPECT_TRUE(send("/file_savecopy", "f", {"2"}).empty());
    EXPECT_EQ(incoming(), (std::vector<std::string>{"/file_savecopy 2.000000 argument type error!",
                                                    "/file_savecopy no args?!"}));
    EXPECT_TRUE(send("/mediapool_load").empty());
    EXPECT_EQ(incoming(), (std::vector<std::string>{"/mediapool_load no args?!"}));

    // Uses deliver() and not send(), because the payload is a flag byte followed by zero bytes and
    // take() would turn a 0 flag into empty text.
    deliver(lioMessage("/offline_set", "i", {"1"}));
    ASSERT_EQ(host.records.size(), 1u);
    EXPECT_EQ(host.records[0].kind, OSCCommandRecord::SetOffline);
    EXPECT_EQ(host.records[0].payload[0], 1);
    EXPECT_EQ(std::string(host.records[0].payload + 1, 4), std::string(4, '\0'));
    host.records.clear();
    EXPECT_EQ(incoming(), (std::vector<std::string>{"/offline_set 1", "/offline_set no args?!"}));
    // "True" is not an accepted spelling, so the flag is 0. A false value is still posted here,
    // with processing false, where /play would post nothing.
    deliver(lioMessage("/offline_set", "s", {"True"}));
    ASSERT_EQ(host.records.size(), 1u);
    EXPECT_EQ(host.records[0].payload[0], 0);
    host.records.clear();
    incoming();

    // Without a path the document's own.
    EXPECT_EQ(send("/file_save"), (std::vector<std::string>{"5 "}));
    EXPECT_EQ(incoming(), (std::vector<std::string>{"/file_save"}));
}

TEST_F(OSCCommands, HelpTextsAreExactAndOnlyForTheNineNames)
{
    const std::string path = ".\n Parameters: \n filePath : string - the absolute path on the remote machine "
                             "(platform-dependant)";
    const std::string play = ".\n Parameters: \n play : integer, float or string - 1/\"true\" to start "
                             "audio, 0/\"false\" to stop it.";
    const std::pair<const char*, std::string> table[] = {
        {"play", "Starts/stops the audio engine" + play},
        {"open", "Open a .trunel file" + path},
        {"file_import", "Import a .trunel file" + path},
        {"file_save",
         "Save current layout.\n Parameters: \n filePath(optional) : string - the absolute path on the "
         "remote machine (platform-dependant)"},
        {"file_saveas", "Save current layout as" + path},
        {"file_savecopy", "Save a copy of the current layout" + path},
        {"offline_set", "Starts/stops offline mode" + play},
        {"mediapool_load", "Load a file into the MediaPool" + path},
        {"mediapool_unload", "Unload a file from the MediaPool" + path},
    };
    for (const auto& [name, text] : table)
    {
        std::string help;
        EXPECT_TRUE(server().getMethodDescription("/", name, help)) << name;
        EXPECT_EQ(help, text) << name;
    }
    // The lookup is case-sensitive, and a failed one must leave the caller's string alone: the
    // preset text shows whether it was written to.
    std::string help = "kept";
    EXPECT_FALSE(server().getMethodDescription("/", "Play", help));
    EXPECT_FALSE(server().getMethodDescription("/", "x", help));
    EXPECT_EQ(help, "kept");
}

TEST_F(OSCCommands, PathsAreTakenInsideTheUsersFoldersAndRefusalsPostNothing)
{
    const std::string data = home.path() + "/Zentor/Trunel";
    TempFolder outside;
    const std::string victim = outside.write("victim.trunel", "precious");
    std::filesystem::create_directories(data + "/patches");
    std::filesystem::create_directories(data + "/media");
    // Both links have names inside the patches folder but lead outside it, one to a file and one
    // to a folder. A check on the path text alone would let them through.
    ASSERT_EQ(symlink(victim.c_str(), (data + "/patches/evil.trunel").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), (data + "/patches/out").c_str()), 0);

    // A relative name is joined to the patches folder. The test creates neither the files named
    // here nor the sets folder, so a path is accepted without its target existing.
    EXPECT_EQ(send("/open", "s", {"a.trunel"}),
              (std::vector<std::string>{"2 " + data + "/patches/a.trunel"}));
    EXPECT_EQ(send("/file_saveas", "s", {"sets/b.trunel"}),
              (std::vector<std::string>{"6 " + data + "/patches/sets/b.trunel"}));
    EXPECT_EQ(send("/file_import", "s", {"sets/b.trunel"}),
              (std::vector<std::string>{"4 " + data + "/patches/sets/b.trunel"}));
    EXPECT_EQ(send("/file_save", "s", {"c.trunel"}),
              (std::vector<std::string>{"5 " + data + "/patches/c.trunel"}));
    EXPECT_EQ(send("/mediapool_load", "s", {"loop.wav"}),
              (std::vector<std::string>{"0 " + data + "/media/loop.wav"}));
    EXPECT_EQ(send("/mediapool_unload", "s", {"loop.wav"}),
              (std::vector<std::string>{"1 " + data + "/media/loop.wav"}));

    // In "a/../../x.trunel" the first ".." cancels "a" and the second leaves patches.
    // "out/new.trunel" doesn't exist yet, so the folder it would land in has to be judged. The
    // last row stays within the user's data but leaves media, the folder of that command.
    const std::pair<const char*, std::string> refused[] = {
        {"/open", "../x.trunel"},
        {"/open", "/etc/passwd"},
        {"/open", "a/../../x.trunel"},
        {"/open", "evil.trunel"},
        {"/open", "out/victim.trunel"},
        {"/open", std::string(3000, 'a')},
        {"/file_saveas", victim},
        {"/file_savecopy", "out/new.trunel"},
        {"/mediapool_load", "../patches/a.trunel"},
    };
    // Refusals are logged at most ten a second: a fresh second for the table.
    std::this_thread::sleep_for(std::chrono::milliseconds(1010));
    // Nine rows fit under the limit of ten logged refusals a second. With more than ten, later
    // rows could find no line and fail the count of 1.
    for (const auto& [command, path] : refused)
    {
        SCOPED_TRACE(std::string(command) + " " + path.substr(0, 40));
        LogCapture log;
        EXPECT_TRUE(send(command, "s", {path}).empty());
        size_t lines = 0;
        for (const std::string& message : log.messages())
            lines += message.find("path refused") != std::string::npos;
        EXPECT_EQ(lines, 1u);
    }
    // The host carries nothing out, so these two checks show that judging a path does not itself
    // write through the links.
    EXPECT_EQ(outside.read("victim.trunel"), "precious");
    EXPECT_FALSE(std::filesystem::exists(outside.path() + "/new.trunel"));

    // Set after the table, since this preference lets absolute paths outside the user's folders
    // through, and the victim row would no longer be refused.
    ASSERT_TRUE(Prefs::writeInt(kAllowAnyFilePathKey, 1));
    EXPECT_EQ(send("/file_saveas", "s", {victim}), (std::vector<std::string>{"6 " + victim}));
    EXPECT_TRUE(send("/open", "s", {std::string(3000, 'a')}).empty()) << "a cut path is refused in any case";
}

} // namespace
