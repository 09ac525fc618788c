/*
 * Walks pattern and name side by side, and recurses only at a star or a brace group, where several
 * continuations may have to be tried. The walk pays for its steps from the caller's budget and the
 * recursion depth is capped, which bounds the backtracking of a pattern with many stars. Once a
 * budget is exceeded, later matches with it fail at once.
 */
#include "osc/OSCPatternMatch.h"

#include <atomic>
#include <cstring>

namespace zentor
{

namespace
{

std::atomic<uint64_t> overruns{0};

// Stars and alternatives nest at most this deep before the match gives up.
constexpr int kMaxDepth = 256;

// Pays for one step. With 1 step left the first call succeeds and leaves 0; the second sets the
// flag and counts the overrun. Further calls return early, so one budget is counted at most once.
bool take(OSCPatternBudget& budget)
{
    if (budget.exceeded)
        return false;
    if (budget.steps == 0)
    {
        budget.exceeded = true;
        overruns.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    --budget.steps;
    return true;
}

// Treats too deep a nesting like a spent budget, so that the loops of the outer calls stop too
// instead of trying their next position.
void exhaust(OSCPatternBudget& budget)
{
    if (!budget.exceeded)
    {
        budget.exceeded = true;
        budget.steps = 0;
        overruns.fetch_add(1, std::memory_order_relaxed);
    }
}

// The set that starts after "[" at p; end points at its "]". False when
// the set is not closed.
bool matchSet(const char* p, const char* patternEnd, char c, const char** end, bool* matched)
{
    bool negate = false;
    if (p < patternEnd && *p == '!')
    {
        negate = true;
        ++p;
    }
    bool found = false;
    while (p < patternEnd && *p != ']')
    {
        // A dash makes a range only between two characters of the set: in "[a-]" it stands for
        // itself. A range written backwards, as "[z-a]", holds nothing.
        if (p + 2 < patternEnd && p[1] == '-' && p[2] != ']')
        {
            unsigned char low = static_cast<unsigned char>(p[0]);
            unsigned char high = static_cast<unsigned char>(p[2]);
            unsigned char value = static_cast<unsigned char>(c);
            if (value >= low && value <= high)
                found = true;
            p += 3;
        }
        else
        {
            if (*p == c)
                found = true;
            ++p;
        }
    }
    if (p == patternEnd)
        return false;
    *end = p;
    *matched = found != negate;
    return true;
}

bool matchFrom(const char* p, const char* pe, const char* s, const char* se, OSCPatternBudget& budget,
               int depth)
{
    while (p < pe)
    {
        if (!take(budget))
            return false;
        switch (*p)
        {
        case '*':
        {
            // Neighbouring stars mean the same as one; folding them saves a level of recursion for
            // each.
            while (p < pe && *p == '*')
                ++p;
            if (p == pe)
                return true;
            if (depth >= kMaxDepth)
            {
                exhaust(budget);
                return false;
            }
            // The end is included, so the star may take nothing or all that is left. "*b" on "ab"
            // fails with the star empty, then matches with the star taking "a".
            for (const char* t = s; t <= se; ++t)
            {
                if (matchFrom(p, pe, t, se, budget, depth + 1))
                    return true;
                if (budget.exceeded)
                    return false;
            }
            return false;
        }
        case '?':
            if (s == se)
                return false;
            ++p;
            ++s;
            break;
        case '[':
        {
            if (s == se)
                return false;
            const char* close = nullptr;
            bool matched = false;
            if (!matchSet(p + 1, pe, *s, &close, &matched) || !matched)
                return false;
            p = close + 1;
            ++s;
            break;
        }
        case '{':
        {
            // The first "}" closes the group, so groups do not nest.
            const char* close = static_cast<const char*>(std::memchr(p, '}', size_t(pe - p)));
            if (!close)
                return false;
            if (depth >= kMaxDepth)
            {
                exhaust(budget);
                return false;
            }
            const char* alternative = p + 1;
            // Reaching the "}" itself still counts as an empty alternative: "{a,}b" matches "b".
            while (alternative <= close)
            {
                const char* comma = alternative;
                while (comma < close && *comma != ',')
                    ++comma;
                size_t length = size_t(comma - alternative);
                // An alternative that fits is not final: "{a,ab}c" on "abc" first takes "a", fails
                // on the rest, then succeeds with "ab".
                if (size_t(se - s) >= length && std::memcmp(s, alternative, length) == 0 &&
                    matchFrom(close + 1, pe, s + length, se, budget, depth + 1))
                    return true;
                if (budget.exceeded || !take(budget))
                    return false;
                alternative = comma + 1;
            }
            return false;
        }
        case '\\':
            ++p;
            // A backslash that ends the pattern has nothing to quote and fails the match.
            if (p == pe || s == se || *p != *s)
                return false;
            ++p;
            ++s;
            break;
        default:
            if (s == se || *p != *s)
                return false;
            ++p;
            ++s;
            break;
        }
    }
    return s == se;
}

} // namespace

bool matchOSCPattern(std::string_view pattern, std::string_view name, OSCPatternBudget& budget)
{
    if (budget.exceeded)
        return false;
    return matchFrom(pattern.data(), pattern.data() + pattern.size(), name.data(), name.data() + name.size(),
                     budget, 0);
}

bool isLiteralOSCSegment(std::string_view segment)
{
    // A lone "]" or "}" is not listed because matchFrom compares it like any ordinary character.
    return segment.find_first_of("?*[{\\") == std::string_view::npos;
}

uint64_t oscPatternBudgetOverruns()
{
    return overruns.load(std::memory_order_relaxed);
}

} // namespace zentor
