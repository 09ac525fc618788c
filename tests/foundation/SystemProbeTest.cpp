/*
 * Runs the system probe on a made-up machine and on the real one, and compares what it logs and
 * what systemInfo() then holds. A temporary folder with its own proc, sys and etc files stands for
 * the made-up machine, and setSystemProbeRoot has to point at it before anything is detected. The
 * root, the findings and the timer method outlast a single test, so the fixture resets them around
 * each one. The live counts are checked against the output of system commands.
 */
#include "foundation/SystemProbe.h"
#include "foundation/Time.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace zentor
{
namespace
{

// Lines longer than the buffer arrive in several pieces and are joined again. If the command can't
// be started the result is empty.
std::string commandOutput(const char* command)
{
    std::string out;
    if (FILE* pipe = popen(command, "r"))
    {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// A machine of 2 cores with 2 threads each, at 2400 MHz.
void writeFixtureMachine(const test::TempFolder& root)
{
    root.write("proc/cpuinfo",
               "processor\t: 0\nmodel name\t: Test\ncpu MHz\t\t: 2400.000\n\nprocessor\t: 1\n");
    // CPUs 0 and 2 share core 0, CPUs 1 and 3 share core 1, all in one package: four logical
    // processors but two cores.
    const int cores[4] = {0, 1, 0, 1};
    const char* siblings[4] = {"0,2", "1,3", "0,2", "1,3"};
    for (int cpu = 0; cpu < 4; ++cpu)
    {
        const std::string dir = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        root.write(dir + "core_id", std::to_string(cores[cpu]) + "\n");
        root.write(dir + "physical_package_id", "0\n");
        root.write(dir + "thread_siblings_list", std::string(siblings[cpu]) + "\n");
    }
    root.write("etc/os-release", "NAME=\"Test\"\nPRETTY_NAME=\"Test Linux 1\"\n");
}

class SystemProbeTest : public ::testing::Test
{
protected:
    void SetUp() override { resetSystemProbeForTesting(); }
    void TearDown() override
    {
        setSystemProbeRoot("");
        resetSystemProbeForTesting();
        setTimerMethod(0);
    }
};

TEST_F(SystemProbeTest, WritesItsBlockInOrderOnce)
{
    test::TempFolder root;
    writeFixtureMachine(root);
    setSystemProbeRoot(root.path());
    test::LogCapture capture;
    systemProbe(0);
    auto messages = capture.messages();
    // Only the beginnings are listed, because the rest of some lines, such as the compiler
    // version, depends on where the test runs.
    const std::vector<std::string> expectedStarts = {"TIMER METHOD: QueryPerformanceCounter()",
                                                     "processorCoreCount : 2",
                                                     "processorCount2 : 2",
                                                     "logicalProcessorCount : 4",
                                                     "Physical CPUs: 2",
                                                     "Detecting CPU speed: 2400 Mhz",
                                                     "Active CPUs: ",
                                                     "win32 custom OS Detection: Test Linux 1 Linux (build ",
                                                     "Compiled with g++ ",
                                                     "Testing random numbers: ",
                                                     "Math assessments--------",
                                                     "Math assessments passed",
                                                     "Initialising System Done!"};
    // Equal sizes are asserted first, as the loop uses one index for both lists. In the loop,
    // rfind with position 0 can match only at the start of a message.
    ASSERT_EQ(messages.size(), expectedStarts.size()) << capture.text();
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i].rfind(expectedStarts[i], 0), 0u) << messages[i];
    EXPECT_EQ(systemInfo().physicalCores, 2u);
    EXPECT_DOUBLE_EQ(systemInfo().processorMHz, 2400.0);
    // The factor is the length of one cycle in seconds, so 2400 MHz gives 1 / 2,400,000,000.
    EXPECT_DOUBLE_EQ(systemInfo().timeStampFactor, 1.0 / 2400e6);

    capture.clear();
    // A second probe logs nothing, and its argument 2 does not replace the timer method 0 of the
    // first.
    systemProbe(2);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(getTimerMethod(), 0);
}

TEST_F(SystemProbeTest, WithoutTopologyUsesTheActiveCount)
{
    test::TempFolder root;
    // This root has no topology files, so no core count may be logged and the number of active
    // processors stands in for it.
    root.write("proc/cpuinfo", "cpu MHz : 1000.5\n");
    setSystemProbeRoot(root.path());
    test::LogCapture capture;
    detectProcessors();
    for (const std::string& message : capture.messages())
        EXPECT_EQ(message.find("processorCoreCount"), std::string::npos);
    EXPECT_EQ(systemInfo().physicalCores, systemInfo().activeProcessors);
}

TEST_F(SystemProbeTest, LiveCountsMatchNprocAndLscpu)
{
    test::LogCapture capture;
    detectProcessors();
    EXPECT_EQ(systemInfo().activeProcessors, std::stoul(commandOutput("nproc")));

    std::set<std::string> cores;
    // Each logical processor gets a line "core,socket" below header lines that start with #. Two
    // threads of one core give the same line, so the set counts cores and not threads.
    std::string listing = commandOutput("lscpu -p=CORE,SOCKET 2>/dev/null");
    size_t pos = 0;
    while (pos < listing.size())
    {
        size_t end = listing.find('\n', pos);
        std::string line = listing.substr(pos, end - pos);
        if (!line.empty() && line[0] != '#')
            cores.insert(line);
        // Without a line end substr has already taken the rest. Going on would wrap npos + 1 to 0
        // and read the listing again from the start.
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    if (cores.empty())
        GTEST_SKIP() << "lscpu gives no topology here";
    EXPECT_EQ(systemInfo().physicalCores, cores.size());
}

TEST(RoundingSelfTest, Passes)
{
    EXPECT_TRUE(roundingSelfTest());
}

TEST(LibraryVersions, ComeFromTheSharedObjectName)
{
    // The path does not exist, so the version can come only from the name; its three parts are
    // filled up to four with a zero.
    EXPECT_EQ(getFileVersionText("/nonexistent/libfoo.so.1.2.3"), "1.2.3.0");
    EXPECT_EQ(getFileVersionText("/nonexistent/libfoo.so"), "nothing to say");
    test::LogCapture capture;
    logSystemLibraryVersions();
    EXPECT_EQ(capture.messages().at(0), "Windows DLL versions loaded:");
    EXPECT_GT(capture.lines().size(), 2u);
}

} // namespace
} // namespace zentor
