#pragma once
// Matching one segment of an OSC address pattern against one name: "?" any
// one character, "*" any run, "[a-z]" and "[!a-c]" sets, "{a,b}" literal
// alternatives, "\" the next character literally. The work is bounded by a
// step budget shared by every name one segment is matched against; when it
// runs out the match fails and the overrun is counted.

#include <cstdint>
#include <string_view>

namespace zentor
{

// Steps one pattern segment may take over all the names it is tried on.
constexpr uint32_t kOSCPatternStepBudget = 20000;
// Steps one received packet may take over all its messages: the pattern
// steps, and kOSCHandlerCallSteps for each handler a message reaches.
constexpr uint32_t kOSCPacketStepBudget = 200000;
constexpr uint32_t kOSCHandlerCallSteps = 100;

struct OSCPatternBudget
{
    uint32_t steps = kOSCPatternStepBudget;
    bool exceeded = false;
};

// True when the pattern segment matches the whole name. Any thread.
bool matchOSCPattern(std::string_view pattern, std::string_view name, OSCPatternBudget& budget);

// True when the segment holds none of the pattern characters.
bool isLiteralOSCSegment(std::string_view segment);

// Process-wide count of segments that ran out of budget.
uint64_t oscPatternBudgetOverruns();

} // namespace zentor
