#pragma once
// The decisions of the module panels of their own that need no toolkit: what
// a bound field takes, the text it shows again after a refused entry, which
// link text may be opened and where the caret goes after a refresh. Any
// thread; the panels call them on the GUI thread.

#include <cstdint>
#include <string>

namespace zentor
{

// The lower bound's field or the upper bound's.
enum class BoundField
{
    Lower,
    Upper,
};

// Whether an entry keeps the lower bound strictly below the upper one:
// a lower entry below the upper bound, an upper entry above the lower one.
bool boundKeepsOrder(BoundField field, double entered, double otherBound);

// A number bound: the whole text is a number (ZStringToDouble) within
// [minimum, maximum].
bool readNumberBound(const std::string& text, double minimum, double maximum, double& value);
// An integer bound: the whole text is a base-10 integer (leading blanks and
// a sign as the toolkit's conversion takes them) that fits 32 bits and lies
// within [minimum, maximum].
bool readIntegerBound(const std::string& text, double minimum, double maximum, int32_t& value);

// What a number field shows after a refused entry: doubleToString ("2.0",
// "0.250000").
std::string numberBoundText(double value);
// What an integer field shows after a refused entry: "%d".
std::string integerBoundText(int32_t value);

// The address to open for the characters of a detected link, without the
// blanks around them; empty when it is no http, https or mailto address, or
// holds a blank or a control character inside.
std::string openableLink(const std::string& linkText);

// Where a caret at `caret` goes after the field's text was replaced by one
// whose last position is `lastPosition`: the same character position, at
// most the end.
long keptInsertionPoint(long caret, long lastPosition);

} // namespace zentor
