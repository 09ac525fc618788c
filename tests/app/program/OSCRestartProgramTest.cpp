// The program started twice as a user starts it (xvfb-run, private HOME) on
// a patch naming an OSC target that the program takes for another machine,
// with "OSC.client" and "OSC.updateOnLoad" at 1: a listener on 127.0.0.1
// gets nothing on the first start nor on the second, which reads the target
// back from the settings and finds it again when the patch opens. Once the
// settings name the target as chosen to send, the next start sends.

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

namespace zentor::test
{
namespace
{

// Counts the datagrams reaching a free port of 127.0.0.1 on a thread of
// its own.
class CountingListener
{
public:
    CountingListener()
    {
        descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
        boundPort = ntohs(address.sin_port);
        reader = std::thread(
            [this]
            {
                while (!stopping.load())
                {
                    pollfd ready{descriptor, POLLIN, 0};
                    if (poll(&ready, 1, 100) <= 0)
                        continue;
                    char bytes[2048];
                    if (recv(descriptor, bytes, sizeof bytes, 0) > 0)
                        ++received;
                }
            });
    }
    ~CountingListener()
    {
        stopping.store(true);
        reader.join();
        close(descriptor);
    }
    int port() const { return boundPort; }
    int count() const { return received.load(); }

private:
    int descriptor = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> received{0};
    std::thread reader;
};

TEST(OSCRestartProgram, APatchsTargetOnAnotherMachineSendsNothingOnTheFirstStartNorTheSecond)
{
    TempFolder folder;
    const std::string home = folder.path() + "/home";
    const std::string config = home + "/.config/ZentorTrunel/ZentorTrunel.conf";
    const std::string log = home + "/.local/share/Zentor/Trunel/trunel.log";
    std::filesystem::create_directories(home + "/.config/ZentorTrunel");
    std::ofstream(config) << "OSC.client=1\nOSC.updateOnLoad=1\nApplication.showTips=0\n";
    CountingListener listener;
    const std::string patch = folder.write(
        "far.trunel", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                      "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor=\"-1\">\n"
                      "\t<TrunelGroup id=\"UID_1\" displayName=\"Far\" zoom=\"1\" processingMode=\"process\" "
                      "version=\"1.0\">\n"
                      "\t\t<Trunel id=\"UID_2\" type=\"com.zentor.Constant\" displayName=\"One\" "
                      "processingMode=\"process\">\n"
                      "\t\t\t<Geometry x=\"-60\" y=\"30\" w=\"100\" h=\"20\"/>\n\t\t</Trunel>\n"
                      "\t</TrunelGroup>\n"
                      "\t<OSCServer name=\"Far\" ipAddress=\"127.1\" portNumber=\"" +
                          std::to_string(listener.port()) +
                          "\">\n\t\t<OSCExport trunelID=\"UID_2\"/>\n\t</OSCServer>\n</BoardLayout>\n");

    // One start on the patch; ends once the patch's values went out.
    const auto run = [&](const std::string& name)
    {
        const std::string work = folder.path() + "/" + name;
        std::filesystem::create_directories(work);
        const std::string command =
            "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' XDG_DATA_HOME='" + home +
            "/.local/share' LSAN_OPTIONS=suppressions=" + std::string(TRUNEL_PROGRAM_TEST_DIR) +
            "/lsan.supp CLOSE_BY_MENU=1 LP_NUM_THREADS=0 VST_PATH='" + home +
            "' TRUNEL_OSC_REMOTE_HOSTS=127.1 xvfb-run -a -s '-screen 0 1280x1024x24' " +
            std::string(TRUNEL_PROGRAM_TEST_DIR) + "/run-program.sh '" + TRUNEL_PROGRAM + "' '" + patch +
            "' '" + work + "' > '" + work + "/xvfb-run.log' 2>&1";
        std::filesystem::remove(log);
        int status = -1;
        std::thread runner([&] { status = std::system(command.c_str()); });
        bool sent = false;
        for (int waited = 0; waited < 600 && !sent; ++waited)
        {
            sent = readFile(log).find("OSCUpdateAll") != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::ofstream(work + "/close").put('\n');
        runner.join();
        EXPECT_TRUE(sent) << name << ": the patch's values never went out\n" << readFile(log);
        EXPECT_EQ(status, 0) << readFile(work + "/xvfb-run.log");
    };

    run("first");
    EXPECT_EQ(listener.count(), 0) << "first start";
    const std::string afterFirst = readFile(config);
    std::smatch target;
    ASSERT_TRUE(std::regex_search(afterFirst, target, std::regex("OSC\\.servers=(\\d+);Far;127\\.1;")))
        << afterFirst;
    EXPECT_TRUE(std::regex_search(afterFirst, std::regex("OSC\\.sendingServers=\\n"))) << afterFirst;
    run("second");
    EXPECT_EQ(listener.count(), 0) << "second start";
    EXPECT_NE(readFile(log).find("--Loading " + patch + " done!"), std::string::npos);

    // The settings as the client window leaves them once the user chose to
    // send to the target: the next start sends.
    const std::string chosen = std::regex_replace(readFile(config), std::regex("OSC\\.sendingServers=\\n"),
                                                  "OSC.sendingServers=" + target[1].str() + ";\n");
    std::ofstream(config, std::ios::trunc) << chosen;
    run("chosen");
    EXPECT_GT(listener.count(), 0) << "chosen";
}

} // namespace
} // namespace zentor::test
