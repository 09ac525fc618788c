/*
 * Checks how the argument block of an OSC message is read, with a type tag string and without one,
 * and how the log lines caused by odd input are limited. Blocks are built by hand from padded
 * words and strings, or cut from a message written by liblo. Each is parsed twice, once for all
 * arguments and once for the first, and the results are compared as text. The log tests share the
 * limiter's state with whatever ran before them, so they flush it before capturing.
 */
#include "osc/OSCArguments.h"
#include "OSCTestSupport.h"
#include "osc/OSCLogLimiter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace zentor;
using namespace zentor::test;

// Arguments are joined with no separator here. The space in front of each value comes from the
// appended text, which is why the expected strings start with one.
std::string describe(const OSCArgumentList& list)
{
    std::string text;
    for (const OSCArgument& argument : list)
        appendArgumentText(text, argument);
    return text;
}

OSCArgumentList all(const std::string& block)
{
    OSCArgumentList list;
    parseArguments(int32_t(block.size()), block.data(), list);
    return list;
}

// A failed parse gives "none", which keeps it distinct from an argument whose text is empty.
std::string first(const std::string& block)
{
    OSCArgument argument;
    if (!parseFirstArgument(int32_t(block.size()), block.data(), argument))
        return "none";
    OSCArgumentList one{argument};
    return describe(one);
}

// The argument block of a message liblo writes: after the address.
std::string lioArguments(const std::string& types, const std::vector<std::string>& values)
{
    // The address "/x" with its terminator and padding fills exactly four bytes, so the cut leaves
    // the type tags and the data.
    return lioMessage("/x", types, values).substr(4);
}

// Both expected texts belong to the same block. Where nothing can be read, the full list is the
// empty string while the first argument is "none".
struct ArgumentCase
{
    const char* what;
    std::string block;
    const char* all;
    const char* first;
};

TEST(OSCArguments, TaggedAndTaglessBlocksGiveTheirArguments)
{
    // Types that give no argument must still move the reader by their size, so most cases end with
    // a 7 that is found only at the right offset. The blob of 5 bytes fills 8 with padding, and
    // the 7 follows those. In the case that runs past the end, the d needs 8 bytes but one 4-byte
    // word is left, so reading stops after 1 and 2.
    const ArgumentCase cases[] = {
        {"tagged i f s", lioArguments("ifs", {"7", "0.5", "abc"}), " 7 0.500000 abc", " 7"},
        {"tagless i f s", oscWord(7) + oscFloatWord(0.5f) + oscString("abc"), " 7 0.500000 abc", " 7"},
        {"tagless 0.0 reads as integer 0", oscFloatWord(0.0f), " 0", " 0"},
        {"four characters, no integer for the padding", oscString("abcd"), " abcd", " abcd"},
        {"T moves nothing", lioArguments("Ti", {"", "5"}), " 5", " 5"},
        {"d moves by eight", lioArguments("di", {"1.5", "7"}), " 7", " 7"},
        {"h moves by eight", lioArguments("hi", {"123456789012", "7"}), " 7", " 7"},
        {"t moves by eight", oscString(",ti") + oscWord(1) + oscWord(2) + oscWord(7), " 7", " 7"},
        {"c, r and m move by four", oscString(",crmi") + oscWord(65) + oscWord(1) + oscWord(2) + oscWord(7),
         " 7", " 7"},
        {"a blob moves past its padded bytes",
         oscString(",bi") + oscWord(5) + std::string(8, 'x') + oscWord(7), " 7", " 7"},
        {"F, N and I move nothing", oscString(",FNIi") + oscWord(7), " 7", " 7"},
        {"an unknown tag ends the arguments", oscString(",izi") + oscWord(1) + oscWord(2) + oscWord(3), " 1",
         " 1"},
        {"data past the block end end them", oscString(",iid") + oscWord(1) + oscWord(2) + oscWord(3), " 1 2",
         " 1"},
        {"a blob longer than the block", oscString(",bi") + oscWord(400) + oscWord(7), "", "none"},
        {"a negative blob size", oscString(",bi") + oscWord(0xfffffffc) + oscWord(7), "", "none"},
        {"tags announce more than the data", oscString(",ii") + oscWord(9), " 9", " 9"},
        {"an empty block", "", "", "none"},
        {"two commas: the first word, one character later", oscString(",,") + oscWord(7), " ,", " ,"},
        {"tagless words that are none of the three", oscWord(0x7fffffff) + oscWord(3), " 3", " 3"},
    };
    for (const ArgumentCase& c : cases)
    {
        EXPECT_EQ(describe(all(c.block)), c.all) << c.what;
        EXPECT_EQ(first(c.block), c.first) << c.what;
    }
}

TEST(OSCArguments, AStringWithAControlByteLogsOnceAndTheNextArgumentStillReads)
{
    // Flushing before the capture starts writes out counts left by earlier tests, so they are not
    // mistaken for lines of this one.
    flushOSCArgumentLogs();
    LogCapture log;
    // The hex escape ends before the z, which is not a hex digit, so the string is three
    // characters and a terminator: one full word. The integer follows directly after it.
    std::string block = oscString(",si") + oscString("a\x01z") + oscWord(7);
    EXPECT_EQ(describe(all(block)), " 7");
    // Logged, or counted where tests before it used up this second's lines.
    flushOSCArgumentLogs();
    const std::string line = "OSCServer: Type tag said this arg is a string but it's not!";
    EXPECT_EQ(log.count(line) + log.count(line + ": 1 more lines not logged"), 1u);
}

TEST(OSCArguments, NetworkDrivenLogLinesAreHeldToTenASecondThenCounted)
{
    flushOSCArgumentLogs();
    LogCapture log;
    // Every word out of range and no string: each one is a heuristic line.
    std::string block;
    // Read as integers these words lie just below the 32-bit maximum, and read as floats they are
    // not numbers. The pattern repeats after 200 words.
    for (int i = 0; i < 500; ++i)
        block += oscWord(0x7fffff00u + uint32_t(i % 200));
    // No word is accepted, so the search for a first argument goes through all 500 and each one
    // adds to the total checked at the end.
    EXPECT_EQ(first(block), "none");
    // Pending counts are written out here. Without this the lines held back last would be missing
    // from the sum.
    flushOSCArgumentLogs();
    // Every word is either logged or counted in a count line.
    size_t lines = 0;
    size_t countLines = 0;
    size_t counted = 0;
    const std::string countText = " more lines not logged";
    for (const std::string& message : log.messages())
    {
        // Searching backwards from position 0 can match only at the start, so this keeps just the
        // messages with the prefix.
        if (message.rfind("Heuristic unknown type: ", 0) != 0)
            continue;
        size_t at = message.find(countText);
        if (at == std::string::npos)
        {
            ++lines;
            continue;
        }
        ++countLines;
        // The prefix is 24 characters long, so the text from there up to the count phrase is the
        // number. A message with "490" in that place adds 490, and with ten lines logged the total
        // is 500.
        counted += std::stoul(message.substr(24, at - 24));
    }
    // A second may begin in the middle: at most two seconds' worth.
    EXPECT_LE(lines, 20u);
    EXPECT_GE(countLines, 1u);
    EXPECT_EQ(lines + counted, 500u);
}

} // namespace
