/*
 * Runs matchOSCPattern over a table of pattern and name pairs, then over inputs that make it
 * repeat a great deal of work. Matching draws on an OSCPatternBudget handed in by the caller, so
 * the table gives each pair a new one, while the second test ends by reusing a spent one.
 */
#include "osc/OSCPatternMatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{

using namespace zentor;

struct PatternCase
{
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(OSCPattern, FollowsTheRulesOfEachPatternCharacter)
{
    // Unfinished patterns count as no match: the open "[a-" and "{a,b", and the x with a lone
    // backslash after it. A doubled backslash in the source is one in the pattern, so a,
    // backslash, question mark matches the name "a?" but not "ab".
    const PatternCase cases[] = {
        {"play", "play", true},
        {"play", "pla", false},
        {"p?ay", "play", true},
        {"p?ay", "pay", false},
        {"pl[a-z]y", "play", true},
        {"pl[a-z]y", "plAy", false},
        {"[!a-c]x", "dx", true},
        {"[!a-c]x", "bx", false},
        {"[abc]", "c", true},
        {"*", "", true},
        {"*", "anything", true},
        {"F*y", "Frequency", true},
        {"*cy", "Frequency", true},
        {"*cy", "Frequenc", false},
        {"{play,open}", "open", true},
        {"{play,open}", "stop", false},
        {"{pl,op}ay", "play", true},
        {"{pl,op}en", "open", true},
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"a\\?", "a?", true},
        {"a\\?", "ab", false},
        {"[a-", "a", false},
        {"{a,b", "a", false},
        {"x\\", "x", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
    };
    for (const PatternCase& c : cases)
    {
        OSCPatternBudget budget;
        EXPECT_EQ(matchOSCPattern(c.pattern, c.name, budget), c.matches)
            << c.pattern << " against " << c.name;
        EXPECT_FALSE(budget.exceeded) << c.pattern;
    }
}

TEST(OSCPattern, RunsOfStarsAndBacktrackingEndWithinTheBudget)
{
    // 5000 stars are one star.
    OSCPatternBudget stars;
    EXPECT_TRUE(matchOSCPattern(std::string(5000, '*'), "Frequency", stars));
    EXPECT_FALSE(stars.exceeded);

    // "*a" 2500 times against 3000 a's and a b backtracks without bound
    // unless the budget stops it.
    std::string pattern;
    for (int i = 0; i < 2500; ++i)
        pattern += "*a";
    // The pattern needs 2500 a's and the name has 3000, so the stars can share out the 500 spare
    // ones in a vast number of ways. None fits, because the pattern ends in a and the name in b.
    std::string name(3000, 'a');
    name += 'b';
    uint64_t overrunsBefore = oscPatternBudgetOverruns();
    OSCPatternBudget budget;
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(matchOSCPattern(pattern, name, budget));
    auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_TRUE(budget.exceeded);
    EXPECT_EQ(oscPatternBudgetOverruns(), overrunsBefore + 1);
    EXPECT_LT(elapsed, std::chrono::seconds(2));

    // A spent budget matches nothing more.
    EXPECT_FALSE(matchOSCPattern("a", "a", budget));
}

} // namespace
