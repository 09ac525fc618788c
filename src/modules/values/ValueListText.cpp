#include "modules/values/ValueListText.h"

#include "foundation/Random.h"
#include "foundation/TextConversions.h"

#include <cstdint>
#include <utility>

namespace zentor
{

namespace
{

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number syntax of ZStringToDouble, as a whole: leading blanks and
// control characters, a sign, digits with an optional "." or "," part (one
// digit at least), an optional exponent with one digit at least.
bool isNumberText(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    auto at = [&](size_t k) { return k < n ? text[k] : '\0'; };
    while (i < n && (static_cast<unsigned char>(text[i]) <= 0x20 || text[i] == 0x7f))
        ++i;
    if (at(i) == '+' || at(i) == '-')
        ++i;
    bool digits = false;
    for (; isDigit(at(i)); ++i)
        digits = true;
    if (at(i) == '.' || at(i) == ',')
        for (++i; isDigit(at(i)); ++i)
            digits = true;
    if (!digits)
        return false;
    const char letter = at(i);
    if (letter == 'e' || letter == 'E' || letter == 'd' || letter == 'D')
    {
        ++i;
        if (at(i) == '+' || at(i) == '-')
            ++i;
        if (!isDigit(at(i)))
            return false;
        while (isDigit(at(i)))
            ++i;
    }
    return i == n;
}

} // namespace

void readValueList(const std::string& text, std::vector<float>& values)
{
    std::vector<std::string> pieces;
    splitString(trim(text), ";", pieces);
    values.clear();
    for (const std::string& piece : pieces)
    {
        double number = 0.0;
        // The reader refuses a number beyond the double range; in a list it
        // stands as the reader's overflow value, 4294967295 with its sign.
        if (ZStringToDouble(piece, &number) || isNumberText(piece))
            values.push_back(static_cast<float>(number));
    }
}

std::string writeValueList(const std::vector<float>& values)
{
    std::string text;
    for (float value : values)
    {
        text += numberToText(value);
        text += ';';
    }
    return text;
}

void shuffleValueList(std::vector<float>& values)
{
    const uint64_t n = values.size();
    for (uint64_t k = 1; k < n; ++k)
    {
        uint64_t r = 0;
        uint64_t range = 1;
        while (range <= k)
        {
            r = (r << 15) | uint64_t(randomInt15());
            range <<= 15;
        }
        std::swap(values[k], values[r % (k + 1)]);
    }
}

} // namespace zentor
