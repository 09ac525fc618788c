/*
 * Checks the shared constants, the command names, the empty string and the counter behind unique
 * ids. The numeric constants are compared for exact equality, so a change in the last bit of one
 * of them fails.
 */
#include "foundation/Constants.h"
#include "foundation/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace zentor
{
namespace
{

TEST(Constants, NumbersAreTheResultsOfTheirFormulas)
{
    volatile double one = 1.0; // keeps the formulas at run time
    EXPECT_EQ(kSqrtTen, std::pow(10.0 * one, 0.5));
    EXPECT_EQ(kPi, 4.0 * std::atan(one));
    EXPECT_EQ(kHalfPi, 2.0 * std::atan(one));
    EXPECT_EQ(kQuarterPi, std::atan(one));
    EXPECT_EQ(kTwoPi, 8.0 * std::atan(one));
    EXPECT_EQ(kSemitonesPerLogUnit, one / std::log(1.0594630943592953 * one));
    EXPECT_EQ(kLogOneHundredth, std::log(0.01 * one));
}

TEST(Constants, StringCommandsAreThePrefixedMethodNames)
{
    EXPECT_EQ(stringCommand(TrunelCommands::presets_save), "TRU_presets_save");
    EXPECT_EQ(stringCommand(TrunelCommands::syncable_state_change), "TRU_syncable_state_change");
}

TEST(Constants, Base64AlphabetHasSixtyFourDistinctCharacters)
{
    const std::string alphabet = kBase64Alphabet;
    EXPECT_EQ(alphabet.size(), 64u);
    // A set drops duplicates, so 64 entries mean that no character repeats. The padding sign must
    // stay out of the alphabet, or it could not be told from data.
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), 64u);
    EXPECT_EQ(alphabet.find('='), std::string::npos);
}

TEST(Constants, EmptyStringIsOneSharedEmptyText)
{
    EXPECT_TRUE(emptyString().empty());
    EXPECT_EQ(&emptyString(), &emptyString());
}

TEST(Constants, UniqueIdCounterStartsAtTheLocalEpochAndCountsUp)
{
    const int64_t start = uniqueIdCounterStart();
    EXPECT_GT(start, 1600000000);
    EXPECT_LE(start, localEpochSeconds());
    const int64_t first = takeUniqueIdNumber();
    // Not an equality, since other code in the same process may already have taken numbers.
    EXPECT_GE(first, start);
    EXPECT_EQ(takeUniqueIdNumber(), first + 1);
}

} // namespace
} // namespace zentor
