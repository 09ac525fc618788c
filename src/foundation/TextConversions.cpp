/*
 * Converts between numbers and text and offers small string and byte-order helpers. The functions
 * share no state, and the character tests compare byte values, so the locale has no say in number
 * parsing, trimming or letter case. The number reader reports through its result whether the whole
 * text was a number, yet still delivers the part it could read.
 */
#include "foundation/TextConversions.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zentor
{

namespace
{

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// What the reader skips before a number: blanks and control characters.
bool isSkipped(char c)
{
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
    // would be skipped as control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
}

// What an overflowing text reads as.
constexpr double kOverflowValue = 4294967295.0;

} // namespace

bool ZStringToDouble(const char* text, double* value)
{
    if (!text)
        return false;
    return ZStringToDouble(std::string_view(text, std::strlen(text)), value);
}

// True means that the whole text was used and nothing overflowed. "12abc" stores 12 but returns
// false, so a caller that accepts trailing text can still use the value. A null target or an empty
// text stores nothing.
bool ZStringToDouble(std::string_view text, double* value)
{
    if (!value || text.empty())
        return false;
    const size_t n = text.size();
    // Reads past the end give a null character, which matches no digit, sign or letter, so the
    // scans below need no bounds checks of their own.
    auto at = [&](size_t i) { return i < n ? text[i] : '\0'; };

    size_t i = 0;
    while (i < n && isSkipped(text[i]))
        ++i;
    bool negative = false;
    if (at(i) == '+' || at(i) == '-')
        negative = text[i++] == '-';

    // Digit by digit, the fraction with weights made by repeated * 0.1; the
    // last bit may differ from a correctly rounded conversion.
    double result = 0.0;
    bool sawDigit = false;
    for (; isDigit(at(i)); ++i, sawDigit = true)
        result = result * 10.0 + (text[i] - '0');
    // A comma counts as the decimal point, not as a thousands mark: "1,234" reads as 1.234.
    if (at(i) == '.' || at(i) == ',')
    {
        ++i;
        double weight = 1.0;
        for (; isDigit(at(i)); ++i, sawDigit = true)
        {
            weight *= 0.1;
            result += (text[i] - '0') * weight;
        }
    }
    // A lone sign or point ends here; ".5" and "5." pass, as one digit on either side is enough.
    if (!sawDigit)
    {
        *value = 0.0;
        return false;
    }
    // Moves past the exponent only if that has digits. "2e" therefore stores 2, and the unread "e"
    // makes the result false.
    size_t end = i;
    bool overflow = result > DBL_MAX;

    const char letter = at(i);
    if (letter == 'e' || letter == 'E' || letter == 'd' || letter == 'D')
    {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (at(j) == '+' || at(j) == '-')
            negativeExponent = text[j++] == '-';
        if (isDigit(at(j)))
        {
            int64_t exponent = 0;
            bool exponentTooLarge = false;
            for (; isDigit(at(j)); ++j)
            {
                exponent = exponent * 10 + (text[j] - '0');
                if (exponent > INT32_MAX)
                {
                    exponentTooLarge = true;
                    // Held at the limit so that a long row of digits cannot overflow the 64-bit
                    // sum.
                    exponent = INT32_MAX;
                }
            }
            end = j;
            if (exponentTooLarge)
                overflow = true;
            // Once per unit of the exponent; a zero stays zero, and the loops
            // end at the first overflow or underflow.
            for (int64_t k = 0; k < exponent && result != 0.0 && !overflow; ++k)
            {
                if (negativeExponent)
                {
                    result *= 0.1;
                    // Results below the smallest normal double become zero, which also ends the
                    // loop.
                    if (result < DBL_MIN)
                        result = 0.0;
                }
                else
                {
                    result *= 10.0;
                    overflow = result > DBL_MAX;
                }
            }
        }
    }
    // "-1e400" stores -4294967295 and returns false.
    if (overflow)
        result = kOverflowValue;
    *value = negative ? -result : result;
    return end == n && !overflow;
}

// Cuts toward zero, so -3.9 gives -3. NaN and values out of range are settled first, because
// casting them would be undefined.
int32_t truncateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string numberToText(double value, NumberFormat format, int digits)
{
    const std::chars_format form = format == NumberFormat::Fixed        ? std::chars_format::fixed
                                   : format == NumberFormat::Scientific ? std::chars_format::scientific
                                                                        : std::chars_format::general;
    char text[500];
    // The buffer bounds the length: DBL_MAX in fixed form already takes 309 digits before the
    // point. A text that does not fit comes back empty.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, form, digits);
    return written.ec == std::errc() ? std::string(text, written.ptr) : std::string();
}

// Whole numbers in the int range get one decimal, very large or small ones an exponent, and the
// rest six decimals: 3 gives "3.0", 0.5 gives "0.500000" and 1e12 gives "1.0000000000000000e+12".
std::string doubleToString(double value, bool)
{
    const bool inIntRange = value > -2147483649.0 && value < 2147483648.0;
    // Tested before the size check below, so that zero becomes "0.0" and not an exponent form.
    if (inIntRange && std::fabs(value - truncateToInt32(value)) <= 2.220446049250313e-16)
        return numberToText(value, NumberFormat::Fixed, 1);
    if (std::fabs(value) >= 1e12 || std::fabs(value) <= 1e-6)
        return numberToText(value, NumberFormat::Scientific, 16);
    return numberToText(value, NumberFormat::Fixed, 6);
}

namespace
{

// Appends to pieces without clearing it. Empty pieces between separators are kept in both modes;
// the flag decides just about one after a final separator. "a,,b," split at "," gives "a", "",
// "b", and with the flag one more "". A text without the separator, even an empty one, gives
// itself as the single piece.
void split(const std::string& text, const std::string& separator, std::vector<std::string>& pieces,
           bool keepEmptyLast)
{
    size_t found = separator.empty() ? std::string::npos : text.find(separator);
    if (found == std::string::npos)
    {
        pieces.push_back(text);
        return;
    }
    size_t start = 0;
    for (; found != std::string::npos; found = text.find(separator, start))
    {
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    if (start < text.size() || keepEmptyLast)
        pieces.push_back(text.substr(start));
}

} // namespace

void splitString(const std::string& text, const std::string& separator, std::vector<std::string>& pieces)
{
    split(text, separator, pieces, false);
}

void splitStringKeepEmpty(const std::string& text, const std::string& separator,
                          std::vector<std::string>& pieces)
{
    split(text, separator, pieces, true);
}

std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    // An empty pattern matches everywhere without moving the search on, so the loop would never
    // end.
    if (pattern.empty())
        return text;
    std::string result;
    size_t start = 0;
    for (size_t found = text.find(pattern); found != std::string::npos; found = text.find(pattern, start))
    {
        result.append(text, start, found - start).append(replacement);
        // The search goes on behind the match in the source text, so replacements are not searched
        // again: "a" to "aa" ends, and "aaa" with "aa" to "b" gives "ba".
        start = found + pattern.size();
    }
    return result.append(text, start, std::string::npos);
}

// A text of blanks alone gives an empty one, as the first loop stops at end.
std::string trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Changes A to Z alone; other bytes, such as those of UTF-8 letters, pass through.
std::string toLower(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::string toUpper(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

bool copyString(const std::string& source, std::string& destination)
{
    destination = source;
    return true;
}

uint32_t byteSwap32(uint32_t value)
{
    return __builtin_bswap32(value);
}

// Swaps the bit pattern, not the number: 1.0f is 0x3f800000 and becomes 0x0000803f. Copying the
// bytes avoids reading a float through an integer pointer, which the aliasing rules forbid.
float byteSwapFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = byteSwap32(bits);
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

} // namespace zentor
