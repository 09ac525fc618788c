// The program's OSC service: the server it starts answers the built-in
// commands over UDP, their records reach the dispatch queue's target, and a
// flood of commands leaves at most 64 waiting; the module menu sees the
// client's targets while the client lives. The client window's port field.

#include "app/startup/OSCStartup.h"
#include "app/RecordingDispatchTarget.h"
#include "app/mainwindow/MainDispatchQueue.h"
#include "app/windows/OSCClientGUI.h"
#include "canvas/menus/OSCTargetList.h"
#include "foundation/Prefs.h"
#include "foundation/StartupOptions.h"
#include "model/parameters/ParameterServices.h"
#include "model/services/OSCCallback.h"
#include "osc/OSCClient.h"
#include "osc/OSCServer.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// "/play ,i 1" and "/barrier ,i 1" as OSC writes them.
std::string intMessage(const std::string& address)
{
    // Pads the address with nulls to a multiple of four, with at least one null: "/play" (5
    // characters) becomes 8 bytes, "/barrier" (8) becomes 12.
    std::string bytes = address;
    bytes.resize((address.size() + 4) & ~size_t(3), '\0');
    // The explicit length of 4 keeps the nulls; built from the bare literal, the string would end
    // at the first one.
    bytes += std::string(",i\0\0", 4);
    bytes += std::string("\0\0\0\1", 4);
    return bytes;
}

// Marks the end of a run of messages. The callback counts while the test thread polls the count,
// hence the atomic.
class Barrier : public OSCCallback
{
public:
    void oscCallback(const std::string&, const OSCArgumentList&) override { count.fetch_add(1); }
    std::atomic<int> count{0};
};

TEST(OSCStartup, TheServerAnswersCommandsAndAFloodLeavesAtMostSixtyFourWaiting)
{
    test::TempSettings settings;
    test::TempFolder folder;
    // Made before the server's thread logs into it.
    test::LogCapture log;
    clearStartupOptions();
    // Port 0 lets the system pick a free port, so the test reads the real one back with
    // getBoundPort.
    ASSERT_TRUE(loadStartupOptionsFile(folder.write("options.ini", "OSCServerPort = 0\n")));
    ASSERT_TRUE(Prefs::writeInt("OSC.server", 1));
    test::RecordingDispatchTarget target;
    MainDispatchQueue::instance().setTarget(&target);

    std::unique_ptr<OSCService> osc = makeOSCService();
    osc->startServer();
    // A null instance is enough for the parameter sink to be in place; closeServer takes it away
    // again, as checked at the end.
    osc->instanceChanged(nullptr);
    OSCServer& server = OSCServer::instance();
    ASSERT_TRUE(server.isRunning());
    EXPECT_NE(getOscParameterSink(), nullptr);
    // The port is known only once the server has bound its socket, so nothing can be sent before
    // this wait ends.
    ASSERT_TRUE(test::waitUntil([&] { return server.getBoundPort() != 0; }, std::chrono::seconds(10)));
    Barrier barrier;
    ASSERT_TRUE(server.addUserMethod("barrier", &barrier));

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(server.getBoundPort()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto send = [&](const std::string& bytes)
    { sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to); };
    // Nothing empties the queue during the flood, since onGuiIdle is called only further down. Of
    // the 100 commands 64 therefore stay waiting and 36 are dropped.
    for (int i = 0; i < 100; ++i)
        send(intMessage("/play"));
    // Sent last from the same socket: once the barrier is counted, the commands ahead of it have
    // been taken in and the counts below no longer depend on timing.
    send(intMessage("/barrier"));
    ASSERT_TRUE(test::waitUntil([&] { return barrier.count.load() == 1; }, std::chrono::seconds(20)));
    close(fd);

    // Delivers the waiting commands to the target on this thread. The drops are told in one log
    // line with their total, not in one line for each command.
    MainDispatchQueue::instance().onGuiIdle(100.0);
    EXPECT_EQ(target.actions, std::vector<std::string>(64, "play"));
    EXPECT_EQ(log.count("MainDispatchQueue: 36 OSC commands dropped (64 were waiting)"), 1u);

    // The server holds a pointer to the local barrier, so the method is taken out before that
    // object goes.
    ASSERT_TRUE(server.removeUserMethod("barrier", &barrier));
    osc->closeServer();
    EXPECT_FALSE(OSCServer::exists());
    EXPECT_EQ(getOscParameterSink(), nullptr);
    MainDispatchQueue::destroy();
    clearStartupOptions();
}

TEST(OSCStartup, TheModuleMenuSeesTheClientsTargetsWhileTheClientLives)
{
    test::TempSettings settings;
    std::unique_ptr<OSCService> osc = makeOSCService();
    osc->startServer();
    canvas::OSCTargetList* list = canvas::getOSCTargetList();
    ASSERT_NE(list, nullptr);
    // The same client that stands behind the menu's list, so a change made through one must show
    // in the other.
    OSCClient& client = Singleton<OSCClient>::instance();
    int32_t id = 0;
    ASSERT_TRUE(client.addTarget("Desk", "127.0.0.1", int64_t(9000), id, nullptr));
    std::vector<int32_t> ids;
    list->getTargetIds(ids);
    EXPECT_EQ(ids, std::vector<int32_t>{id});
    canvas::OSCTargetInfo target;
    ASSERT_TRUE(list->getTarget(id, target));
    EXPECT_EQ(target.name + " " + target.host + " " + std::to_string(target.port), "Desk 127.0.0.1 9000");
    // Only one target was added, so the next id is unknown and the lookup has to refuse it.
    EXPECT_FALSE(list->getTarget(id + 1, target));
    // Added and removed through the list but also checked on the client, which shows that the list
    // keeps no separate record.
    list->addModuleTarget("UID_5", id);
    EXPECT_TRUE(client.hasModuleTarget("UID_5", id));
    EXPECT_TRUE(list->hasModuleTarget("UID_5", id));
    list->removeModuleTarget("UID_5", id);
    EXPECT_FALSE(client.hasModuleTarget("UID_5", id));
    osc->closeClient();
    // Closing the client withdraws the list, so a caller has to ask for it again and be ready for
    // null.
    EXPECT_EQ(canvas::getOSCTargetList(), nullptr);
    osc->closeServer();
}

TEST(OSCClientWindow, ThePortFieldTakesADecimalNumberWithBlanksAndASignBeforeIt)
{
    struct Case
    {
        const char* text;
        bool number;
        int32_t port;
    };
    // Blanks may stand before the number but not after it, and a sign needs a digit. 2147483647 is
    // the largest value an int32_t holds; 99999999999 does not fit and is refused, not clamped.
    // Negative numbers pass, so the parser sets no port range.
    const Case cases[] = {
        {"5000", true, 5000},
        {"  9000", true, 9000},
        {"-5", true, -5},
        {"+7", true, 7},
        {"12a", false, 0},
        {" ", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"12 ", false, 0},
        {"99999999999", false, 0},
        {"2147483647", true, 2147483647},
    };
    for (const Case& row : cases)
    {
        int32_t port = 0;
        EXPECT_EQ(parseClientPort(row.text, port), row.number) << "\"" << row.text << "\"";
        // The port is compared only for accepted text; its value after a refusal is left open.
        if (row.number)
            EXPECT_EQ(port, row.port) << row.text;
    }
}

} // namespace
} // namespace zentor
