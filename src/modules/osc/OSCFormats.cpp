/*
 * Decides whether a user text may serve as a number format and runs accepted ones through sscanf
 * and snprintf. The scan and print functions check nothing themselves, so isSafeNumberFormat must
 * have taken the format first, for the same kind and use. The list functions at the end split a
 * text into pieces and look one up.
 */
#include "modules/osc/OSCFormats.h"

#include "foundation/TextConversions.h"

#include <cstdio>
#include <cstring>

namespace zentor
{
namespace
{

constexpr unsigned kMaxWidth = 64;
constexpr unsigned kMaxPrecision = 32;

bool isConversionOf(char c, NumberFormatKind kind)
{
    if (kind == NumberFormatKind::Integer)
        return c == 'd' || c == 'i';
    return std::strchr("feagFEAG", c) != nullptr;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of digits at text[i]; false when its value is above limit.
bool readBoundedNumber(const std::string& text, size_t& i, unsigned limit)
{
    // The limit is tested after each digit, so value cannot overflow: with limit 64, "100" goes 1,
    // 10, 100 and fails at the third digit. An empty run succeeds and leaves i in place, which
    // makes width and precision optional.
    unsigned value = 0;
    while (i < text.size() && isDigit(text[i]))
    {
        value = value * 10 + unsigned(text[i] - '0');
        if (value > limit)
            return false;
        ++i;
    }
    return true;
}

} // namespace

bool isSafeNumberFormat(const std::string& format, NumberFormatKind kind, NumberFormatUse use)
{
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] == 0)
            return false;
        if (format[i] != '%')
            continue;
        ++i;
        // Both characters of "%%" are consumed here, so the second is not taken as the start of a
        // conversion.
        if (i < format.size() && format[i] == '%')
            continue;
        if (use == NumberFormatUse::Print)
            while (i < format.size() && std::strchr("-+ #0", format[i]) && format[i] != 0)
                ++i;
        if (!readBoundedNumber(format, i, kMaxWidth))
            return false;
        if (i < format.size() && format[i] == '.')
        {
            ++i;
            if (!readBoundedNumber(format, i, kMaxPrecision))
                return false;
        }
        if (i >= format.size() || !isConversionOf(format[i], kind))
            return false;
        ++conversions;
    }
    // Exactly one pointer or value is passed with the format, so "%d %d" would reach for a second
    // that is not there.
    return conversions == 1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

float scanFloatWith(const char* format, const char* text)
{
    float value = 0.0f;
    if (std::sscanf(text, format, &value) != 1)
        return 0.0f;
    return value;
}

int32_t scanIntegerWith(const char* format, const char* text)
{
    int value = 0;
    if (std::sscanf(text, format, &value) != 1)
        return 0;
    return int32_t(value);
}

void printFloatWith(const char* format, double value, char* buffer, size_t size)
{
    // Guards size - 1 below, which would wrap round to a huge index.
    if (size == 0)
        return;
    if (std::snprintf(buffer, size, format, value) < 0)
        buffer[0] = 0;
    buffer[size - 1] = 0;
}

void printIntegerWith(const char* format, int32_t value, char* buffer, size_t size)
{
    if (size == 0)
        return;
    if (std::snprintf(buffer, size, format, int(value)) < 0)
        buffer[0] = 0;
    buffer[size - 1] = 0;
}

#pragma GCC diagnostic pop

void buildStringList(const std::string& text, std::vector<std::string>& list)
{
    list.clear();
    splitString(trim(text), ";", list);
}

int32_t indexInList(const std::vector<std::string>& list, const std::string& text)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text)
            return int32_t(i);
    return -1;
}

} // namespace zentor
