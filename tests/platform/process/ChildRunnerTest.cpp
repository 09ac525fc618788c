/*
 * Runs small shell scripts through runChild and checks how the parent reports their end and
 * collects what they write to descriptor 3. The scripts exit, kill themselves, loop, leave a
 * helper behind or write more than a pipe holds. Where waiting is the risk, the elapsed time is
 * checked too, with a bound far below the time a stuck run would take.
 */
#include "platform/process/ChildRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

namespace zentor::test
{
namespace
{

using platform::ChildRun;
using platform::runChild;

ChildRun runShell(const std::string& script, int timeLimitMs = 10000)
{
    platform::ChildOptions options;
    options.timeLimitMs = timeLimitMs;
    options.keepStandardError = false;
    return runChild("/bin/sh", {"-c", script}, options);
}

// The code is compared with exitCode or signalNumber depending on the end, so one column serves
// both kinds of row.
struct EndCase
{
    const char* script;
    ChildRun::End end;
    int code; // exit code or signal
    const char* report;
    const char* description;
};

// In the scripts $$ is the shell's own process id, so the signal ends the direct child and not a
// process below it. Text on standard output and standard error must not reach the report.
TEST(ChildRunner, TellsHowTheChildEndedAndKeepsOnlyItsReport)
{
    const EndCase cases[] = {
        {"printf abc >&3; exit 0", ChildRun::End::Exited, 0, "abc", "exit code 0"},
        {"printf 'one ' >&3; printf two >&3; exit 3", ChildRun::End::Exited, 3, "one two", "exit code 3"},
        {"echo out; echo err >&2; printf only >&3", ChildRun::End::Exited, 0, "only", "exit code 0"},
        {"printf before >&3; kill -SEGV $$", ChildRun::End::Signalled, SIGSEGV, "before",
         "signal 11 (Segmentation fault)"},
        {"kill -ABRT $$", ChildRun::End::Signalled, SIGABRT, "", "signal 6 (Aborted)"},
    };
    for (const EndCase& entry : cases)
    {
        SCOPED_TRACE(entry.script);
        const ChildRun run = runShell(entry.script);
        EXPECT_EQ(run.end, entry.end);
        EXPECT_EQ(entry.end == ChildRun::End::Exited ? run.exitCode : run.signalNumber, entry.code);
        EXPECT_EQ(run.report, entry.report);
        EXPECT_EQ(platform::describeChildEnd(run), entry.description);
        EXPECT_EQ(run.succeeded(), entry.end == ChildRun::End::Exited && entry.code == 0);
    }
}

// The script never ends by itself, so the 300 ms limit has to stop it. What was written before the
// kill is still delivered; the five seconds leave room for a slow machine.
TEST(ChildRunner, AChildOverItsTimeLimitIsKilledWithWhatItReportedSoFar)
{
    const auto start = std::chrono::steady_clock::now();
    const ChildRun run = runShell("printf started >&3; while :; do :; done", 300);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.end, ChildRun::End::TimedOut);
    EXPECT_EQ(run.report, "started");
    EXPECT_EQ(platform::describeChildEnd(run), "timed out");
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(ChildRunner, AHelperHoldingTheReportOpenDoesNotKeepTheParentWaiting)
{
    // The helper keeps descriptor 3 and would run for a minute; it dies with
    // the child's process group.
    const auto start = std::chrono::steady_clock::now();
    // The time limit is 20 seconds, so finishing within five shows that neither the helper nor the
    // limit was waited for.
    const ChildRun run = runShell("sleep 60 & printf done >&3; exit 0", 20000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(run.succeeded());
    EXPECT_EQ(run.report, "done");
}

// The parent has to read while the child runs: a child writing a million bytes blocks once the
// pipe is full.
TEST(ChildRunner, AReportLargerThanThePipeIsCollectedWhole)
{
    const ChildRun run = runShell("head -c 1000000 /dev/zero >&3");
    EXPECT_TRUE(run.succeeded());
    EXPECT_EQ(run.report.size(), 1000000u);

    // Beyond reportLimit the rest is discarded, yet the child may finish writing: 100000 bytes go
    // out, 1000 are kept, and the run still counts as a success.
    platform::ChildOptions options;
    options.reportLimit = 1000;
    const ChildRun cut = runChild("/bin/sh", {"-c", "head -c 100000 /dev/zero >&3"}, options);
    EXPECT_TRUE(cut.succeeded());
    EXPECT_EQ(cut.report.size(), 1000u);
}

TEST(ChildRunner, AProgramThatCannotStartIsSaidSo)
{
    const ChildRun run = runChild("/nonexistent/program", {});
    EXPECT_EQ(run.end, ChildRun::End::NotStarted);
    EXPECT_FALSE(run.succeeded());
    EXPECT_EQ(platform::describeChildEnd(run), "could not be started");
}

} // namespace
} // namespace zentor::test
