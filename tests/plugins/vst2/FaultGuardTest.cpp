/*
 * Runs bodies that return, throw, write through null, divide by zero, raise signals or abort
 * through runGuardedCall, and compares the outcome and signal number it reports with a table.
 * Further tests nest one guarded call in another, let faults happen outside a guarded call in a
 * death test's child process, and fault on two threads at once. Each test first passes
 * SKIP_UNLESS_FAULTS_USABLE.
 */
#include "platform/guard/FaultGuard.h"
#include "VSTTestPlugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace zentor::test
{
namespace
{

using platform::GuardOutcome;

// The pointer itself is volatile too, so its null is loaded at run time and the compiler can
// neither drop the store nor reason from a known null.
volatile int* volatile nowhere = nullptr;
// Volatile operands keep the division in the program; with plain constants it could be folded away
// and no signal would come.
volatile int zero = 0;
volatile int numerator = 1;

// Uninstrumented: the checkers would report the faults themselves.
__attribute__((no_sanitize("undefined"), no_sanitize_thread, noinline)) void writeNowhere()
{
    *nowhere = 1;
}

__attribute__((no_sanitize("undefined"), no_sanitize_thread, noinline)) void divideByZero()
{
    zero = numerator / zero;
}

struct GuardCase
{
    const char* name;
    // A plain function pointer: the lambdas in the table convert to it because they capture
    // nothing.
    void (*body)();
    GuardOutcome outcome;
    // Compared just for Faulted rows; the others leave it 0.
    int signal;
};

TEST(FaultGuard, EachFailureComesBackAsItsOutcome)
{
    SKIP_UNLESS_FAULTS_USABLE();
    const GuardCase cases[] = {
        {"returns", [] {}, GuardOutcome::Returned, 0},
        {"throws", [] { throw std::runtime_error("no"); }, GuardOutcome::Threw, 0},
        {"throws a number", [] { throw 7; }, GuardOutcome::Threw, 0},
        {"null write", writeNowhere, GuardOutcome::Faulted, SIGSEGV},
        {"divide by zero", divideByZero, GuardOutcome::Faulted, SIGFPE},
        {"raised bus error", [] { raise(SIGBUS); }, GuardOutcome::Faulted, SIGBUS},
        {"raised illegal instruction", [] { raise(SIGILL); }, GuardOutcome::Faulted, SIGILL},
        {"abort", [] { std::abort(); }, GuardOutcome::Faulted, SIGABRT},
    };
    for (const GuardCase& guardCase : cases)
    {
        SCOPED_TRACE(guardCase.name);
        int signalNumber = 0;
        auto body = guardCase.body;
        auto call = [body] { body(); };
        EXPECT_EQ(platform::runGuardedCall(call, &signalNumber), guardCase.outcome);
        if (guardCase.outcome == GuardOutcome::Faulted)
        {
            EXPECT_EQ(signalNumber, guardCase.signal);
        }
    }
}

TEST(FaultGuard, NestedCallsReturnToTheirOwnPoint)
{
    SKIP_UNLESS_FAULTS_USABLE();
    GuardOutcome inner = GuardOutcome::Returned;
    bool outerWentOn = false;
    auto outer = [&]
    {
        auto faulting = [] { writeNowhere(); };
        // The inner fault must come back here. If it landed at the outer call's point, the next
        // line would be skipped and outerWentOn would stay false.
        inner = platform::runGuardedCall(faulting);
        outerWentOn = true;
    };
    EXPECT_EQ(platform::runGuardedCall(outer), GuardOutcome::Returned);
    EXPECT_EQ(inner, GuardOutcome::Faulted);
    EXPECT_TRUE(outerWentOn);
    // After both calls ended, a further one still has its point.
    auto faulting = [] { writeNowhere(); };
    EXPECT_EQ(platform::runGuardedCall(faulting), GuardOutcome::Faulted);
}

TEST(FaultGuardDeathTest, AFaultOutsideAGuardedCallStillEndsTheProgram)
{
    SKIP_UNLESS_FAULTS_USABLE();
    // The threadsafe style starts the test program anew for the child, instead of going on in a
    // bare fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            platform::installFaultGuard();
            writeNowhere();
        },
        "");
    // An abort after one that a guarded call took back still ends it.
    EXPECT_EXIT(
        {
            auto aborting = [] { std::abort(); };
            platform::runGuardedCall(aborting);
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

TEST(FaultGuard, ThousandFaultsOnTwoThreads)
{
    SKIP_UNLESS_FAULTS_USABLE();
    std::atomic<int> faulted{0};
    auto run = [&]
    {
        for (int i = 0; i < 500; ++i)
        {
            auto faulting = [] { writeNowhere(); };
            if (platform::runGuardedCall(faulting) == GuardOutcome::Faulted)
                ++faulted;
        }
    };
    std::thread first(run);
    std::thread second(run);
    first.join();
    second.join();
    // Two threads of 500 faults each: a fault that missed its own thread's point would leave the
    // sum short, or end the program.
    EXPECT_EQ(faulted.load(), 1000);
}

} // namespace
} // namespace zentor::test
