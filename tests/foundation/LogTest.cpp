/*
 * Checks the log from the prefix of a single line up to whole files: banners, stream redirection,
 * rotation and lines posted by real-time threads. A LogCapture usually surrounds the LogFile, so a
 * test can see both what reached the file and what the earlier stream received after the file was
 * closed. Files are read back after the LogFile's scope ends, because its destructor writes the
 * closing banner. Posted lines take two steps: the posting thread only queues them, and
 * writePostedLogLines() writes them later.
 */
#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"
#include "platform/instance/SingleInstanceLock.h"
#include "platform/threads/PlatformThread.h"
#include "support/LogCapture.h"
#include "support/RealtimeGuard.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

// A line end at the end of the text adds no empty last entry, so the line counts below are exact.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST(LogPrefix, FieldsArePaddedAndHexIsLowerCase)
{
    struct Case
    {
        char kind;
        uint16_t tag;
        uint32_t thread;
        uint32_t tick;
        const char* expected;
    };
    // The tag is hex and the thread decimal, both filled with blanks to four places. Four is a
    // minimum, not a limit: thread 12 becomes "  12" and 123456 is written in full. The tick is
    // not padded.
    const Case cases[] = {
        {'I', 8, 12, 5, "I:0x   8:  12:5:"},
        {'E', 0x0810, 999, 1234567, "E:0x 810: 999:1234567:"},
        {'I', 0xabcd, 123456, 0, "I:0xabcd:123456:0:"},
        {'I', 0, 1000, 42, "I:0x   0:1000:42:"},
        {'W', 0x1000, 7, 10, "W:0x1000:   7:10:"},
        {'E', 0x00f0, 0, 4294967295u, "E:0x  f0:   0:4294967295:"},
        {'I', 0xffff, 4294967295u, 9, "I:0xffff:4294967295:9:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatLogPrefix(c.kind, c.tag, c.thread, c.tick), c.expected);
}

TEST(LogLine, NumbersInTheTextAreDecimal)
{
    test::LogCapture capture;
    // The prefix prints its tag in hex; if that setting stayed on the stream, 255 would come out
    // as "ff".
    logInfoLine() << "value " << 255 << " and " << 1.5;
    logError("broken");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(R"(I:0x[ 0-9a-f]{4}:[ 0-9]{4,}:[0-9]+:value 255 and 1\.5)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(E:0x[ 0-9a-f]{4}:[ 0-9]{4,}:[0-9]+:broken)")))
        << lines[1];
}

TEST(LogFile, RedirectsBothStreamsBetweenTheBanners)
{
    test::TempFolder folder;
    const std::string path = folder.path() + "/trunel.log";
    {
        test::LogCapture outer; // the stream the log file must give back
        {
            LogFile log(path);
            EXPECT_TRUE(log.isOpen());
            logInfo("inside");
            std::cerr << "raw error text\n";
        }
        logInfo("after");
        EXPECT_TRUE(outer.contains("after"));
        EXPECT_FALSE(outer.contains("inside"));
    }
    auto lines = splitLines(folder.read("trunel.log"));
    // Two opening lines, the two written inside and two closing lines. The rule after the opening
    // line has 79 dashes and the one before the closing line has 78.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(
        std::regex_match(test::messageOf(lines[0]),
                         std::regex(path + R"( opened on: \w{3} \w{3} [ 0-9]\d \d\d:\d\d:\d\d \d{4})")))
        << lines[0];
    EXPECT_EQ(test::messageOf(lines[1]), std::string(79, '-'));
    EXPECT_EQ(test::messageOf(lines[2]), "inside");
    // Text sent straight to std::cerr lands in the file too, but without a prefix.
    EXPECT_EQ(lines[3], "raw error text");
    EXPECT_EQ(test::messageOf(lines[4]), std::string(78, '-'));
    EXPECT_TRUE(test::messageOf(lines[5]).rfind(path + " closed on: ", 0) == 0) << lines[5];
}

TEST(LogFile, ConcurrentLinesStayWhole)
{
    test::TempFolder folder;
    const std::string path = folder.path() + "/trunel.log";
    {
        test::LogCapture outer;
        LogFile log(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back(
                [t]
                {
                    for (int i = 0; i < 200; ++i)
                        logInfoLine() << "thread " << t << " line " << i << " of a reasonably long text";
                });
        // All writers must have finished before the LogFile goes out of scope and gives the
        // streams back.
        for (auto& thread : threads)
            thread.join();
    }
    auto lines = splitLines(folder.read("trunel.log"));
    // 1600 lines of text plus two banner lines at each end. The check has to be an ASSERT, because
    // the loop below subtracts 2 from an unsigned size.
    ASSERT_EQ(lines.size(), 8u * 200u + 4u);
    const std::regex whole(
        R"(I:0x[ 0-9a-f]{4}:[ 0-9]{4,}:[0-9]+:thread [0-7] line [0-9]+ of a reasonably long text)");
    for (size_t i = 2; i < lines.size() - 2; ++i)
        ASSERT_TRUE(std::regex_match(lines[i], whole)) << lines[i];
}

TEST(LogFile, UnwritablePathLosesLinesSilently)
{
    test::LogCapture outer;
    {
        LogFile log("/nonexistent-folder/trunel.log");
        EXPECT_FALSE(log.isOpen());
        // With the file not open, the line is dropped; it does not fall back to the stream that
        // was active before.
        logInfo("lost");
    }
    logInfo("kept");
    EXPECT_FALSE(outer.contains("lost"));
    EXPECT_TRUE(outer.contains("kept"));
}

// Past the bound the log moves to "<name>.1" once, replacing the earlier
// one, and goes on in a new file: the two hold the latest lines, in order.
TEST(LogFile, PastItsBoundTheLogIsRotatedOnceIntoDotOne)
{
    test::TempFolder folder;
    const std::string path = folder.path() + "/trunel.log";
    {
        test::LogCapture outer;
        // The 400 lines hold more than 60 bytes each, over 24000 in all, so the 4096 byte bound is
        // passed several times. Still only one older file may exist, the latest.
        LogFile log(path, 4096);
        for (int i = 0; i < 400; ++i)
            logInfoLine() << "line " << i << " " << std::string(60, '.');
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));
    const std::string older = folder.read("trunel.log.1");
    const std::string newer = folder.read("trunel.log");
    // The bound is not exact: each file may run up to 200 bytes past it.
    EXPECT_LE(older.size(), 4096u + 200u);
    EXPECT_LE(newer.size(), 4096u + 200u);
    const std::vector<std::string> first = splitLines(newer);
    // Entry 0 is the notice of the continuation, so the first counted line is entry 1 and has to
    // exist before it is used below.
    ASSERT_GE(first.size(), 2u);
    EXPECT_NE(first[0].find("The log continues here; earlier lines are in " + path + ".1"), std::string::npos)
        << first[0];
    EXPECT_NE(newer.find(path + " closed on: "), std::string::npos);
    EXPECT_NE(newer.find("line 399 "), std::string::npos);
    // The older file ends where the newer begins.
    const std::vector<std::string> last = splitLines(older);
    ASSERT_FALSE(last.empty());
    const std::regex number(R"(line ([0-9]+) )");
    std::smatch endOfOlder, startOfNewer;
    ASSERT_TRUE(std::regex_search(last.back(), endOfOlder, number)) << last.back();
    ASSERT_TRUE(std::regex_search(first[1], startOfNewer, number)) << first[1];
    // Consecutive numbers prove that no line was lost or written twice at the change of files.
    EXPECT_EQ(std::stoi(startOfNewer[1]), std::stoi(endOfOlder[1]) + 1);
}

// A FIFO (or a symlink to one) under the log's name: the program does not
// wait for a reader, writes nothing into it and says so on standard error.
TEST(LogFile, AFifoAsTheLogIsNotOpened)
{
    test::TempFolder folder;
    const std::string fifo = folder.path() + "/fifo";
    const std::string path = folder.path() + "/trunel.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The log's name is a link to the FIFO, so the file type has to be judged by what the link
    // leads to.
    ASSERT_EQ(::symlink(fifo.c_str(), path.c_str()), 0);
    std::ostringstream error;
    std::streambuf* saved = std::cerr.rdbuf(error.rdbuf());
    {
        LogFile log(path);
        EXPECT_FALSE(log.isOpen());
        logInfo("lost");
    }
    // Put back before the local string stream is destroyed, since std::cerr would otherwise keep a
    // dangling buffer.
    std::cerr.rdbuf(saved);
    EXPECT_NE(error.str().find(path + " is no regular file; no log file is written"), std::string::npos)
        << error.str();
    struct stat status;
    // stat follows the link, so this shows that the FIFO was not replaced by a regular file.
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST(LogFile, SecondInstanceWritesTheUnderscoreZeroFile)
{
    test::TempFolder folder;
    // The order matters: the lock built first is the one that finds nobody running, even though
    // both live in the same process.
    platform::SingleInstanceLock first(folder.path(), "ZentorTrunel");
    platform::SingleInstanceLock second(folder.path(), "ZentorTrunel");
    EXPECT_FALSE(first.isAnotherRunning());
    EXPECT_TRUE(second.isAnotherRunning());
    EXPECT_EQ(logFileName(first.isAnotherRunning()), "trunel.log");
    EXPECT_EQ(logFileName(second.isAnotherRunning()), "trunel_0.log");
}

TEST(PostedLogLines, AreWrittenLaterInOrderWithThePostersThreadAndNothingIsTakenOnTheRealTimeThread)
{
    test::LogCapture log;
    uint32_t poster = 0;
    const std::string tooLong(300, 'x');
    {
        test::RealtimeGuard guard;
        std::thread(
            [&]
            {
                RealtimeSection section;
                poster = platform::currentThreadId();
                // This string is gone when the thread ends, before anything is written, so posting
                // has to copy the text.
                const std::string name = "AudioOut_0";
                postLogLine('E', {name, " GraphTryLock() FAILED!! BIG graph operation taking place"});
                postLogLine('I', {"second"});
                postLogLine('E', {tooLong});
            })
            .join();
    }
    // Queued, not written, by the poster.
    EXPECT_EQ(writePostedLogLines(), 3u);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 2), "E:");
    EXPECT_EQ(test::messageOf(lines[0]),
              "AudioOut_0 GraphTryLock() FAILED!! BIG graph operation taking place");
    // The search starts at index 4 to skip the colon after the kind letter. In "E:0x   8:  12:5:"
    // it finds the colon at index 8, so the thread field starts at 9 and "  12" is read as 12;
    // std::stoul skips the blanks.
    const size_t threadField = lines[0].find(':', 4) + 1;
    EXPECT_EQ(std::stoul(lines[0].substr(threadField, lines[0].find(':', threadField) - threadField)),
              poster);
    EXPECT_EQ(lines[1].substr(0, 2), "I:");
    EXPECT_EQ(test::messageOf(lines[1]), "second");
    // Text that is too long is cut to the slot size less one, and the line is still written.
    EXPECT_EQ(test::messageOf(lines[2]), std::string(kPostedLogTextSize - 1, 'x'));
}

TEST(PostedLogLines, AFullQueueDropsAndCountsTheRest)
{
    test::LogCapture log;
    for (size_t i = 0; i < kPostedLogLines + 5; ++i)
        postLogLine('E', {"line ", std::to_string(i)});
    // The return value counts the queued lines only. The notice about the five dropped ones is an
    // extra message, hence the + 1 below.
    EXPECT_EQ(writePostedLogLines(), kPostedLogLines);
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), kPostedLogLines + 1);
    EXPECT_EQ(messages.front(), "line 0");
    EXPECT_EQ(messages[kPostedLogLines - 1], "line " + std::to_string(kPostedLogLines - 1));
    EXPECT_EQ(messages.back(), "5 log lines of processing threads dropped: queue full");
    // The queue takes lines again once written.
    postLogLine('I', {"after"});
    EXPECT_TRUE(log.contains("after"));
}

} // namespace
} // namespace zentor
